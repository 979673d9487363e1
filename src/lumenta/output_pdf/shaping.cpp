#include "lumenta/output_pdf/shaping.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace lumenta::output_pdf::detail {

namespace {

constexpr unsigned MAX_THREADS = 8;

}  // namespace

unsigned shaping_threads(unsigned threads) {
    if (threads == 0) {
        threads = std::min(MAX_THREADS, std::max(1u, std::thread::hardware_concurrency()));
    }
    return std::max(1u, threads);
}

Shaper::Shaper(std::vector<ShapeJob> jobs, unsigned threads, const FontMapLease& maps)
    : jobs_(std::move(jobs)), threads_(shaping_threads(threads)) {
    const std::size_t useful = std::min(jobs_.size() / JOBS_PER_THREAD, SHAPE_WINDOW);
    threads_ =
        static_cast<unsigned>(std::min<std::size_t>(threads_, std::max<std::size_t>(1, useful)));
    for (unsigned t = 0; t < threads_; ++t) {
        contexts_.push_back(make_layout_context(maps.shaping(t)));
    }
}

LaidParagraph Shaper::next(const Paragraph& paragraph) {
    if (next_ >= jobs_.size() || jobs_[next_].paragraph != &paragraph) {
        throw std::logic_error("PDF layout: paragraphs asked for out of order");
    }
    if (next_ >= window_start_ + window_.size()) {
        shape_window();
    }
    return std::move(window_[next_++ - window_start_]);
}

void Shaper::shape_window() {
    window_start_ = next_;
    const std::size_t count = std::min(SHAPE_WINDOW, jobs_.size() - window_start_);
    window_.clear();
    window_.resize(count);
    std::atomic<std::size_t> cursor{0};
    const auto work = [&](PangoContext* context) {
        for (std::size_t i = cursor++; i < count; i = cursor++) {
            const ShapeJob& job = jobs_[window_start_ + i];
            window_[i] = lay_out_paragraph(context, *job.paragraph, job.width);
        }
    };
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(threads_, count)) - 1;
    std::vector<std::exception_ptr> failures(helpers + 1);
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t <= helpers; ++t) {
            pool.emplace_back([&, t] {
                try {
                    work(contexts_[t].get());
                } catch (...) {
                    failures[t] = std::current_exception();
                    cursor = count;
                }
            });
        }
        try {
            work(contexts_[0].get());
        } catch (...) {
            failures[0] = std::current_exception();
            cursor = count;
        }
    }  // joins the helpers
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace lumenta::output_pdf::detail

/*
 * Shapes paragraphs ahead of their use, one window of jobs at a time, and hands them out in job
 * order. When next() has used up a window, shape_window() fills the queues, wakes the helpers,
 * works as slot 0 itself and waits for the rest. Each slot shapes with its own pango context. The
 * lock covers only the start, end and closing of a round; within it, atomic cursors share out the
 * jobs.
 */
#include "lumenta/output_pdf/shaping.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace lumenta::output_pdf::detail {

namespace {

// Shaping threads for a setting of 0, at most: more shape no faster in a whole run, and every
// further thread of the process takes part in the TLB shoot-downs of the others' page faults
// and frees (bench/README.md, the PDF writer's threads).
constexpr unsigned MAX_THREADS = 4;

// Per job, the number of threads that may shape it (see shaping.h), from 1 to `threads`.
std::vector<unsigned> job_reach(const std::vector<ShapeJob>& jobs, unsigned threads) {
    std::vector<std::vector<FontVariant>> variants;
    variants.reserve(jobs.size());
    // font_variants lists a variant once per paragraph, so this counts jobs, not runs.
    std::map<FontVariant, std::size_t> uses;
    for (const ShapeJob& job : jobs) {
        variants.push_back(font_variants(*job.paragraph));
        for (const FontVariant& v : variants.back()) {
            ++uses[v];
        }
    }
    std::vector<unsigned> reach;
    reach.reserve(jobs.size());
    for (const auto& list : variants) {
        std::size_t rarest = jobs.size();
        for (const FontVariant& v : list) {
            rarest = std::min(rarest, uses[v]);
        }
        // Rounded up: were JOBS_PER_THREAD 8, a rarest font used by 17 jobs would give (17 + 7) /
        // 8 = 3 threads. A rare font thus stays on few threads.
        const std::size_t share = (rarest + JOBS_PER_THREAD - 1) / JOBS_PER_THREAD;
        reach.push_back(static_cast<unsigned>(std::clamp<std::size_t>(share, 1, threads)));
    }
    return reach;
}

}  // namespace

unsigned shaping_threads(unsigned threads) {
    if (threads == 0) {
        // hardware_concurrency() may return 0 when the count is unknown. Only this automatic
        // choice is capped: 2 cores give 2, 16 give 4.
        threads = std::min(MAX_THREADS, std::max(1u, std::thread::hardware_concurrency()));
    }
    return std::max(1u, threads);
}

Shaper::Shaper(std::vector<ShapeJob> jobs, unsigned threads, const FontMapLease& maps)
    : jobs_(std::move(jobs)), threads_(shaping_threads(threads)) {
    // Fewer than JOBS_PER_THREAD jobs give 0 here, raised to 1 below: the calling thread then
    // shapes alone.
    const std::size_t useful = std::min(jobs_.size() / JOBS_PER_THREAD, SHAPE_WINDOW);
    threads_ =
        static_cast<unsigned>(std::min<std::size_t>(threads_, std::max<std::size_t>(1, useful)));
    for (unsigned t = 0; t < threads_; ++t) {
        contexts_.push_back(make_layout_context(maps.shaping(t)));
    }
    reach_ = job_reach(jobs_, threads_);
    // Indexed by reach, which starts at 1; entry 0 stays empty.
    queues_.resize(threads_ + 1);
    cursors_ = std::vector<std::atomic<std::size_t>>(threads_ + 1);
    failures_.resize(threads_);
    try {
        for (unsigned t = 1; t < threads_; ++t) {
            helpers_.emplace_back([this, t] { help(t); });
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so helpers already started must
        // be woken and joined here.
        close();
        throw;
    }
}

Shaper::~Shaper() {
    close();
}

void Shaper::close() noexcept {
    {
        // Set under the lock, so that a helper about to wait cannot miss the wake-up.
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    window_ready_.notify_all();
    helpers_.clear();  // joins
}

LaidParagraph Shaper::next(const Paragraph& paragraph) {
    // A failure is final: each later call throws it again.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    // Compared by address: an equal copy of the paragraph is refused too.
    if (next_ >= jobs_.size() || jobs_[next_].paragraph != &paragraph) {
        throw std::logic_error("PDF layout: paragraphs asked for out of order");
    }
    if (next_ >= window_start_ + window_.size()) {
        shape_window();
    }
    return std::move(window_[next_++ - window_start_]);
}

void Shaper::shape_share(unsigned slot) {
    try {
        // The queues that fewer threads serve first.
        for (unsigned reach = slot + 1; reach <= threads_; ++reach) {
            const std::vector<std::size_t>& queue = queues_[reach];
            // The atomic increment gives an index to one thread only, so each writes its own
            // elements of window_ without a lock.
            for (std::size_t k = cursors_[reach]++; k < queue.size(); k = cursors_[reach]++) {
                const std::size_t i = queue[k];
                const ShapeJob& job = jobs_[window_start_ + i];
                window_[i] = lay_out_paragraph(contexts_[slot].get(), *job.paragraph, job.width);
            }
        }
    } catch (...) {
        // An exception leaving a helper thread would end the process, so it is kept for
        // shape_window(). Moving the cursors to the end stops the other threads after their
        // current job.
        failures_[slot] = std::current_exception();
        for (unsigned reach = 1; reach <= threads_; ++reach) {
            cursors_[reach] = queues_[reach].size();
        }
    }
}

void Shaper::help(unsigned slot) {
    std::uint64_t done = 0;  // the last window this helper took part in
    for (;;) {
        {
            std::unique_lock guard(lock_);
            // Comparing numbers lets a helper that wakes late still join the round, and keeps it
            // from joining the same one twice.
            window_ready_.wait(guard, [&] { return closing_ || window_number_ != done; });
            if (closing_) {
                return;
            }
            done = window_number_;
        }
        shape_share(slot);
        bool last = false;
        {
            std::lock_guard guard(lock_);
            last = --busy_ == 0;
        }
        if (last) {
            helpers_done_.notify_one();
        }
    }
}

void Shaper::shape_window() {
    window_start_ = next_;
    const std::size_t count = std::min(SHAPE_WINDOW, jobs_.size() - window_start_);
    window_.clear();
    window_.resize(count);
    // No lock is needed: the helpers are idle since the last round, and taking the lock below
    // makes these changes visible to them.
    for (unsigned reach = 1; reach <= threads_; ++reach) {
        queues_[reach].clear();
        cursors_[reach] = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        queues_[reach_[window_start_ + i]].push_back(i);
    }
    {
        std::lock_guard guard(lock_);
        // Counts every helper, even one that will find its queues empty, since each counts itself
        // down.
        busy_ = static_cast<unsigned>(helpers_.size());
        ++window_number_;
    }
    window_ready_.notify_all();
    shape_share(0);
    {
        std::unique_lock guard(lock_);
        helpers_done_.wait(guard, [&] { return busy_ == 0; });
    }
    // The failure of the lowest slot is the one kept.
    for (auto& failure : failures_) {
        if (failure && !failure_) {
            failure_ = failure;
        }
        failure = nullptr;
    }
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

}  // namespace lumenta::output_pdf::detail

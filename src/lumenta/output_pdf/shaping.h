#pragma once

// Paragraphs shaped ahead of the layout on a pool of threads.
//
// The layout asks for the shaped paragraphs one by one, in the order it meets them; the
// shaper works through the list in windows of SHAPE_WINDOW paragraphs, each window on all
// its threads at once: the caller's thread and helper threads that live as long as the
// shaper and sleep between windows. Pango objects are never shared between threads: every
// thread shapes with a font map (of the writer's FontMapLease) and context of its own, and
// the caller's thread draws and frees the results only between windows, while no helper
// runs.
// A font map resolves every font it meets for the first time (fontconfig's match and sort,
// each on a thread that pango starts for it, and the font's first metrics), so a font that
// few paragraphs use is left to few threads: a paragraph whose rarest font has n paragraphs
// in the story is shaped only by the first ceil(n / JOBS_PER_THREAD) threads (the caller's
// first). Which thread shapes a paragraph is a matter of speed only.
// The shaping of a paragraph does not depend on the thread or font map that did it, so the
// PDF is the same for any thread count (for justified lines see justify_lines in
// paragraph_layout.cpp).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "lumenta/output_pdf/font_map.h"
#include "lumenta/output_pdf/paragraph_layout.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

// Paragraphs shaped per window: bounds the shaped paragraphs held at once.
inline constexpr std::size_t SHAPE_WINDOW = 256;

// Paragraphs of the whole story per shaping thread, at least, and per thread that shapes the
// paragraphs of one font: a thread's font map loads its fonts on first use (some
// milliseconds for each family, face and size, and two short-lived threads of pango's),
// which the shaping of fewer paragraphs does not repay.
inline constexpr std::size_t JOBS_PER_THREAD = 128;

// One paragraph to shape into a column `width` points wide.
struct ShapeJob {
    const Paragraph* paragraph = nullptr;
    double width = 0.0;
};

// The thread count for a `threads` setting: 0 means one per core, at most 4. A shaper uses
// fewer when it has fewer than JOBS_PER_THREAD jobs per thread.
unsigned shaping_threads(unsigned threads);

class Shaper {
  public:
    // The jobs in the order next() will be called; the paragraphs and `maps` must outlive
    // the shaper, and no other shaper may use `maps` at the same time.
    Shaper(std::vector<ShapeJob> jobs, unsigned threads, const FontMapLease& maps);
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;
    // Wakes the helpers and joins them; they are idle between windows, so this never waits
    // for shaping.
    ~Shaper();

    // The next job's shaped paragraph. `paragraph` must be that job's paragraph: a layout
    // that asks out of order is a programming error (std::logic_error).
    LaidParagraph next(const Paragraph& paragraph);

  private:
    void shape_window();
    // Shapes jobs of the current window that thread `slot` may take, with contexts_[slot],
    // until none is left; a failure is kept in failures_[slot] and ends the window for every
    // thread.
    void shape_share(unsigned slot);
    // The loop of helper `slot` (from 1): one share of every window until the shaper ends.
    void help(unsigned slot);
    // Ends and joins the helpers; only while no window is being shaped.
    void close() noexcept;

    std::vector<ShapeJob> jobs_;
    unsigned threads_;
    std::vector<PangoContextPtr> contexts_;  // one per thread
    std::vector<LaidParagraph> window_;      // jobs [window_start_, window_start_ + size)
    std::size_t window_start_ = 0;
    std::size_t next_ = 0;

    std::vector<unsigned> reach_;  // per job: it is shaped by a thread of slot < reach
    // The current window's jobs (relative to window_start_) by reach, from 1 to threads_,
    // each queue with the index of its next job to take.
    std::vector<std::vector<std::size_t>> queues_;
    std::vector<std::atomic<std::size_t>> cursors_;
    std::vector<std::exception_ptr> failures_;  // one per thread
    std::exception_ptr failure_;                // the first failure: rethrown by every later next()

    // Guards the three fields below: a new window raises window_number_ and sets busy_ to
    // the helper count; each helper lowers busy_ when its share is done.
    std::mutex lock_;
    std::condition_variable window_ready_;  // for the helpers
    std::condition_variable helpers_done_;  // for the caller
    std::uint64_t window_number_ = 0;
    unsigned busy_ = 0;
    bool closing_ = false;
    std::vector<std::jthread> helpers_;  // threads_ - 1, started by the constructor
};

}  // namespace lumenta::output_pdf::detail

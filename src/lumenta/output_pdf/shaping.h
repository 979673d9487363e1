#pragma once

// Paragraphs shaped ahead of the layout on a pool of threads.
//
// The layout asks for the shaped paragraphs one by one, in the order it meets them; the
// shaper works through the list in windows of SHAPE_WINDOW paragraphs, each window on all
// its threads at once. Pango objects are never shared between threads: every thread shapes
// with a font map (of the writer's FontMapLease) and context of its own, and the
// caller's thread draws and frees the results only between windows, while no worker runs.
// The shaping of a paragraph does not depend on the thread or font map that did it, so the
// PDF is the same for any thread count (for justified lines see justify_lines in
// paragraph_layout.cpp).

#include <cstddef>
#include <vector>

#include "lumenta/output_pdf/font_map.h"
#include "lumenta/output_pdf/paragraph_layout.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

// Paragraphs shaped per window: bounds the shaped paragraphs held at once.
inline constexpr std::size_t SHAPE_WINDOW = 256;

// Paragraphs of the whole story per shaping thread, at least: a thread's font map loads its
// fonts on first use (some milliseconds for each family, face and size), which the shaping
// of fewer paragraphs does not repay.
inline constexpr std::size_t JOBS_PER_THREAD = 128;

// One paragraph to shape into a column `width` points wide.
struct ShapeJob {
    const Paragraph* paragraph = nullptr;
    double width = 0.0;
};

// The thread count for a `threads` setting: 0 means one per core, at most 8. A shaper uses
// fewer when it has fewer than JOBS_PER_THREAD jobs per thread.
unsigned shaping_threads(unsigned threads);

class Shaper {
  public:
    // The jobs in the order next() will be called; the paragraphs and `maps` must outlive
    // the shaper, and no other shaper may use `maps` at the same time.
    Shaper(std::vector<ShapeJob> jobs, unsigned threads, const FontMapLease& maps);

    // The next job's shaped paragraph. `paragraph` must be that job's paragraph: a layout
    // that asks out of order is a programming error (std::logic_error).
    LaidParagraph next(const Paragraph& paragraph);

  private:
    void shape_window();

    std::vector<ShapeJob> jobs_;
    unsigned threads_;
    std::vector<PangoContextPtr> contexts_;  // one per thread
    std::vector<LaidParagraph> window_;      // jobs [window_start_, window_start_ + size)
    std::size_t window_start_ = 0;
    std::size_t next_ = 0;
};

}  // namespace lumenta::output_pdf::detail

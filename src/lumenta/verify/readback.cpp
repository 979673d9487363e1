// Reading a written redline back through the DOCX reader: the body is cut at the appendix,
// the paragraph marks' revisions are applied for each view, and the reader does the rest in
// place.
//
// Two roads give the same paragraphs. The stream road (readback_stream.cpp) reads the main
// part once with xmlTextReader, expands one body block at a time, copies it into one small
// tree per view, applies the view's edits there (readback_view.cpp) and lets the reader read a
// batch of finished blocks; the tree road (readback_tree.cpp) parses the whole part and edits
// it once per view. The stream road holds a bounded part of the body; the tree road takes any
// part the stream refuses.

#include "lumenta/verify/readback.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "lumenta/verify/readback_view.h"

namespace lumenta::verify {

namespace fs = std::filesystem;

namespace detail {

namespace {

ParagraphSink collect(std::vector<std::string>& into) {
    return {[&into](std::string p) { into.push_back(std::move(p)); }, [&into] { into.clear(); }};
}

}  // namespace

bool read_back_docx(const fs::path& redline, std::size_t batch_blocks,
                    const ParagraphSink& accepted, const ParagraphSink& rejected,
                    ReadBackRoad* road, ViewsAtOnce at_once) {
    const bool two_threads = at_once == ViewsAtOnce::two_threads;
    try {
        const bool found = read_back_stream(redline, std::max<std::size_t>(batch_blocks, 1),
                                            accepted, rejected, two_threads);
        if (road != nullptr) {
            *road = ReadBackRoad::stream;
        }
        return found;
    } catch (const StreamRefused&) {
    } catch (const std::runtime_error&) {
        // The tree road gives the error it has always given, or reads what the stream could not.
    }
    if (road != nullptr) {
        *road = ReadBackRoad::tree;
    }
    accepted.restart();
    rejected.restart();
    ReadBack back = read_back_tree(redline);
    for (auto& p : back.accepted) {
        accepted.take(std::move(p));
    }
    for (auto& p : back.rejected) {
        rejected.take(std::move(p));
    }
    return back.appendix_found;
}

ReadBack read_back_docx(const fs::path& redline, std::size_t batch_blocks, ReadBackRoad* road,
                        ViewsAtOnce at_once) {
    ReadBack back;
    back.appendix_found = read_back_docx(redline, batch_blocks, collect(back.accepted),
                                         collect(back.rejected), road, at_once);
    return back;
}

}  // namespace detail

namespace {

detail::ViewsAtOnce views_at_once() {
    return std::thread::hardware_concurrency() >= 2 ? detail::ViewsAtOnce::two_threads
                                                    : detail::ViewsAtOnce::one_pass;
}

}  // namespace

ReadBack read_back_docx(const fs::path& redline) {
    return detail::read_back_docx(redline, detail::READ_BACK_BATCH_BLOCKS, nullptr,
                                  views_at_once());
}

bool read_back_docx(const fs::path& redline, const ParagraphSink& accepted,
                    const ParagraphSink& rejected) {
    return detail::read_back_docx(redline, detail::READ_BACK_BATCH_BLOCKS, accepted, rejected,
                                  nullptr, views_at_once());
}

}  // namespace lumenta::verify

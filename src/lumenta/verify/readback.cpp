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
ReadBack read_back_docx(const fs::path& redline, std::size_t batch_blocks, ReadBackRoad* road,
                        ViewsAtOnce at_once) {
    const bool two_threads = at_once == ViewsAtOnce::two_threads;
    try {
        ReadBack back =
            read_back_stream(redline, std::max<std::size_t>(batch_blocks, 1), two_threads);
        if (road != nullptr) {
            *road = ReadBackRoad::stream;
        }
        return back;
    } catch (const StreamRefused&) {
    } catch (const std::runtime_error&) {
        // The tree road gives the error it has always given, or reads what the stream could not.
    }
    if (road != nullptr) {
        *road = ReadBackRoad::tree;
    }
    return read_back_tree(redline);
}

}  // namespace detail

ReadBack read_back_docx(const fs::path& redline) {
    const bool two_threads = std::thread::hardware_concurrency() >= 2;
    return detail::read_back_docx(
        redline, detail::READ_BACK_BATCH_BLOCKS, nullptr,
        two_threads ? detail::ViewsAtOnce::two_threads : detail::ViewsAtOnce::one_pass);
}

}  // namespace lumenta::verify

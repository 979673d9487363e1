#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumenta::verify {

// The paragraphs of a written Word redline, before its appendix, as the DOCX reader reads
// them in its two views after the paragraph marks' own revisions were applied the way Word
// applies them: `accepted` with every revision accepted (a paragraph whose mark is deleted
// joins the next one; deleted table rows go), `rejected` with every revision rejected (the
// same for inserted marks and rows). One entry per body paragraph and table row in order,
// empty ones included but for those at both ends, which the reader drops from a document. The
// appendix begins at the paragraph that holds the bookmark output_docx::APPENDIX_BOOKMARK; without
// it the whole body is read. Text boxes are left out in both views, as the plain reading of a
// document leaves them out.
struct ReadBack {
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
    bool appendix_found = false;
};

// Throws package::PackageError or extract::ExtractError when the file is no readable DOCX.
//
// Memory: the main part is read as a stream, and only a bounded batch of the body's blocks
// (paragraphs, tables, content controls) is held at a time, as a small tree per view that the
// reader reads in place (until the first revision mark, up to nine batches, so that each is
// read once); one block is never split, so a single table is held whole. With two
// cores or more the two views are read at the same time, one stream pass each (see
// detail::ViewsAtOnce).
// A main part the stream does not take (a document type declaration, entity references, a
// root without one body, XML the stream cannot read) is parsed as one tree instead, with the
// same answer or the same error.
ReadBack read_back_docx(const std::filesystem::path& redline);

// Receives the paragraphs of one view, in order, as ReadBack lists them. `restart` drops every
// paragraph taken so far: the view is then given again from its first paragraph (it happens
// when the stream road gives up part way and the tree road reads the part).
struct ParagraphSink {
    std::function<void(std::string paragraph)> take;
    std::function<void()> restart;
};

// read_back_docx with each view's paragraphs handed to its sink as soon as they are known, so
// that they need not be held: memory stays bounded by the stream road's batches (a paragraph
// whose reading is still open, until a revision mark decides it, is held until then). The two
// sinks may be called at the same time from two threads, each sink from one thread only.
// Returns whether the appendix was found; throws as read_back_docx throws.
bool read_back_docx(const std::filesystem::path& redline, const ParagraphSink& accepted,
                    const ParagraphSink& rejected);

namespace detail {

// How a read-back was made.
enum class ReadBackRoad {
    stream,  // the main part streamed, a bounded batch of blocks held per view
    tree,    // the whole main part parsed into one tree, once per view
};

// Body blocks held per view before they are read and freed; any value >= 1 gives the same
// result. Speed: a batch small enough to stay in the cache from its copying to its freeing,
// against the reader's cost per call (structured 3,000-paragraph result, two threads, on a
// quiet machine: 64 blocks 195 M cycles, 32 198 M, 512 263 M; under load the sizes differ
// less than the noise).
inline constexpr std::size_t READ_BACK_BATCH_BLOCKS = 64;

// How the stream road reads the two views: in one pass, or in one pass each on two threads.
//
// read_back_docx takes two threads whenever the machine has two cores or more, whatever the
// part's size: a pass holds one batch of blocks at a time, so the second pass costs one more
// batch (about 150 KB for ordinary paragraphs; for a body that is one huge table, that table is
// held four times instead of three) and a second parsing of the part, which two threads more
// than repay (measured: 1,000,000 short paragraphs read in 3.7 s on two threads against 9.4 s
// in one pass, with the same peak). The part is then inflated once, on a third thread, into a
// window of at most 1 MB that both passes read.
enum class ViewsAtOnce { one_pass, two_threads };

// read_back_docx with batches of at most `batch_blocks` (>= 1) body blocks; `road`, when
// given, receives the road taken.
ReadBack read_back_docx(const std::filesystem::path& redline, std::size_t batch_blocks,
                        ReadBackRoad* road = nullptr, ViewsAtOnce at_once = ViewsAtOnce::one_pass);
// The same with sinks (see the public form).
bool read_back_docx(const std::filesystem::path& redline, std::size_t batch_blocks,
                    const ParagraphSink& accepted, const ParagraphSink& rejected,
                    ReadBackRoad* road = nullptr, ViewsAtOnce at_once = ViewsAtOnce::one_pass);

}  // namespace detail

}  // namespace lumenta::verify

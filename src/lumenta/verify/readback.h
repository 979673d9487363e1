#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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
// (paragraphs, tables, content controls) is held at a time, as two small trees (one per view)
// that the reader reads in place; one block is never split, so a single table is held whole.
// A main part the stream does not take (a document type declaration, entity references, a
// root without one body, XML the stream cannot read) is parsed as one tree instead, with the
// same answer or the same error.
ReadBack read_back_docx(const std::filesystem::path& redline);

namespace detail {

// How a read-back was made.
enum class ReadBackRoad {
    stream,  // one pass over the streamed main part, both views at once
    tree,    // the whole main part parsed into one tree, once per view
};

// Body blocks held per view before they are read and freed (speed: fewer reader calls; any
// value >= 1 gives the same result).
inline constexpr std::size_t READ_BACK_BATCH_BLOCKS = 512;

// How the stream road reads the two views: in one pass, or in one pass each on two threads.
enum class ViewsAtOnce { one_pass, two_threads };

// Main parts up to this size (inflated bytes, as declared in the package) have their two
// views read on two threads when the machine has two cores or more; larger ones in one pass.
// Memory does not decide it: a pass holds one batch of blocks whatever the part's size, so a
// second pass costs a second batch (about 1 MB for ordinary paragraphs; the largest single
// block twice for a document that is one huge table). The bound keeps the second inflating
// and parsing of the part, which the two threads cost in processor time, to ordinary
// documents (64 MiB is some 600,000 short paragraphs).
inline constexpr std::uint64_t TWO_THREADS_MAX_PART_BYTES = 64ull << 20;

// read_back_docx with batches of at most `batch_blocks` (>= 1) body blocks; `road`, when
// given, receives the road taken.
ReadBack read_back_docx(const std::filesystem::path& redline, std::size_t batch_blocks,
                        ReadBackRoad* road = nullptr, ViewsAtOnce at_once = ViewsAtOnce::one_pass);

}  // namespace detail

}  // namespace lumenta::verify

#pragma once

// Internals of the track-changes writer, shared with the appendix and visible to tests.
//
// Process-wide state is exactly two values: the author of formatting-change records
// (CHANGE_AUTHOR) and the formatting-change id counter (RPR_CHANGE_COUNTER). Both may be used
// from any thread; build_trackchanges_docx serialises whole documents so that one document's
// records all carry its own author.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/branding/branding.h"
#include "lumenta/engine/model.h"

namespace lumenta::output_docx::detail {

// Revision colours, RRGGBB as written into w:color.
inline constexpr std::string_view COL_DEL = "C00000";
inline constexpr std::string_view COL_INS = "0050B3";
inline constexpr std::string_view COL_MOVE = "00873C";
// Colours of the product wordmark.
inline constexpr std::string_view COL_BLUE = "0080FF";
inline constexpr std::string_view COL_ORANGE = "FF8041";
inline constexpr std::string_view COL_INK = "10233D";

// The relationship id of the logo image in the standard package.
inline constexpr std::string_view LOGO_RID = "rIdLogo";
// The logo's name inside the package, below word/media/.
inline constexpr std::string_view LOGO_MEDIA_NAME = "orvel-logo.jpg";
inline constexpr std::string_view REL_IMAGE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The author written into formatting-change records; every document sets it anew.
// Safe to use from any thread.
class AuthorHolder {
  public:
    void set(std::string_view author);
    std::string get() const;

  private:
    mutable std::mutex mutex_;
    std::string name_{branding::PRODUCT};
};

inline AuthorHolder CHANGE_AUTHOR;

// Source of formatting-change ids for the whole process: incremented before use, so the
// first record gets 7001; never reset.
inline std::atomic<long long> RPR_CHANGE_COUNTER{7000};

// Ids of the revisions and move ranges of one document body: 101, 102, ...
struct IdCounter {
    long long value = 100;
    long long next() { return ++value; }
};

// The run formatting that a paragraph gives all its runs, and that formatting-change records
// hold as the "before" state. Size in half-points, 0 for none; empty font for none.
struct BaseSet {
    std::string font;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size = 0;
};

// The properties of one run, in the order their elements are written into w:rPr.
struct RunProps {
    std::string font;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    std::string color;  // RRGGBB, empty for none
    int size = 0;       // half-points, 0 for none
    bool underline = false;
    bool superscript = false;
    // Written as a w:rPrChange whenever present, even when the set is empty.
    std::optional<BaseSet> rpr_change;
    std::string rpr_change_date;  // its w:date; empty: the time now
};

// The run properties that carry a base set unchanged.
RunProps props_of(const BaseSet& base);

// The base set of a paragraph: bold by effective_bold, italic, underline, the effective size
// with default 0 (so none for body text without a size), the font. Empty without a format.
BaseSet base_set(const engine::OptionalFormat& fmt);

// Local wall-clock time of `when` as "%Y-%m-%dT%H:%M:%SZ"; the "Z" is literal, no UTC
// conversion.
std::string revision_date(std::chrono::system_clock::time_point when);
// revision_date of the time now.
std::string revision_date_now();

// One w:r with the text in w:t, or in w:delText when del_mode holds; xml:space="preserve".
std::string run(std::string_view text, const RunProps& props = {}, bool del_mode = false);

// One w:rPrChange holding `base`: the next process-wide id, the current CHANGE_AUTHOR and
// `date` (the time now when empty). Inner order: rFonts, b, i, u, sz, szCs.
std::string rpr_change_xml(const BaseSet& base, std::string_view date = {});

// --- word/document.xml ------------------------------------------------------------------

// Everything a document body needs besides the paragraphs themselves.
struct RevisionContext {
    std::string author;  // content revisions' w:author, possibly empty
    std::string date;    // one date for all content revisions of the document
    IdCounter ids;
};

// The XML of one result paragraph with its segments and paragraph-mark revision.
std::string paragraph_xml(const engine::DiffParagraph& paragraph, RevisionContext& ctx);
// The final section: A4 portrait with fixed margins.
std::string section_xml();
// The whole main part around the body paragraphs and the appendix fragment.
std::string document_xml(std::string_view body_paragraphs, std::string_view appendix);
// The same in two pieces, for a body appended between them: the declaration up to <w:body>,
// and the appendix, the section and the closing tags.
std::string document_head();
std::string document_tail(std::string_view appendix);

// The main part as it is written: pieces of about PIECE_BYTES appended in order, so that the
// part never grows as one text (which would hold it twice while it moves), and handed to the
// package in order, each piece freed once given.
class PartPieces {
  public:
    static constexpr std::size_t PIECE_BYTES = 1u << 20;

    void append(std::string_view xml);
    std::uint64_t size() const { return size_; }
    // The next bytes, up to `len`, at `out`; 0 once all were given. Frees what it gave.
    std::size_t read(char* out, std::size_t len);

  private:
    std::vector<std::string> pieces_;
    std::uint64_t size_ = 0;
    std::size_t next_ = 0;  // the piece being given
    std::size_t at_ = 0;    // bytes of it given
};

// --- the other package parts -------------------------------------------------------------

std::string content_types_xml();
std::string package_rels_xml();
// With the logo relationship only when the package carries the logo.
std::string document_rels_xml(bool with_logo);
std::string styles_xml();
std::string settings_xml();
// Title, creator, last modifier, and creation and modification time `when` (UTC, W3CDTF).
std::string core_props_xml(std::chrono::system_clock::time_point when);

// Writes the package around `document` at `path` (or, when that name is taken, at the first
// free numbered name), through a temporary sibling moved into place; returns the path
// written. `logo_jpeg`, when given, becomes word/media/orvel-logo.jpg with its relationship.
// `when` is the time of the core properties and of every ZIP entry.
std::filesystem::path write_docx_package(const std::filesystem::path& path, PartPieces document,
                                         const std::optional<std::string>& logo_jpeg,
                                         std::chrono::system_clock::time_point when);

// The bytes of the logo asset, or nothing when the asset file does not exist. Throws when it
// exists but cannot be read.
std::optional<std::string> read_logo();

}  // namespace lumenta::output_docx::detail

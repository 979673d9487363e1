/*
 * Walks the RTF bytes once from front to back and collects the visible characters as code points,
 * which become UTF-8 at the end. Plain bytes gather in a buffer until a brace or backslash
 * arrives, and are decoded before that item can change the font or the destination. Braces push
 * and pop a stack of group states, while control words change the top state, fill the font table
 * or give a character. All output goes through put(), which drops what the top state hides. Code
 * pages are looked up at decoding time, so a font's table entry counts only for text that comes
 * after it.
 */
#include "lumenta/extract/rtf_to_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "lumenta/extract/code_pages.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// Destinations whose content is never body text. Every \* destination is skipped as well.
// clang-format off
constexpr std::string_view SKIPPED_DESTINATIONS[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid",
    "atnref", "atntime", "atrfend", "atrfstart", "background", "bkmkend", "bkmkstart",
    "colorschememapping", "colortbl", "datastore", "do", "docvar", "falt", "filetbl", "fldinst",
    "footer", "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc",
    "generator", "header", "headerf", "headerl", "headerr", "info", "latentstyles",
    "listoverridetable", "listtable", "listtext", "nonshppict", "nonesttables", "objclass",
    "objdata", "objname", "panose", "pgdsctbl", "pict", "pn", "pntext", "pntxta", "pntxtb",
    "private", "revtbl", "rsidtbl", "shp", "shpinst", "shprslt", "stylesheet", "tc", "tcn",
    "template", "txe", "userprops", "xe", "xmlnstbl",
};
// clang-format on

bool is_skipped_destination(std::string_view word) {
    return std::find(std::begin(SKIPPED_DESTINATIONS), std::end(SKIPPED_DESTINATIONS), word) !=
           std::end(SKIPPED_DESTINATIONS);
}

// Characters that a control word stands for. The cell words share the tab with \tab, so "a\cell
// b\cell\row" comes out as a, tab, b, tab, LF.
std::optional<char32_t> special_character(std::string_view word) {
    struct Named {
        std::string_view word;
        char32_t character;
    };
    static constexpr std::array<Named, 14> NAMED = {{
        {"bullet", U'\u2022'},
        {"cell", U'\t'},
        {"emdash", U'\u2014'},
        {"emspace", U'\u2003'},
        {"endash", U'\u2013'},
        {"enspace", U'\u2002'},
        {"ldblquote", U'\u201C'},
        {"lquote", U'\u2018'},
        {"nestcell", U'\t'},
        {"nestrow", U'\t'},
        {"qmspace", U'\u2005'},
        {"rdblquote", U'\u201D'},
        {"rquote", U'\u2019'},
        {"tab", U'\t'},
    }};
    for (const auto& n : NAMED) {
        if (n.word == word) {
            return n.character;
        }
    }
    return std::nullopt;
}

constexpr int UTF8_CODE_PAGE = 65001;

enum class Destination {
    text,        // visible body text
    font_table,  // \fonttbl: read for the fonts' character sets, never shown
    skipped,
};

// The state that RTF saves at "{" and restores at "}".
struct GroupState {
    Destination destination = Destination::text;
    int unicode_fallback = 1;  // \ucN: characters that follow each \uN as its fallback
    int font = -1;             // \fN; -1: the document's default font
    bool hidden = false;       // \v
    bool deleted = false;      // \deleted (a tracked deletion)
    bool in_table = false;     // \intbl, reset by \pard
};

// What the font table gave for one font. Either value may be missing; current_code_page() takes
// code_page first and charset second.
struct FontInfo {
    std::optional<int> charset;
    std::optional<int> code_page;
};

// The name is a view into the input. An absent parameter stays distinct from 0, because \v
// switches hiding on and \v0 switches it off.
struct ControlWord {
    std::string_view name;
    std::optional<int> parameter;
};

// Serves one conversion: run() leaves pos_ at the end of the input and the output filled.
class Converter {
  public:
    // The first state stands for the level outside all braces, so the stack is never empty and
    // state() has something to return.
    explicit Converter(std::string_view rtf) : in_(rtf) { groups_.emplace_back(); }

    std::string run() {
        while (pos_ < in_.size()) {
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '{' || c == '}' || c == '\\') {
                // Buffered bytes belong to the state in force before this item. Decoded later,
                // text before "}" would be read with the font and visibility of the enclosing
                // group.
                flush_text_bytes();
            }
            // Only blanks and line breaks may stand between \* and its word. A backslash leaves
            // the mark alone here, because handle_word() and handle_symbol() decide about it.
            if (c != '\\' && c != ' ' && c != '\r' && c != '\n') {
                pending_star_ = false;
            }
            if (c == '{') {
                ++pos_;
                open_group();
            } else if (c == '}') {
                ++pos_;
                close_group();
            } else if (c == '\\') {
                ++pos_;
                read_control();
            } else {
                ++pos_;
                // Raw line breaks in RTF source are mere layout and are dropped without a flush,
                // so a UTF-8 character whose bytes are split by one is still joined in the buffer.
                if (c >= 0x20 || c == '\t') {
                    text_bytes_.push_back(static_cast<char>(c));
                }
            }
        }
        flush_text_bytes();
        return text::to_utf8(out_);
    }

  private:
    GroupState& state() { return groups_.back(); }

    void open_group() {
        // The new group inherits a copy of the whole current state, so changes inside it vanish
        // when close_group() pops it.
        groups_.push_back(groups_.back());
        fallback_left_ = 0;
    }

    void close_group() {
        // A stray "}" beyond the outermost group is ignored.
        if (groups_.size() > 1) {
            groups_.pop_back();
        }
        fallback_left_ = 0;
    }

    void read_control() {
        // A backslash as the last byte has nothing to introduce and gives no output.
        if (pos_ >= in_.size()) {
            return;
        }
        const char c = in_[pos_];
        if (is_letter(c)) {
            handle_word(read_word());
            return;
        }
        ++pos_;
        handle_symbol(c);
    }

    // Control characters other than the tab carry nothing visible.
    static bool is_visible(char32_t c) { return c >= 0x20 || c == U'\t'; }

    static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    ControlWord read_word() {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && is_letter(in_[pos_])) {
            ++pos_;
        }
        ControlWord word{in_.substr(start, pos_ - start), std::nullopt};
        bool negative = false;
        // The minus counts only with a digit behind it. In "\tab-x" it stays in the input and
        // becomes text.
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && is_digit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (pos_ < in_.size() && is_digit(in_[pos_])) {
            long long value = 0;
            while (pos_ < in_.size() && is_digit(in_[pos_])) {
                // Capping at each digit keeps the product far inside long long and the result
                // inside int, however many digits the input holds.
                value = std::min<long long>(value * 10 + (in_[pos_] - '0'),
                                            std::numeric_limits<int>::max());
                ++pos_;
            }
            word.parameter = static_cast<int>(negative ? -value : value);
        }
        // One space after a control word is its delimiter, not text; a second space would be
        // shown.
        if (pos_ < in_.size() && in_[pos_] == ' ') {
            ++pos_;
        }
        return word;
    }

    void handle_symbol(char c) {
        if (c != '*') {
            pending_star_ = false;
        }
        switch (c) {
            case '*':
                pending_star_ = true;
                return;
            case '\'':
                handle_hex_escape();
                return;
            case '\\':
            case '{':
            case '}':
                emit_fallback_counted(static_cast<char32_t>(c));
                return;
            case '~':
                emit_fallback_counted(U'\u00A0');
                return;
            case '_':
                emit_fallback_counted(U'\u2011');
                return;
            case '\r':
            case '\n':
                // A backslash before a line break means \par. With CR LF the CR makes the
                // paragraph and run() then drops the LF, so only one break comes out.
                handle_word({"par", std::nullopt});
                return;
            default:
                // \- (optional hyphen), \| and \: (index entries) and unknown symbols: nothing
                // visible, but each still counts as a fallback character.
                consume_fallback();
                return;
        }
    }

    void handle_hex_escape() {
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos_ < in_.size()) {
            const int d = hex_value(in_[pos_]);
            if (d < 0) {
                break;
            }
            value = value * 16 + d;
            ++digits;
            ++pos_;
        }
        // A malformed escape returns before it can use up a fallback character. A complete one
        // counts as one, even where it is a single byte of a longer UTF-8 sequence.
        if (digits < 2 || consume_fallback()) {
            return;
        }
        const int code_page = current_code_page();
        if (code_page == UTF8_CODE_PAGE) {
            put_utf8_byte(static_cast<char>(value));
            return;
        }
        const char32_t c = decode_code_page_byte(code_page, static_cast<unsigned char>(value));
        if (is_visible(c)) {
            put(c);
        }
    }

    // \'hh escapes in code page 65001 are the bytes of UTF-8 sequences; an incomplete or
    // broken sequence is dropped.
    void put_utf8_byte(char b) {
        const auto byte = static_cast<unsigned char>(b);
        // An ASCII byte or a lead byte starts a new character, so an unfinished sequence before it
        // is thrown away.
        if (byte < 0x80 || (byte & 0xC0) == 0xC0) {
            utf8_escapes_.clear();
        }
        utf8_escapes_.push_back(b);
        const auto lead = static_cast<unsigned char>(utf8_escapes_.front());
        // The first byte tells the length: E2 is at least E0 but below F0, so \'e2\'82\'ac waits
        // for three bytes and then gives U+20AC.
        const std::size_t expected = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (utf8_escapes_.size() < expected) {
            return;
        }
        for (const char32_t c : text::to_u32(utf8_escapes_, text::InvalidBytes::drop)) {
            if (is_visible(c)) {
                put(c);
            }
        }
        utf8_escapes_.clear();
    }

    static int hex_value(char c) {
        if (is_digit(c)) {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    void handle_word(const ControlWord& word) {
        const std::string_view name = word.name;
        const int param = word.parameter.value_or(0);

        // This comes before all other words, also in skipped groups, because the raw bytes may
        // hold braces and backslashes that would upset the group stack if they were parsed.
        if (name == "bin") {
            // Binary data: the parameter counts the bytes that follow.
            const auto n = static_cast<std::size_t>(std::max(param, 0));
            // The jump stops at the end of the input when the count promises more bytes than there
            // are.
            pos_ = std::min(in_.size(), pos_ + n);
            consume_fallback();
            return;
        }
        // The word after \* is not looked up at all: whatever its name, its group is skipped.
        if (pending_star_) {
            pending_star_ = false;
            enter_destination(Destination::skipped);
            return;
        }
        if (name == "u") {
            handle_unicode(param);
            return;
        }
        // Inside a fallback a whole control word counts as one character and has no effect.
        if (consume_fallback()) {
            return;
        }
        if (handle_document_word(name, word.parameter)) {
            return;
        }
        // In the font table \fN names the font being defined. Reaching handle_state_word() it
        // would select a font for text instead.
        if (state().destination == Destination::font_table) {
            handle_font_table_word(name, word.parameter);
            return;
        }
        if (name == "fonttbl") {
            enter_destination(Destination::font_table);
        } else if (is_skipped_destination(name)) {
            enter_destination(Destination::skipped);
        } else if (handle_state_word(name, word.parameter)) {
            return;
        } else if (name == "par" || name == "line") {
            put(state().in_table && name == "par" ? U' ' : U'\n');
        } else if (name == "row") {
            put(U'\n');
        } else if (name == "page" || name == "sect") {
            // Nothing is added at the start of the output or after a line break, so "\par\page"
            // leaves no blank line.
            if (!out_.empty() && out_.back() != U'\n') {
                put(U'\n');
            }
        } else if (const auto c = special_character(name)) {
            put(*c);
        }
    }

    // Words that set up the whole document; they are honoured wherever they stand.
    bool handle_document_word(std::string_view name, std::optional<int> param) {
        if (name == "ansicpg" && param && *param > 0) {
            ansi_code_page_ = *param;
        } else if (name == "ansi") {
            ansi_code_page_ = 1252;
        } else if (name == "pc") {
            ansi_code_page_ = 437;
        } else if (name == "pca") {
            ansi_code_page_ = 850;
        } else if (name == "mac") {
            ansi_code_page_ = 10000;
        } else if (name == "deff" && param) {
            default_font_ = *param;
        } else {
            return false;
        }
        return true;
    }

    // Entries are built word by word: \f3 makes font 3 the current entry, and a later \fcharset or
    // \cpg is stored under 3. Either word before the first \fN is ignored.
    void handle_font_table_word(std::string_view name, std::optional<int> param) {
        if (!param) {
            return;
        }
        if (name == "f") {
            defined_font_ = *param;
        } else if (name == "fcharset" && defined_font_) {
            fonts_[*defined_font_].charset = *param;
        } else if (name == "cpg" && defined_font_ && *param > 0) {
            fonts_[*defined_font_].code_page = *param;
        }
    }

    // Character and paragraph state; true when the word was one of them.
    bool handle_state_word(std::string_view name, std::optional<int> param) {
        GroupState& s = state();
        const bool on = param.value_or(1) != 0;
        if (name == "uc") {
            s.unicode_fallback = std::clamp(param.value_or(1), 0, 16);
        } else if (name == "f") {
            s.font = param.value_or(-1);
        } else if (name == "plain") {
            // \plain resets character state only; in_table and the fallback length stay, as the
            // former belongs to the paragraph.
            s.font = -1;
            s.hidden = false;
            s.deleted = false;
        } else if (name == "v") {
            s.hidden = on;
        } else if (name == "deleted") {
            s.deleted = on;
        } else if (name == "pard") {
            s.in_table = false;
        } else if (name == "intbl") {
            s.in_table = on;
        } else if (name == "itap") {
            s.in_table = param.value_or(1) > 0;
        } else {
            return false;
        }
        return true;
    }

    void handle_unicode(int value) {
        if (value < 0) {
            value += 0x10000;
        }
        fallback_left_ = state().unicode_fallback;
        if (!is_visible(static_cast<char32_t>(std::max(value, 0))) || value > 0x10FFFF) {
            high_surrogate_.reset();
            return;
        }
        const auto c = static_cast<char32_t>(value);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Held back until its partner arrives; the fallback characters in between are skipped
            // without reaching put(), so they do not clear it.
            high_surrogate_ = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (high_surrogate_) {
                // For D83D and DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. A low half without
                // a stored high half gives nothing.
                put(0x10000 + ((*high_surrogate_ - 0xD800) << 10) + (c - 0xDC00));
            }
            high_surrogate_.reset();
            return;
        }
        high_surrogate_.reset();
        put(c);
    }

    // The group that holds the destination word becomes that destination. The outermost
    // group (the document) is never switched off, whatever stray word it holds.
    void enter_destination(Destination d) {
        // The stack holds one state outside all braces and two inside the document's own group, so
        // a destination needs at least three.
        if (groups_.size() <= 2) {
            return;
        }
        // Skipping is final for a group and those nested in it, which start as copies. A \fonttbl
        // inside a skipped group therefore cannot define fonts.
        if (state().destination != Destination::skipped) {
            state().destination = d;
        }
    }

    // True when the current item is part of a \uN fallback and must be skipped.
    bool consume_fallback() {
        if (fallback_left_ > 0) {
            --fallback_left_;
            return true;
        }
        return false;
    }

    void emit_fallback_counted(char32_t c) {
        if (!consume_fallback()) {
            put(c);
        }
    }

    void put(char32_t c) {
        // Any character between the two halves of a surrogate pair breaks it, even one that is
        // then hidden. In handle_unicode() the pair is already combined when this runs.
        high_surrogate_.reset();
        const GroupState& s = state();
        if (s.destination == Destination::text && !s.hidden && !s.deleted) {
            out_.push_back(c);
        }
    }

    int current_code_page() const {
        // A group without its own font uses the \deff font. When that is unknown, or its entry has
        // neither value, the document's code page applies.
        const int font = groups_.back().font >= 0 ? groups_.back().font : default_font_;
        const auto it = fonts_.find(font);
        if (it != fonts_.end()) {
            if (it->second.code_page) {
                return *it->second.code_page;
            }
            if (it->second.charset) {
                return code_page_of_charset(*it->second.charset, ansi_code_page_);
            }
        }
        return ansi_code_page_;
    }

    // Text bytes between two control items: UTF-8 when they are valid UTF-8, else bytes of
    // the current code page.
    void flush_text_bytes() {
        if (text_bytes_.empty()) {
            return;
        }
        // Font names and other text outside the body are discarded undecoded, and any open
        // fallback ends with them.
        if (state().destination != Destination::text) {
            text_bytes_.clear();
            fallback_left_ = 0;
            return;
        }
        // The choice holds for the whole stretch: a lone byte E9 is not valid UTF-8, so it and its
        // neighbours all go through the code page.
        if (text::is_valid_utf8(text_bytes_)) {
            for (const char32_t c : text::to_u32(text_bytes_)) {
                // Here the fallback counts decoded characters, so a three-byte character uses up
                // one; in the code page branch below each byte uses up one.
                emit_fallback_counted(c);
            }
        } else {
            const int code_page = current_code_page();
            for (const char b : text_bytes_) {
                const char32_t c = decode_code_page_byte(code_page, static_cast<unsigned char>(b));
                // The fallback is consumed first, so that a byte undefined in the code page still
                // counts towards it.
                if (!consume_fallback() && c != 0 && is_visible(c)) {
                    put(c);
                }
            }
        }
        text_bytes_.clear();
    }

    // Not owned: the caller's bytes must outlive the converter, as control word names point into
    // them too.
    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<GroupState> groups_;
    std::string text_bytes_;
    // Bytes of a UTF-8 character spelled as \'hh escapes, kept apart from text_bytes_ because each
    // escape is a control item and would flush that buffer.
    std::string utf8_escapes_;
    std::u32string out_;
    bool pending_star_ = false;
    int fallback_left_ = 0;
    std::optional<char32_t> high_surrogate_;
    int ansi_code_page_ = 1252;
    int default_font_ = -1;
    // The font table entry being filled; empty until the table's first \fN.
    std::optional<int> defined_font_;
    std::map<int, FontInfo> fonts_;
};

}  // namespace

std::string rtf_to_text(std::string_view rtf) {
    return Converter(rtf).run();
}

}  // namespace lumenta::extract::detail

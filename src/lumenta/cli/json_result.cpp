/*
 * Turns a comparison result into one compact JSON object, as a string or as a file that gets its
 * name only once fully written. The write functions walk the result and send brackets, keys and
 * values to JsonWriter in output order. JsonWriter does not track nesting: each function must
 * close what it opens, mark the first key of an object and place the commas between array elements
 * itself. Both public functions go through write_result, so string and file hold the same bytes.
 */
#include "lumenta/cli/json_result.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "lumenta/util/pending_file.h"

namespace lumenta::cli {

namespace {

// The compact JSON text, written piece by piece into a buffer that is handed to `sink`
// whenever it passes FLUSH_BYTES and at the end. The bytes are those of nlohmann's
// ordered_json dump(-1, ' ', false, replace) of the same tree: strings escaped as it escapes
// them, invalid UTF-8 replaced as it replaces it (by itself).
class JsonWriter {
  public:
    // Only raw() and string() test this limit. The short pieces from key(), integer(), boolean()
    // and number() wait in the buffer until one of those two is called.
    static constexpr std::size_t FLUSH_BYTES = 1 << 16;

    // The 4096 extra bytes let a piece of that size, added just below the limit, fit without a
    // reallocation.
    explicit JsonWriter(std::ostream* sink) : sink_(sink) { buffer_.reserve(FLUSH_BYTES + 4096); }

    void raw(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= FLUSH_BYTES) {
            flush();
        }
    }

    // `"name":` after a comma unless it opens its object.
    void key(std::string_view name, bool first = false) {
        if (!first) {
            buffer_ += ',';
        }
        buffer_ += '"';
        buffer_ += name;  // field names are plain ASCII
        buffer_ += "\":";
    }

    void string(std::string_view text) {
        // The fast path handles valid UTF-8. When it refuses, it has left the buffer as it was, so
        // the library can write the whole string, quotes included, with replacement characters.
        if (!append_escaped(text)) {
            buffer_ += nlohmann::ordered_json(std::string(text))
                           .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
        if (buffer_.size() >= FLUSH_BYTES) {
            flush();
        }
    }

    void integer(int value) {
        // A 32-bit int needs at most 11 characters ("-2147483648"), so the conversion cannot run
        // out of room and its error code is not looked at.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, end);
    }

    void boolean(bool value) { buffer_ += value ? "true" : "false"; }

    // nlohmann's shortest round-trip form ("80.0", "33.333333333333336").
    void number(double value) { buffer_ += nlohmann::ordered_json(value).dump(); }

    // The buffer so far; for a writer without a sink, the whole text.
    std::string take() { return std::move(buffer_); }

    void flush() {
        // Without a sink this does nothing, so the buffer grows past the limit and take() finds
        // the complete text in it.
        if (sink_ != nullptr && !buffer_.empty()) {
            sink_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            buffer_.clear();
        }
    }

  private:
    // Appends `"text"` escaped; false (and nothing appended) when the text is not valid UTF-8.
    bool append_escaped(std::string_view text) {
        // The point to return to when an ill-formed byte turns up after the quote and some runs
        // have already been appended.
        const std::size_t mark = buffer_.size();
        buffer_ += '"';
        // Start of the run of bytes that need no escape and are not yet copied. For a"b the loop
        // copies a at the quote, writes the escape, sets this to 2, and the call after the loop
        // copies b.
        std::size_t plain_from = 0;
        const auto flush_plain = [&](std::size_t to) {
            buffer_.append(text.data() + plain_from, to - plain_from);
        };
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                const std::size_t n = utf8_sequence_length(text, i);
                if (n == 0) {
                    buffer_.resize(mark);
                    return false;
                }
                i += n;
                continue;
            }
            // The byte 0x7F belongs here too and goes out unescaped.
            if (c >= 0x20 && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            flush_plain(i);
            switch (c) {
                case '"':
                    buffer_ += "\\\"";
                    break;
                case '\\':
                    buffer_ += "\\\\";
                    break;
                case '\b':
                    buffer_ += "\\b";
                    break;
                case '\f':
                    buffer_ += "\\f";
                    break;
                case '\n':
                    buffer_ += "\\n";
                    break;
                case '\r':
                    buffer_ += "\\r";
                    break;
                case '\t':
                    buffer_ += "\\t";
                    break;
                default: {
                    static constexpr char HEX[] = "0123456789abcdef";
                    buffer_ += "\\u00";
                    buffer_ += HEX[c >> 4];
                    buffer_ += HEX[c & 0xF];
                }
            }
            // Steps over the escaped byte, so that the next run starts behind it.
            plain_from = ++i;
        }
        flush_plain(text.size());
        buffer_ += '"';
        return true;
    }

    // Length of the well-formed UTF-8 sequence (RFC 3629: no overlong forms, no surrogates,
    // nothing above U+10FFFF) that starts at text[i] with a byte >= 0x80; 0 when ill-formed.
    static std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
        // Past the end this gives 0, which lies in no range tested below, so a sequence cut off by
        // the end of the text is ill-formed without a separate length check.
        const auto byte = [&](std::size_t k) -> unsigned {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        };
        const auto tail = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return byte(k) >= lo && byte(k) <= hi;
        };
        const unsigned b0 = byte(0);
        // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            return tail(1) ? 2 : 0;
        }
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            // After 0xE0 a second byte below 0xA0 would encode less than U+0800, an overlong form;
            // after 0xED one above 0x9F would give a surrogate, from U+D800 on.
            const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
            const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
            return tail(1, lo, hi) && tail(2) ? 3 : 0;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            // The same for four bytes: 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 allows
            // at most 0x8F to stay within U+10FFFF.
            const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
            const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
            return tail(1, lo, hi) && tail(2) && tail(3) ? 4 : 0;
        }
        // Left over are stray continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up.
        return 0;
    }

    std::ostream* sink_;
    std::string buffer_;
};

void write_format(JsonWriter& out, const std::optional<formats::ParaFormat>& fmt) {
    // The caller has already written the key, so a value must follow even when there is no format.
    if (!fmt) {
        out.raw("null");
        return;
    }
    out.raw("{");
    out.key("heading", true);
    out.integer(fmt->heading);
    out.key("bold");
    out.boolean(fmt->bold);
    out.key("italic");
    out.boolean(fmt->italic);
    out.key("underline");
    out.boolean(fmt->underline);
    out.key("size_halfpt");
    out.integer(fmt->size_halfpt);
    out.key("font");
    out.string(fmt->font);
    out.key("align");
    out.string(fmt->align);
    out.key("indent_twips");
    out.integer(fmt->indent_twips);
    out.key("hanging_twips");
    out.integer(fmt->hanging_twips);
    out.key("first_line_twips");
    out.integer(fmt->first_line_twips);
    out.raw("}");
}

void write_paragraph(JsonWriter& out, const engine::DiffParagraph& p) {
    out.raw("{");
    out.key("break_op", true);
    out.string(p.break_op);
    out.key("fmt");
    write_format(out, p.fmt);
    out.key("segments");
    out.raw("[");
    bool first = true;
    for (const auto& s : p.segments) {
        // The comma goes before each segment but the first, so a paragraph without segments gives
        // an empty array.
        out.raw(first ? "{" : ",{");
        first = false;
        out.key("op", true);
        out.string(s.op);
        out.key("text");
        out.string(s.text);
        out.key("move_id");
        out.integer(s.move_id);
        out.raw("}");
    }
    out.raw("]}");
}

void write_change(JsonWriter& out, const engine::ChangeRecord& c) {
    out.raw("{");
    out.key("number", true);
    out.integer(c.number);
    out.key("kind");
    out.string(c.kind);
    out.key("old_text");
    out.string(c.old_text);
    out.key("new_text");
    out.string(c.new_text);
    out.key("paragraph_index");
    out.integer(c.paragraph_index);
    out.key("context");
    out.string(c.context);
    out.key("move_from_par");
    out.integer(c.move_from_par);
    out.raw("}");
}

// The extra members are inserted as they are: finished "name":value pairs separated by commas,
// without outer braces or a leading comma, and with names not used here. Anything else breaks the
// object.
void write_result(JsonWriter& out, const engine::CompareResult& result,
                  std::string_view extra_members) {
    out.raw("{");
    out.key("paragraphs", true);
    out.raw("[");
    for (std::size_t i = 0; i < result.paragraphs.size(); ++i) {
        if (i > 0) {
            out.raw(",");
        }
        write_paragraph(out, result.paragraphs[i]);
    }
    out.raw("]");
    out.key("changes");
    out.raw("[");
    for (std::size_t i = 0; i < result.changes.size(); ++i) {
        if (i > 0) {
            out.raw(",");
        }
        write_change(out, result.changes[i]);
    }
    out.raw("]");
    // The order of this table is the order in the output. Each key brings its own comma, since the
    // arrays come before it.
    const std::pair<const char*, int> counts[] = {
        {"words_inserted", result.words_inserted},   {"words_deleted", result.words_deleted},
        {"words_moved", result.words_moved},         {"words_total_old", result.words_total_old},
        {"words_total_new", result.words_total_new}, {"format_changes", result.format_changes},
    };
    for (const auto& [name, value] : counts) {
        out.key(name);
        out.integer(value);
    }
    out.key("similarity");
    out.number(result.similarity());
    out.key("identical");
    out.boolean(result.identical());
    if (!extra_members.empty()) {
        out.raw(",");
        out.raw(extra_members);
    }
    out.raw("}");
}

}  // namespace

std::string result_json(const engine::CompareResult& result, std::string_view extra_members) {
    JsonWriter out(nullptr);
    write_result(out, result, extra_members);
    return out.take();
}

void write_result_json(const engine::CompareResult& result, const std::filesystem::path& path,
                       std::string_view extra_members) {
    // The text goes to a temporary path first; when writing throws, commit() is not reached and
    // the target is not replaced.
    util::PendingFile file(path, util::IfTaken::replace);
    {
        std::ofstream stream(file.temp_path(), std::ios::binary | std::ios::trunc);
        JsonWriter out(&stream);
        write_result(out, result, extra_members);
        // The writer has no destructor that would do this: without the call, whatever gathered
        // since the last flush would be missing from the file.
        out.flush();
        // Closing pushes out the stream's own buffer, so an error on the last bytes, such as a
        // full disk, still shows in the test below. Earlier write errors stay set in the stream,
        // so this one test covers them too.
        stream.close();
        if (!stream) {
            throw util::WriteError("Datei kann nicht geschrieben werden: " + path.string());
        }
    }
    file.commit();
}

}  // namespace lumenta::cli

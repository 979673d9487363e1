#pragma once

// The comparison model: what the engine receives and hands back.
//
// Example: old "Hello world." against new "Goodbye world." gives one paragraph
//   segments: {"delete", "Hello"}, {"insert", "Goodbye"}, {"equal", " world."}
//   break_op: "equal"
// and one "repl" row in changes (old_text "Hello", new_text "Goodbye").

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumenta/formats/para_format.h"

namespace lumenta::engine {

using formats::ParaFormat;

// U+2029, the paragraph separator, as UTF-8. Ends a paragraph in the token stream;
// never part of a segment text.
inline constexpr const char* PARA_BREAK = "\u2029";

// Operation texts of a Segment.
inline constexpr const char* OP_EQUAL = "equal";
inline constexpr const char* OP_INSERT = "insert";
inline constexpr const char* OP_DELETE = "delete";
inline constexpr const char* OP_MOVE_FROM = "move_from";
inline constexpr const char* OP_MOVE_TO = "move_to";

struct CompareOptions {
    bool ignore_case = false;
    bool ignore_punctuation = false;
    bool ignore_formatting = false;  // format_changes reported as 0; formats still assigned
    bool ignore_multiple_spaces = true;
    std::string granularity = "word";  // always "word"
};

struct Segment {
    std::string op;    // "equal", "insert", "delete", "move_from" or "move_to"
    std::string text;  // exact characters; never empty in a finished result
    int move_id = 0;   // > 0 only on "move_from"/"move_to", shared by both ends of a move

    friend bool operator==(const Segment&, const Segment&) = default;
};

// An optional paragraph format kept on the heap: one pointer in every result paragraph instead
// of the format itself (about 100 bytes), which most paragraphs leave empty (every one of a
// TXT pair). Used as a std::optional<ParaFormat> is used, and converts to one; copies copy the
// format.
class OptionalFormat {
  public:
    OptionalFormat() = default;
    OptionalFormat(std::nullopt_t) {}
    OptionalFormat(const ParaFormat& fmt) : fmt_(std::make_unique<ParaFormat>(fmt)) {}
    OptionalFormat(ParaFormat&& fmt) : fmt_(std::make_unique<ParaFormat>(std::move(fmt))) {}
    OptionalFormat(const std::optional<ParaFormat>& fmt)
        : fmt_(fmt ? std::make_unique<ParaFormat>(*fmt) : nullptr) {}
    OptionalFormat(const OptionalFormat& other)
        : fmt_(other.fmt_ ? std::make_unique<ParaFormat>(*other.fmt_) : nullptr) {}
    OptionalFormat(OptionalFormat&&) noexcept = default;
    OptionalFormat& operator=(const OptionalFormat& other) {
        if (this != &other) {
            fmt_ = other.fmt_ ? std::make_unique<ParaFormat>(*other.fmt_) : nullptr;
        }
        return *this;
    }
    OptionalFormat& operator=(OptionalFormat&&) noexcept = default;

    bool has_value() const { return fmt_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Require has_value().
    const ParaFormat& operator*() const { return *fmt_; }
    ParaFormat& operator*() { return *fmt_; }
    const ParaFormat* operator->() const { return fmt_.get(); }
    ParaFormat* operator->() { return fmt_.get(); }
    void reset() { fmt_.reset(); }

    std::optional<ParaFormat> get() const {
        return fmt_ ? std::optional<ParaFormat>(*fmt_) : std::nullopt;
    }
    operator std::optional<ParaFormat>() const { return get(); }

    friend bool operator==(const OptionalFormat& a, const OptionalFormat& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

  private:
    std::unique_ptr<ParaFormat> fmt_;
};

struct DiffParagraph {
    std::vector<Segment> segments;
    std::string break_op = "equal";  // "equal", "insert" or "delete"
    OptionalFormat fmt;

    bool has_changes() const;
    // The paragraph as the old document reads it: equal + delete + move_from texts.
    std::string plain_old() const;
    // The paragraph as the new document reads it: equal + insert + move_to texts.
    std::string plain_new() const;
};

struct ChangeRecord {
    int number = 0;    // from 1, in document order
    std::string kind;  // "ins", "del", "repl", "move", "pbreak_ins", "pbreak_del"
    std::string old_text;
    std::string new_text;
    int paragraph_index = 0;  // 1-based position in CompareResult::paragraphs
    std::string context;
    int move_from_par = 0;  // "move" only: 1-based paragraph of the source

    friend bool operator==(const ChangeRecord&, const ChangeRecord&) = default;
};

struct CompareResult {
    std::vector<DiffParagraph> paragraphs;
    std::vector<ChangeRecord> changes;
    int words_inserted = 0;
    int words_deleted = 0;
    int words_moved = 0;
    int words_total_old = 0;
    int words_total_new = 0;
    int format_changes = 0;

    bool identical() const { return changes.empty(); }
    // Percentage 0..100: 100 * (1 - max(ins, del) / max(old, new, 1)), never below 0.
    double similarity() const;
};

// A similarity as its users show it: one decimal and a point whatever the locale
// (87.46 -> "87.5", 100 -> "100.0").
std::string format_similarity(double similarity);

}  // namespace lumenta::engine

#pragma once

// The appendix of a redline, built once as a record of finished texts in the output language
// and rendered by the Word writer and by the PDF writer. Layout (sizes, colours, spacing,
// shortening of schedule texts) belongs to the renderers; the words belong here.

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/appendix/proof.h"
#include "lumenta/engine/model.h"

namespace lumenta::appendix {

struct LabelValue {
    std::string label;
    std::string value;
};

struct Legend {
    std::string title;
    std::string word_deleted, deleted;  // sample word, explanation
    std::string word_inserted, inserted;
    std::string word_moved, moved;
};

// How a summary count is marked: like the revisions it counts.
enum class CountMark { inserted, deleted, moved, plain };

struct CountLine {
    int count = 0;
    std::string label;
    CountMark mark = CountMark::plain;
};

struct Summary {
    std::string title;
    std::vector<CountLine> counts;  // inserted, deleted, moved, format changes
    std::string similarity;         // the whole line
};

struct OptionsBlock {
    std::string title;
    std::vector<LabelValue> lines;
};

// The block of what was not compared, after the summary.
struct CoverageBlock {
    std::string title;
    std::vector<std::string> lines;  // one per document and per reader note; never empty
};

struct Schedule {
    std::string heading;
    std::array<std::string, 5> columns;            // number, kind, old, new, paragraph
    std::vector<std::array<std::string, 5>> rows;  // full texts; renderers shorten
};

struct AppendixContent {
    std::string heading;
    Legend legend;
    std::vector<LabelValue> particulars;  // old, new, time, program version
    // Verification outcome and input fingerprints, shown right after the particulars. The
    // Word writer marks them (and the coverage block) so that they can be stamped in after
    // the written file was checked.
    std::vector<LabelValue> proof;
    std::string maker_line;
    std::string author_line;
    std::optional<OptionsBlock> options;
    std::optional<std::string> identical_note;  // set exactly when there is no summary
    std::optional<Summary> summary;
    std::optional<CoverageBlock> coverage;  // absent when coverage was not determined
    std::optional<Schedule> schedule;
    std::string disclaimer_title;
    std::string disclaimer;
};

// Everything the appendix shows, given before it is built.
struct AppendixInput {
    const engine::CompareResult* result = nullptr;  // required
    std::filesystem::path file_old;  // as the user named them; the last component is shown
    std::filesystem::path file_new;
    std::string author;  // empty: the product name
    std::string lang = "de";
    bool detail = true;
    std::optional<engine::CompareOptions> options;
    std::chrono::system_clock::time_point time;  // shown as local time
    Proof proof;
};

AppendixContent build_appendix(const AppendixInput& in);
// The same for a result without proof, from the writers' positional arguments.
AppendixContent build_appendix(const engine::CompareResult& result,
                               const std::filesystem::path& file_old,
                               const std::filesystem::path& file_new, std::string_view author,
                               std::string_view lang, bool detail,
                               const std::optional<engine::CompareOptions>& options,
                               std::chrono::system_clock::time_point time);

// The proof lines of the particulars: the verification outcome (always one line, "not
// performed" when no check was made), then one fingerprint line per input.
std::vector<LabelValue> proof_lines(const Proof& proof, std::string_view lang);
// The coverage block, or nothing when coverage was not determined.
std::optional<CoverageBlock> coverage_block(const Proof& proof, std::string_view lang);

// The wording of a change kind in the schedule of differences, in `lang`.
std::string kind_text(const engine::ChangeRecord& change, std::string_view lang);

// Local time of `when` as "%d.%m.%Y, %H:%M".
std::string time_text(std::chrono::system_clock::time_point when);

}  // namespace lumenta::appendix

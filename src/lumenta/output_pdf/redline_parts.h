#pragma once

// The pieces of the redline PDF: body, appendix, schedule table and footer.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

// The redline text: one paragraph (or a 6 pt gap) per result paragraph.
void append_body(Story& story, const engine::CompareResult& result, std::string_view lang);

// The runs of one result paragraph, trimmed at both ends; empty when nothing remains.
std::vector<Run> paragraph_runs(const engine::DiffParagraph& paragraph, std::string_view lang);

struct AppendixInput {
    const engine::CompareResult* result = nullptr;
    std::filesystem::path file_old;
    std::filesystem::path file_new;
    std::string author;  // empty: the product name
    std::string lang;
    bool detail = true;
    std::optional<engine::CompareOptions> options;
    std::tm now{};               // local time of the build
    std::filesystem::path logo;  // the head row is left out when the file does not exist
};

// The appendix built from `in` without proof.
void append_appendix(Story& story, const AppendixInput& in);
// The appendix record laid out; the head row only when `logo` is an existing file.
void append_appendix(Story& story, const appendix::AppendixContent& content,
                     const std::filesystem::path& logo);

// The schedule of differences with its repeated header row.
Table changes_table(const appendix::Schedule& schedule);
Table changes_table(const std::vector<engine::ChangeRecord>& changes, std::string_view lang);

// The text itself when at most `limit` code points long, else its first `limit` code points
// followed by " [...]".
std::string shorten(std::string_view text, std::size_t limit = 350);

// The footer drawn on every page, with `page_word` before the page number.
PageCallback footer(std::string page_word);

// "ParaLoom® · {COMPANY} · {COMPANY_FN} · {COMPANY_WEB}"
std::string footer_maker_line();

}  // namespace lumenta::output_pdf::detail

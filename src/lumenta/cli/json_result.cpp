#include "lumenta/cli/json_result.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "lumenta/util/temporary_sibling.h"

namespace lumenta::cli {

namespace {

using Json = nlohmann::ordered_json;

Json format_json(const std::optional<formats::ParaFormat>& fmt) {
    if (!fmt) {
        return nullptr;
    }
    return Json{{"heading", fmt->heading},
                {"bold", fmt->bold},
                {"italic", fmt->italic},
                {"underline", fmt->underline},
                {"size_halfpt", fmt->size_halfpt},
                {"font", fmt->font},
                {"align", fmt->align},
                {"indent_twips", fmt->indent_twips},
                {"hanging_twips", fmt->hanging_twips},
                {"first_line_twips", fmt->first_line_twips}};
}

}  // namespace

std::string result_json(const engine::CompareResult& result) {
    Json paragraphs = Json::array();
    for (const auto& p : result.paragraphs) {
        Json segments = Json::array();
        for (const auto& s : p.segments) {
            segments.push_back(Json{{"op", s.op}, {"text", s.text}, {"move_id", s.move_id}});
        }
        paragraphs.push_back(
            Json{{"break_op", p.break_op}, {"fmt", format_json(p.fmt)}, {"segments", segments}});
    }
    Json changes = Json::array();
    for (const auto& c : result.changes) {
        changes.push_back(Json{{"number", c.number},
                               {"kind", c.kind},
                               {"old_text", c.old_text},
                               {"new_text", c.new_text},
                               {"paragraph_index", c.paragraph_index},
                               {"context", c.context},
                               {"move_from_par", c.move_from_par}});
    }
    const Json doc{{"paragraphs", paragraphs},
                   {"changes", changes},
                   {"words_inserted", result.words_inserted},
                   {"words_deleted", result.words_deleted},
                   {"words_moved", result.words_moved},
                   {"words_total_old", result.words_total_old},
                   {"words_total_new", result.words_total_new},
                   {"format_changes", result.format_changes},
                   {"similarity", result.similarity()},
                   {"identical", result.identical()}};
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_result_json(const engine::CompareResult& result, const std::filesystem::path& path) {
    const std::string data = result_json(result);
    const auto temp = util::temporary_sibling(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("Datei kann nicht geschrieben werden: " + path.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("Datei kann nicht geschrieben werden: " + path.string() + " (" +
                                 ec.message() + ")");
    }
}

}  // namespace lumenta::cli

/*
 * Checks that result_json and write_result_json produce exactly the bytes of a plain nlohmann dump
 * of the same comparison. tree_json builds that reference, with_texts and formatted_moves build
 * the comparisons, and JsonBytes runs each case through both functions, reading the file back from
 * disk. Since bytes are compared, the order of keys, the escaping and the number format all count:
 * a field added to the writer must be added to tree_json at the same place. A last test covers a
 * target whose folder does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include <unistd.h>

#include "lumenta/cli/json_result.h"

namespace lumenta::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The tree road the streaming writer replaced: the reference for its bytes.
std::string tree_json(const engine::CompareResult& result) {
    // ordered_json keeps keys in the order of insertion, so the order written in this function is
    // the order expected in the output. Starting from array() matters as well: an empty list must
    // come out as [], while a default value would be null.
    Json paragraphs = Json::array();
    for (const auto& p : result.paragraphs) {
        Json segments = Json::array();
        for (const auto& s : p.segments) {
            // Each inner list is a pair that begins with a string, which nlohmann turns into an
            // object and not into an array of arrays.
            segments.push_back(Json{{"op", s.op}, {"text", s.text}, {"move_id", s.move_id}});
        }
        // A paragraph without a format keeps the key "fmt" with the value null; the key is not
        // dropped.
        Json fmt = nullptr;
        if (p.fmt) {
            fmt = Json{{"heading", p.fmt->heading},
                       {"bold", p.fmt->bold},
                       {"italic", p.fmt->italic},
                       {"underline", p.fmt->underline},
                       {"size_halfpt", p.fmt->size_halfpt},
                       {"font", p.fmt->font},
                       {"align", p.fmt->align},
                       {"indent_twips", p.fmt->indent_twips},
                       {"hanging_twips", p.fmt->hanging_twips},
                       {"first_line_twips", p.fmt->first_line_twips}};
        }
        paragraphs.push_back(Json{{"break_op", p.break_op}, {"fmt", fmt}, {"segments", segments}});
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
    // The arguments ask for one compact line with non-ASCII characters left as UTF-8. The replace
    // handler puts U+FFFD in place of invalid bytes; the default handler would throw on the cases
    // with broken UTF-8.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

engine::DiffParagraph paragraph(std::vector<engine::Segment> segments,
                                std::string break_op = "equal") {
    engine::DiffParagraph p;
    p.segments = std::move(segments);
    p.break_op = std::move(break_op);
    return p;
}

// Puts every text in each place where a string of the result is written: two segments, the old and
// new text of a change, and its context. Two texts give changes 1 and 2, two words deleted and
// inserted, and totals of 6.
engine::CompareResult with_texts(const std::vector<std::string>& texts) {
    engine::CompareResult r;
    int number = 0;
    for (const auto& t : texts) {
        r.paragraphs.push_back(paragraph({{"equal", t, 0}, {"delete", t + "x", 0}}));
        // A braced list is evaluated from left to right, so the later use of number already sees
        // the increased value: the first text gets number 1 and paragraph 1.
        r.changes.push_back({++number, "repl", t, t + "y", number, t, 0});
    }
    r.words_deleted = number;
    r.words_inserted = number;
    r.words_total_old = 3 * number;
    r.words_total_new = 3 * number;
    return r;
}

// One named input; the name becomes the last part of the test's name.
struct JsonCase {
    const char* name;
    engine::CompareResult result;
};

// GoogleTest finds this function by argument lookup and prints the name for a parameter; without
// it, it would print the raw bytes of the struct.
void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

// Covers what with_texts leaves out: a filled format, moves and paragraph breaks. The format
// fields hold distinct values, one of them negative, so that swapped fields would show, and the
// font name has quotes that need escaping. Move id 1 links the segment leaving the first paragraph
// with the one arriving in the second.
engine::CompareResult formatted_moves() {
    engine::CompareResult r;
    formats::ParaFormat f;
    f.heading = 2;
    f.bold = true;
    f.size_halfpt = 28;
    f.font = "Times \"New\" Roman";
    f.align = "both";
    f.indent_twips = 720;
    f.hanging_twips = 360;
    f.first_line_twips = -5;
    engine::DiffParagraph head = paragraph({{"move_from", "wandert ", 1}}, "delete");
    head.fmt = f;
    r.paragraphs.push_back(head);
    r.paragraphs.push_back(
        paragraph({{"equal", "bleibt ", 0}, {"move_to", "wandert", 1}}, "insert"));
    // A paragraph without segments, for the empty list inside a paragraph.
    r.paragraphs.push_back(paragraph({}));
    r.changes.push_back({1, "move", "wandert", "wandert", 2, "bleibt", 1});
    r.changes.push_back({2, "pbreak_ins", "", "", 2, "", 0});
    r.words_moved = 1;
    r.words_total_old = 2;
    r.words_total_new = 2;
    r.format_changes = 1;
    return r;
}

class JsonBytes : public ::testing::TestWithParam<JsonCase> {};

// The streamed text and the file are byte for byte the tree's dump.
TEST_P(JsonBytes, SameAsTheTreeDump) {
    const engine::CompareResult& result = GetParam().result;
    const std::string expected = tree_json(result);
    EXPECT_EQ(result_json(result), expected);

    // The cases of one process share this folder name one after another. The count of one entry
    // below therefore relies on each case removing the folder at its end, which EXPECT allows even
    // after a mismatch.
    const fs::path dir =
        fs::temp_directory_path() / ("paraloom_json_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "r.json";
    write_result_json(result, file);
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file left";
    fs::remove_all(dir);
}

// Characters 1 to 31, then DEL, quote, backslash and slash, 35 in all. JSON requires escapes for
// the control characters, the quote and the backslash, but not for DEL or the slash. The zero
// character has its own case, built by length because a literal would end at it.
std::string every_control_character() {
    std::string s;
    for (char c = 1; c < 0x20; ++c) {
        s += c;
    }
    return s + "\x7F\"\\/";
}

// Some literals are split after a hex escape because the escape would otherwise swallow a
// following letter such as "e" or "b" as another digit. In the large case a text of 68 bytes
// appears five times for each of 4000 entries, about 1.36 million bytes before escaping.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonBytes,
    ::testing::Values(
        JsonCase{"Empty", {}}, JsonCase{"FormatsMovesBreaks", formatted_moves()},
        JsonCase{"Unicode", with_texts({"Gr\xC3\xB6\xC3\x9F"
                                        "e \xE2\x82\xAC 5",
                                        "\xF0\x9F\x98\x80 \xE2\x80\xA8 \xEF\xBB\xBF",
                                        "\xE4\xB8\xAD\xE6\x96\x87", "\xC2\x80\xF4\x8F\xBF\xBF"})},
        JsonCase{"ControlCharacters",
                 with_texts({every_control_character(), std::string(1, '\0')})},
        JsonCase{"InvalidUtf8Replaced",
                 with_texts({"a\xFF"
                             "b",
                             "\xC3", "\xE2\x82", "\xED\xA0\x80 surrogate", "\xC0\xAF overlong",
                             "\xF4\x90\x80\x80 too large", "\xF0\x9F\x98"})},
        // Several flushes of the write buffer, pieces cut at any place.
        JsonCase{"Large", with_texts(std::vector<std::string>(
                              4000,
                              "Der Auftragnehmer \xE2\x80\x9E"
                              "erbringt\xE2\x80\x9C die "
                              "Leistung\t gem\xC3\xA4\xC3\x9F \\ Anlage \"A\"."))}),
    [](const ::testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(JsonFile, UnwritableFolderGivesAClearError) {
    const fs::path target = fs::temp_directory_path() / "paraloom_no_such_folder" / "r.json";
    try {
        write_result_json({}, target);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message has to contain the full target path, so that a user can see which file could
        // not be written. The absent folder is not created on the way.
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace lumenta::cli

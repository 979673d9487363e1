// Stamping a written Word result: the proof lines and the coverage block of its appendix are
// replaced in the main part, which is streamed from the old entry to the new one. The result
// must be byte for byte what replacing the regions in the whole part gives, wherever the
// stream's pieces cut the part.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/compare.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/verify/stamp.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
namespace ox = lumenta::output_docx;
using lumenta::appendix::Check;

const std::chrono::system_clock::time_point WHEN{std::chrono::seconds(1700000000)};

lumenta::appendix::AppendixContent passed_content(const lumenta::engine::CompareResult& result) {
    lumenta::appendix::AppendixInput in;
    in.result = &result;
    in.file_old = "alt.txt";
    in.file_new = "neu.txt";
    in.time = WHEN;
    in.proof.verification.checks = {{Check::accept_all, std::nullopt},
                                    {Check::reject_all, std::nullopt}};
    in.proof.inputs = {{"alt.txt", std::string(64, 'a'), 1234, "TXT"},
                       {"neu.txt", std::string(64, 'b'), 1240, "TXT"}};
    in.proof.coverage = std::vector<lumenta::appendix::CoverageItem>{};
    return lumenta::appendix::build_appendix(in);
}

// The regions found in the whole text, as the stamp finds them in its stream.
std::optional<std::pair<std::size_t, std::size_t>> whole_text_region(const std::string& xml,
                                                                     std::string_view name,
                                                                     long long id) {
    const std::size_t mark = xml.find("w:name=\"" + std::string(name) + "\"");
    if (mark == std::string::npos) {
        return std::nullopt;
    }
    std::size_t begin = std::string::npos;
    for (std::size_t at = xml.rfind("<w:p", mark); at != std::string::npos && at > 0;
         at = xml.rfind("<w:p", at - 1)) {
        if (xml[at + 4] == '>' || xml[at + 4] == ' ') {
            begin = at;
            break;
        }
    }
    const std::size_t end_mark =
        xml.find("<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"", mark);
    if (begin == std::string::npos || end_mark == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t close = xml.find("</w:p>", end_mark);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{begin, close + 6};
}

// The stamped main part as replacing the regions in the whole part gives it; nothing where
// the stamp must refuse.
std::optional<std::string> whole_text_stamp(std::string xml,
                                            const lumenta::appendix::AppendixContent& content) {
    const auto fresh = ox::proof_regions_xml(content);
    const auto p = whole_text_region(xml, ox::PROOF_BOOKMARK, ox::PROOF_BOOKMARK_ID);
    const auto c = whole_text_region(xml, ox::COVERAGE_BOOKMARK, ox::COVERAGE_BOOKMARK_ID);
    if (!p || !c || p->second > c->first) {
        return std::nullopt;
    }
    xml.replace(c->first, c->second - c->first, fresh.coverage);
    xml.replace(p->first, p->second - p->first, fresh.proof);
    return xml;
}

struct Redline {
    lumenta::platform::TempDir dir = verify_test::temp_dir();
    lumenta::engine::CompareResult result;
    fs::path docx;
};

// A written redline of `paragraphs` paragraphs a side with a change in every tenth.
Redline written(std::size_t paragraphs) {
    std::vector<std::string> old_p, new_p;
    for (std::size_t i = 0; i < paragraphs; ++i) {
        old_p.push_back("Absatz " + std::to_string(i) + " der Vereinbarung über die Miete.");
        new_p.push_back(i % 10 == 3 ? "Absatz " + std::to_string(i) + " der neuen Vereinbarung."
                                    : old_p.back());
    }
    Redline r;
    r.result = lumenta::engine::compare(old_p, new_p, {});
    r.docx = ox::build_trackchanges_docx(r.result, r.dir.path() / "r.docx", "alt.txt", "neu.txt",
                                         "", "de", true, std::nullopt, WHEN);
    return r;
}

// Stamps a copy of `docx` whose main part is `xml`, and the same copy the whole-text way;
// both must agree, in the outcome and in every byte of the file.
void expect_stamp_as_whole_text(const Redline& r, const std::string& xml, const std::string& tag) {
    const auto content = passed_content(r.result);
    const fs::path streamed = r.dir.path() / "streamed.docx";
    const fs::path whole = r.dir.path() / "whole.docx";
    for (const fs::path& copy : {streamed, whole}) {
        fs::copy_file(r.docx, copy, fs::copy_options::overwrite_existing);
        lumenta::package::replace_zip_entry(copy, {"word/document.xml", xml, WHEN});
    }
    const std::string before = verify_test::file_bytes(streamed);
    const bool stamped = lumenta::verify::stamp_docx(streamed, content, WHEN);
    const std::optional<std::string> want = whole_text_stamp(xml, content);
    ASSERT_EQ(stamped, want.has_value()) << tag;
    if (!want) {
        EXPECT_EQ(verify_test::file_bytes(streamed), before) << tag;
        return;
    }
    lumenta::package::replace_zip_entry(whole, {"word/document.xml", *want, WHEN});
    EXPECT_EQ(verify_test::read_entry(streamed, "word/document.xml"), *want) << tag;
    EXPECT_EQ(verify_test::file_bytes(streamed), verify_test::file_bytes(whole)) << tag;
}

TEST(Stamp, ReplacesBothRegionsAsInTheWholePart) {
    const Redline r = written(40);
    const std::string xml = verify_test::read_entry(r.docx, "word/document.xml");
    expect_stamp_as_whole_text(r, xml, "as written");
    // Stamping again replaces the stamped regions.
    const auto content = passed_content(r.result);
    ASSERT_TRUE(lumenta::verify::stamp_docx(r.docx, content, WHEN));
    const std::string once = verify_test::read_entry(r.docx, "word/document.xml");
    EXPECT_EQ(once, *whole_text_stamp(xml, content));
    ASSERT_TRUE(lumenta::verify::stamp_docx(r.docx, content, WHEN));
    EXPECT_EQ(verify_test::read_entry(r.docx, "word/document.xml"), once);
}

// The stream reads the part in pieces of 64 KiB: padding before the appendix moves every
// pattern the stamp looks for across a piece's border in turn.
TEST(Stamp, PiecesCutAnywhereGiveTheSameFile) {
    constexpr std::size_t PIECE = 1u << 16;
    const Redline r = written(40);
    const std::string xml = verify_test::read_entry(r.docx, "word/document.xml");
    const std::size_t body = xml.find("<w:body>") + 8;
    const std::size_t proof = xml.find("w:name=\"" + std::string(ox::PROOF_BOOKMARK) + "\"");
    // The region's paragraph start, the name, the bookmark end and the closing tag of the
    // proof region, then of the coverage region, each cut at every byte.
    const auto p = whole_text_region(xml, ox::PROOF_BOOKMARK, ox::PROOF_BOOKMARK_ID);
    const auto c = whole_text_region(xml, ox::COVERAGE_BOOKMARK, ox::COVERAGE_BOOKMARK_ID);
    ASSERT_TRUE(p && c);
    const std::size_t proof_end = xml.find("<w:bookmarkEnd w:id=", proof);
    for (const std::size_t at :
         {p->first, proof, proof_end, p->second - 6, c->first, c->second - 6}) {
        for (std::size_t cut = 0; cut <= 30; cut += 3) {
            // A comment of `length` bytes puts a piece border `cut` bytes into the pattern.
            constexpr std::size_t COMMENT = 7;  // "<!--" and "-->"
            std::size_t length = PIECE - (at + cut) % PIECE;
            length += length < COMMENT ? PIECE : 0;
            std::string padded = xml;
            padded.insert(body, "<!--" + std::string(length - COMMENT, 'x') + "-->");
            expect_stamp_as_whole_text(r, padded,
                                       "at " + std::to_string(at) + " cut " + std::to_string(cut));
        }
    }
}

TEST(Stamp, PartsWithoutBothRegionsInOrderAreLeftAsTheyAre) {
    const Redline r = written(5);
    const std::string xml = verify_test::read_entry(r.docx, "word/document.xml");
    const auto rename = [&](std::string text, std::string_view name) {
        const std::string mention = "w:name=\"" + std::string(name) + "\"";
        text.replace(text.find(mention), mention.size(), "w:name=\"_Other\"");
        return text;
    };
    const auto p = whole_text_region(xml, ox::PROOF_BOOKMARK, ox::PROOF_BOOKMARK_ID);
    const auto c = whole_text_region(xml, ox::COVERAGE_BOOKMARK, ox::COVERAGE_BOOKMARK_ID);
    ASSERT_TRUE(p && c);
    // The coverage region moved before the proof region.
    std::string swapped = xml;
    const std::string coverage = xml.substr(c->first, c->second - c->first);
    swapped.erase(c->first, coverage.size());
    swapped.insert(p->first, coverage);
    const std::string end_tag = "<w:bookmarkEnd w:id=\"" + std::to_string(ox::PROOF_BOOKMARK_ID);
    std::string no_end = xml;
    no_end.replace(no_end.find(end_tag), end_tag.size(), "<w:bookmarkEnd w:id=\"1");
    for (const auto& [tag, part] :
         {std::pair{"no proof region", rename(xml, ox::PROOF_BOOKMARK)},
          std::pair{"no coverage region", rename(xml, ox::COVERAGE_BOOKMARK)},
          std::pair{"coverage first", swapped}, std::pair{"proof region never ends", no_end}}) {
        expect_stamp_as_whole_text(r, part, tag);
    }
}

TEST(Stamp, PackagesWithoutAMainPartOrNoPackageAtAll) {
    const auto dir = verify_test::temp_dir();
    const fs::path other = dir.path() / "other.docx";
    lumenta::package::write_zip(other, {{"word/styles.xml", "<w:styles/>"}});
    const std::string before = verify_test::file_bytes(other);
    lumenta::engine::CompareResult result;
    EXPECT_FALSE(lumenta::verify::stamp_docx(other, passed_content(result), WHEN));
    EXPECT_EQ(verify_test::file_bytes(other), before);
    const fs::path text = verify_test::write_text(dir.path() / "x.docx", {"kein ZIP"});
    const std::string text_before = verify_test::file_bytes(text);
    EXPECT_THROW(lumenta::verify::stamp_docx(text, passed_content(result), WHEN),
                 std::runtime_error);
    EXPECT_EQ(verify_test::file_bytes(text), text_before);
}

// The stamp's road into the package: an entry streamed with more or fewer bytes than it
// declared, or whose reading fails, fails the write and leaves the file as it was.
TEST(Stamp, StreamedEntriesThatBreakTheirWordLeaveTheFile) {
    const auto dir = verify_test::temp_dir();
    const fs::path zip = dir.path() / "a.zip";
    lumenta::package::write_zip(zip, {{"word/document.xml", "<w:document/>"}, {"b.xml", "<b/>"}});
    const std::string before = verify_test::file_bytes(zip);
    const auto giving = [](std::string bytes) {
        auto at = std::make_shared<std::size_t>(0);
        return [bytes, at](char* out, std::size_t len) {
            const std::size_t n = std::min(len, bytes.size() - *at);
            std::copy_n(bytes.data() + *at, n, out);
            *at += n;
            return n;
        };
    };
    struct Case {
        const char* name;
        std::uint64_t size;
        std::function<std::size_t(char*, std::size_t)> read;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"fewer bytes", 20, giving("<w:document/>"), "13 Bytes statt 20"},
        {"more bytes", 5, giving("<w:document/>"), "Bytes statt 5"},
        {"failing reading", 13,
         [](char*, std::size_t) -> std::size_t {
             throw lumenta::package::PackageError("Teil kaputt");
         },
         "Teil kaputt"},
    };
    for (const Case& c : cases) {
        try {
            lumenta::package::replace_zip_entry(zip, {"word/document.xml", c.size, c.read, WHEN});
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const lumenta::package::PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
        EXPECT_EQ(verify_test::file_bytes(zip), before) << c.name;
    }
}

}  // namespace

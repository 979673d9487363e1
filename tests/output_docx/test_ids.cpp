// Revision ids across documents of one process, and documents built on two threads at once.
// The first test must see a fresh process: it is this executable's first test.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/trackchanges.h"
#include "support_docx.h"
#include "support_results.h"

namespace {

namespace fs = std::filesystem;
namespace ox = lumenta::output_docx;

// The first capturing group of the pattern must be the digits of the id; other groups have to be
// non-capturing. The ids come back in document order, duplicates included.
std::vector<long long> ids(const std::string& xml, const std::string& pattern) {
    std::vector<long long> out;
    const std::regex re(pattern);
    for (std::sregex_iterator it(xml.begin(), xml.end(), re), end; it != end; ++it) {
        out.push_back(std::stoll((*it)[1]));
    }
    return out;
}

std::vector<long long> body_ids(const std::string& xml) {
    // Range ends are not listed, since they repeat the id of their start and would count twice.
    // Formatting records are left out too, as their ids come from another counter.
    return ids(
        xml,
        R"re(<w:(?:ins|del|moveFrom|moveTo|moveFromRangeStart|moveToRangeStart) w:id="(\d+)")re");
}

std::vector<long long> record_ids(const std::string& xml) {
    return ids(xml, R"re(<w:rPrChange w:id="(\d+)")re");
}

std::vector<long long> run_of(long long first, std::size_t n) {
    std::vector<long long> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(first + static_cast<long long>(i));
    }
    return out;
}

TEST(RevisionIds, BodyIdsRestartPerDocumentWhileRecordIdsContinue) {
    // The counter is shared by the whole process and starts at 7000, so the first record gets
    // 7001. A document built earlier in this process would shift the numbers expected below.
    ASSERT_EQ(ox::detail::RPR_CHANGE_COUNTER.load(), 7000) << "run this test in a fresh process";
    docx_test::TempDir dir;
    const auto result = docx_test::sample_result();
    ox::build_trackchanges_docx(result, dir.path() / "1.docx", "a", "b", "A");
    ox::build_trackchanges_docx(result, dir.path() / "2.docx", "a", "b", "B");
    const std::string first = docx_test::read_entry(dir.path() / "1.docx", "word/document.xml");
    const std::string second = docx_test::read_entry(dir.path() / "2.docx", "word/document.xml");

    // 12 body ids: revisions, move ranges and paragraph marks, in document order except that
    // a paragraph's mark (written first) is drawn after its segments.
    auto sorted = body_ids(first);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, run_of(101, 12));
    // The second document starts again at 101, while its 8 records go on from 7009 to 7016.
    EXPECT_EQ(body_ids(first), body_ids(second));
    EXPECT_EQ(record_ids(first), run_of(7001, 8));
    EXPECT_EQ(record_ids(second), run_of(7009, 8));
}

TEST(RevisionIds, DocumentsOnTwoThreadsKeepTheirOwnAuthorsAndUniqueRecordIds) {
    docx_test::TempDir dir;
    const auto result = docx_test::sample_result();
    // The threads share the result, which they only read, and write to different files because the
    // author is part of the name. The captured references stay valid since both threads are joined
    // before the test ends.
    auto build = [&](const std::string& author) {
        for (int i = 0; i < 5; ++i) {
            ox::build_trackchanges_docx(result, dir.path() / (author + std::to_string(i) + ".docx"),
                                        "a", "b", author);
        }
    };
    std::thread one(build, "One");
    std::thread two(build, "Two");
    one.join();
    two.join();
    std::set<long long> all;
    for (const std::string author : {"One", "Two"}) {
        for (int i = 0; i < 5; ++i) {
            const std::string xml = docx_test::read_entry(
                dir.path() / (author + std::to_string(i) + ".docx"), "word/document.xml");
            // This pattern also demands the author right after the id. Finding 8 here and 8
            // without the author means that no record carries the other thread's name.
            const auto own =
                ids(xml, R"re(<w:rPrChange w:id="(\d+)" w:author=")re" + author + "\"");
            EXPECT_EQ(own.size(), 8u) << author << i;
            EXPECT_EQ(record_ids(xml).size(), 8u) << author << i;
            all.insert(own.begin(), own.end());
        }
    }
    // Two authors with 5 documents of 8 records each make 80. The set drops duplicates, so one id
    // given out twice would leave 79.
    EXPECT_EQ(all.size(), 80u);
}

}  // namespace

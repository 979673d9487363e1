/*
 * Checks that content given to a PendingFile shows up under its target only on commit, and that an
 * abandoned or failed write adds nothing to the folder. The fixture gives each test an empty
 * folder of its own. A test opens a PendingFile on a target there, writes, in most cases commits,
 * and then compares the names and bytes in the folder with what it expects. Both ways of treating
 * a taken name are covered: replacing it, and moving on to the next free number.
 */
#include "lumenta/util/pending_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lumenta/util/cleanup_registry.h"
#include "lumenta/util/file_name.h"

namespace fs = std::filesystem;
using lumenta::util::IfTaken;
using lumenta::util::PendingFile;
using lumenta::util::WriteError;

namespace {

// A file that cannot be opened reads as an empty string, so a missing result fails the comparison
// instead of throwing.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Names that start with a dot are included: directory_iterator skips only "." and "..". A
// temporary file left behind would therefore show up in the comparisons.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        out.insert(e.path().filename().string());
    }
    return out;
}

class PendingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test programs running at the same time apart.
        // Clearing the folder first covers an earlier process that had the same id and ended
        // without TearDown.
        dir_ = fs::temp_directory_path() /
               ("paraloom_pending_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PendingFileTest, CommitPutsTheContentUnderTheTargetOnlyWhenComplete) {
    write(dir_ / "r.json", "old");
    {
        // The inner block ends the file's life before the last checks, so they also see what the
        // destructor leaves.
        PendingFile file(dir_ / "r.json", IfTaken::replace);
        // Hidden, short and beside the target, whatever the target's name.
        EXPECT_EQ(file.temp_path().parent_path(), dir_);
        EXPECT_EQ(file.temp_path().filename().string().size(), 31u);
        EXPECT_EQ(file.temp_path().filename().string().front(), '.');
        file.write("new");
        EXPECT_EQ(read(dir_ / "r.json"), "old");
        EXPECT_EQ(file.commit(), dir_ / "r.json");
    }
    EXPECT_EQ(read(dir_ / "r.json"), "new");
    EXPECT_EQ(names(dir_), (std::set<std::string>{"r.json"}));
}

TEST_F(PendingFileTest, AnUncommittedFileLeavesNothingBehind) {
    // The count is compared with its value at the start, so entries already registered do not
    // matter.
    const std::size_t before = lumenta::util::detail::leftover_count();
    {
        PendingFile file(dir_ / "r.pdf", IfTaken::next_number);
        file.write(std::string(1 << 20, 'x'));
        EXPECT_EQ(lumenta::util::detail::leftover_count(), before + 1);
    }
    EXPECT_EQ(lumenta::util::detail::leftover_count(), before);
    EXPECT_TRUE(names(dir_).empty());
}

TEST_F(PendingFileTest, NextNumberKeepsWhatIsThereAndTakesTheFirstFreeName) {
    write(dir_ / "x.docx", "first");
    // A folder and a dangling link hold a name as much as a file does. fs::exists follows links
    // and would report "x (3).docx" as free; with three names taken, the result must be number 4.
    fs::create_directory(dir_ / "x (2).docx");
    fs::create_symlink(dir_ / "nowhere", dir_ / "x (3).docx");
    PendingFile file(dir_ / "x.docx", IfTaken::next_number);
    file.write("fourth");
    EXPECT_EQ(file.commit(), dir_ / "x (4).docx");
    EXPECT_EQ(read(dir_ / "x.docx"), "first");
    EXPECT_EQ(read(dir_ / "x (4).docx"), "fourth");
}

// Eight writers that asked for the same name at once: eight files, none replaced.
TEST_F(PendingFileTest, WritersAtTheSameTimeNeverShareAName) {
    constexpr int N = 8;
    // Sized before the threads start: each thread assigns only its own element, so no lock is
    // needed and nothing is reallocated.
    std::vector<fs::path> written(N);
    std::vector<std::thread> threads;
    for (int i = 0; i < N; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            PendingFile file(dir_ / "r.docx", IfTaken::next_number);
            file.write("writer " + std::to_string(i));
            written[i] = file.commit();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<fs::path> distinct(written.begin(), written.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        EXPECT_EQ(read(written[i]), "writer " + std::to_string(i));
    }
    // As many names as writers also means that no temporary file is left.
    EXPECT_EQ(names(dir_).size(), static_cast<std::size_t>(N));
}

TEST_F(PendingFileTest, ATargetNameTooLongIsCutAtACharacter) {
    std::string stem;
    for (int k = 0; k < 140; ++k)
        stem += "\u00E4";  // 280 bytes
    PendingFile first(dir_ / (stem + ".docx"), IfTaken::next_number);
    const fs::path a = first.commit();
    // The first commit now holds the cut name, so this one needs " (2)" as well, and the name with
    // the number must still fit the limit.
    PendingFile second(dir_ / (stem + ".docx"), IfTaken::next_number);
    const fs::path b = second.commit();
    for (const auto& p : {a, b}) {
        EXPECT_LE(p.filename().string().size(), lumenta::util::MAX_FILE_NAME_BYTES) << p;
        EXPECT_TRUE(fs::exists(p)) << p;
    }
    // The last 9 bytes are 4 for " (2)" and 5 for ".docx": the cut takes from the stem, not from
    // the number or extension.
    EXPECT_EQ(b.filename().string().substr(b.filename().string().size() - 9), " (2).docx");
}

// Every failure names the target and its real cause (never "Success").
TEST_F(PendingFileTest, FailuresNameTheTargetAndTheCause) {
    struct Case {
        const char* what;
        fs::path target;
        IfTaken if_taken;
        const char* cause;
    };
    // The child keeps full.json from being an empty folder; a file cannot be renamed over a
    // folder.
    fs::create_directories(dir_ / "full.json" / "child");
    const Case cases[] = {
        {"missing folder", dir_ / "missing" / "r.json", IfTaken::replace,
         "No such file or directory"},
        {"folder in the way", dir_ / "full.json", IfTaken::replace, "Is a directory"},
        {"name too long", dir_ / std::string(300, 'n'), IfTaken::replace, "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Construction, write and commit are all inside the try, so a case may fail at whichever
        // step meets the problem first.
        try {
            PendingFile file(c.target, c.if_taken);
            file.write("x");
            file.commit();
            ADD_FAILURE() << "no exception";
        } catch (const WriteError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what, "Datei kann nicht geschrieben werden: " + c.target.string() + " (" +
                                c.cause + ")");
        }
    }
    EXPECT_EQ(names(dir_), (std::set<std::string>{"full.json"}));
}

}  // namespace

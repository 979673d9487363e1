// The program itself (build/bin/paraloom) run as separate processes: several runs at once on
// one folder, and runs ended by a signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"
#include "support/require_tool.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The build passes the folder of the binary as a macro, so the tests do not depend on the current
// directory.
const fs::path PROGRAM = fs::path(PARALOOM_BIN_DIR) / "paraloom";

// A file that cannot be opened gives an empty string and no exception, so asking for a log that
// does not exist yet is harmless.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of the program with standard output and error in files and TMPDIR set.
class ProgramRun {
  public:
    // Forks and returns in the parent at once, without waiting for the program. The log paths are
    // set before the fork, so parent and child agree on them.
    ProgramRun(const std::vector<std::string>& args, const fs::path& log_stem,
               const fs::path& tmpdir)
        : out_(log_stem.string() + ".out"), err_(log_stem.string() + ".err") {
        pid_ = ::fork();
        // Everything in this branch happens in the child only, so the changed TMPDIR does not
        // reach the test. execv returns only when it fails; _exit then ends the child with 127, as
        // a shell does, before the copy of the test program can carry on with the tests.
        if (pid_ == 0) {
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            std::vector<std::string> argv{PROGRAM.string()};
            argv.insert(argv.end(), args.begin(), args.end());
            // execv wants a list of char pointers ended by a null pointer. The pointers lead into
            // the strings of argv, which therefore must not change from here on.
            std::vector<char*> ptrs;
            for (auto& a : argv)
                ptrs.push_back(a.data());
            ptrs.push_back(nullptr);
            ::execv(PROGRAM.c_str(), ptrs.data());
            ::_exit(127);
        }
    }
    pid_t pid() const { return pid_; }
    // Exit status (128 + n for signal n, as a shell shows it).
    int wait() {
        // Blocks until the child has ended and collects it. Call it once for each run, because
        // after that the system no longer holds a status for this process.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // A run ended by SIGTERM, signal 15, gives 143, the same number as an exit status of 143
        // would.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Asks without blocking and, through WNOWAIT, without collecting the child, so a later wait()
    // still gets its status. When nothing has ended, waitid succeeds and leaves si_pid at 0.
    bool running() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Reads the log file anew on each call. The text is complete only after wait(); before that it
    // is whatever the program has flushed so far.
    std::string out() const { return read(out_); }
    std::string err() const { return read(err_); }

  private:
    fs::path out_, err_;
    pid_t pid_ = -1;
};

// Collects the paths of the results a run reported, in their order, and skips all other lines. A
// known remark after the path is cut off: "Erstellt: /x/r.docx (nativer Word-Modus,
// Originalformatierung erhalten)" gives /x/r.docx.
std::vector<fs::path> announced(const std::string& out) {
    std::vector<fs::path> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Erstellt: ", 0) == 0) {
            std::string path = line.substr(10);
            for (const std::string remark : {" (nativer Word-Modus, Originalformatierung erhalten)",
                                             " (originalgetreue Redline-PDF)"}) {
                // Only a remark at the very end is removed. The size test comes first because the
                // subtraction would wrap around for a path shorter than the remark.
                if (path.size() > remark.size() &&
                    path.compare(path.size() - remark.size(), remark.size(), remark) == 0) {
                    path.resize(path.size() - remark.size());
                }
            }
            paths.emplace_back(path);
        }
    }
    return paths;
}

// A small but complete DOCX with one paragraph a line of `text`.
void write_docx(const fs::path& path, const std::vector<std::string>& paragraphs) {
    // The texts go into the XML unescaped, so they must not contain characters such as < or &.
    std::string body;
    for (const auto& p : paragraphs) {
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + p + "</w:t></w:r></w:p>";
    }
    // These are the three parts a reader needs to find the text: the content types, the
    // relationship that leads to the main document, and the document itself.
    lumenta::package::write_zip(
        path,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
              body + "<w:sectPr/></w:body></w:document>"}});
}

// A ZIP file has its directory at the end, so a file cut short cannot be opened, and the exception
// becomes false. Finding the closing tag shows that the main part is whole too.
bool complete_docx(const fs::path& path) {
    try {
        const lumenta::package::ZipReader zip(path);
        return zip.read("word/document.xml").find("</w:document>") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

// The header must stand at the very start and the end marker within the last 16 bytes. For a
// shorter file the position wraps to a huge value, find gives npos and the answer is false.
bool complete_pdf(const fs::path& path) {
    const std::string bytes = read(path);
    return bytes.rfind("%PDF-", 0) == 0 &&
           bytes.find("%%EOF", bytes.size() - 16) != std::string::npos;
}

// Folders and processes that mention `marker` in their command line.
std::vector<pid_t> processes_mentioning(const std::string& marker) {
    std::vector<pid_t> found;
    // In /proc the folders named with digits alone are the processes; the other entries are
    // skipped.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process may end between the listing and the read: it then mentions nothing.
        std::string cmdline;
        try {
            // The arguments in this file are separated by zero bytes, so a marker is found only if
            // it lies within a single argument.
            cmdline = read(entry.path() / "cmdline");
        } catch (const std::exception&) {
            continue;
        }
        if (cmdline.find(marker) != std::string::npos) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// Polls every 5 milliseconds until the condition holds or the time is up. The condition is tested
// before the clock, so one that already holds succeeds whatever the limit. The steady clock keeps
// the limit right when the system time is changed.
template <class Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Each test gets a folder with two parts prepared: "tmp", which the runs receive as TMPDIR and
// which can be checked for leftovers, and "logs" for their output. Logs are kept apart so that
// they do not count as something the program left behind.
class Processes : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("paraloom_proc_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "logs");
        // A failed ASSERT in SetUp keeps the test body from running, so a program that was not
        // built is reported here and not as a puzzling status 127.
        ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `n` copies of the program at once, each with `args`; the runs, finished.
    std::vector<ProgramRun> run_at_once(int n, const std::vector<std::string>& args) {
        // All runs are started before the first wait; waiting inside the first loop would run them
        // one after another and never let them compete for a name. Each run has its own log files
        // but shares the temporary folder with the others.
        std::vector<ProgramRun> runs;
        for (int i = 0; i < n; ++i) {
            runs.emplace_back(args, dir_ / "logs" / std::to_string(i), dir_ / "tmp");
        }
        for (auto& r : runs) {
            EXPECT_EQ(r.wait(), 0) << r.err();
        }
        return runs;
    }

    std::set<std::string> files_in(const fs::path& folder, std::string_view ext) const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().extension() == ext) {
                out.insert(e.path().filename().string());
            }
        }
        return out;
    }

    fs::path dir_;
};

// Eight runs on the same pair and folder at once: eight announced results, eight files, each
// whole; none replaced another.
TEST_F(Processes, EightRunsAtOnceGiveEightDistinctCompleteResults) {
    write_docx(dir_ / "a.docx", {"Der Vertrag beginnt am 1.1.2020.", "Zahlung binnen 14 Tagen."});
    write_docx(dir_ / "b.docx", {"Der Vertrag beginnt am 1.1.2021.", "Zahlung binnen 30 Tagen."});
    std::ofstream(dir_ / "a.txt") << "Eins zwei drei.\nVier fuenf.\n";
    std::ofstream(dir_ / "b.txt") << "Eins zwei vier.\nVier fuenf sechs.\n";
    // One output format to try: its arguments, the extension of its results and the function that
    // judges whether such a file is whole.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* ext;
        bool (*complete)(const fs::path&);
    };
    const Case cases[] = {
        {"Word",
         {(dir_ / "a.docx").string(), (dir_ / "b.docx").string(), "-o", (dir_ / "docx").string()},
         ".docx",
         complete_docx},
        {"PDF",
         {(dir_ / "a.txt").string(), (dir_ / "b.txt").string(), "--pdf", "-o",
          (dir_ / "pdf").string()},
         ".pdf",
         complete_pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto runs = run_at_once(8, c.args);
        std::set<fs::path> paths;
        for (const auto& r : runs) {
            const auto mine = announced(r.out());
            ASSERT_EQ(mine.size(), 1u) << r.out();
            paths.insert(mine.front());
            EXPECT_TRUE(c.complete(mine.front())) << mine.front();
        }
        // Eight distinct paths show that no name was announced twice, and eight files on disk that
        // each announced name still has its own file. The loop after that catches any other file,
        // such as a temporary one, in the output folder.
        EXPECT_EQ(paths.size(), 8u);
        const fs::path folder = paths.begin()->parent_path();
        EXPECT_EQ(files_in(folder, c.ext).size(), 8u);
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_EQ(e.path().extension(), c.ext) << "left behind: " << e.path();
        }
    }
}

// SIGTERM while the PDF of a large pair is being written: the half-written file goes, the
// status says SIGTERM, nothing is announced.
TEST_F(Processes, SigtermDuringAPdfWriteLeavesNoTemporaryFile) {
    std::ofstream a(dir_ / "big_a.txt"), b(dir_ / "big_b.txt");
    // The size gives the run enough work for its temporary file to be seen. Every 40th line
    // differs, from 0 to 4960, which makes 125 changed paragraphs.
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "Absatz " + std::to_string(i) +
                                 ": Der Kaeufer zahlt den Preis binnen vierzehn Tagen nach "
                                 "Uebergabe der Sache an die im Vertrag genannte Anschrift.\n";
        a << line;
        b << (i % 40 == 0 ? "Neu: " + line : line);
    }
    // Both files are closed before the program starts, since text still in the stream buffers
    // would be missing from what it reads.
    a.close();
    b.close();
    const fs::path out = dir_ / "out";
    ProgramRun run(
        {(dir_ / "big_a.txt").string(), (dir_ / "big_b.txt").string(), "--pdf", "-o", out.string()},
        dir_ / "logs" / "pdf", dir_ / "tmp");
    // Uses the forms that report through an error code: the output folder may not exist yet, and
    // that should mean "no" and not end the test with an exception.
    auto part_exists = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".part") {
                return true;
            }
        }
        return false;
    };
    // Also stops when the run has ended, so an early failure does not cost the full 60 seconds.
    // The next check tells the two outcomes apart: the signal only means something while the run
    // is alive.
    ASSERT_TRUE(wait_until([&] { return part_exists() || !run.running(); }, 60s));
    ASSERT_TRUE(run.running()) << "the run ended before its PDF was being written: " << run.out();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 128 + SIGTERM) << run.err();
    EXPECT_TRUE(fs::is_empty(out)) << "left in the output folder";
    // The temporary folder has to be empty too, not just the output folder.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    EXPECT_EQ(run.out().find("Erstellt"), std::string::npos);
}

// SIGTERM while LibreOffice converts a DOC: LibreOffice ends too, and its folders go.
TEST_F(Processes, SigtermDuringADocConversionEndsLibreOfficeAndRemovesItsFolders) {
    PARALOOM_REQUIRE_TOOL("soffice");
    // Plain text under a .doc name is enough here: the conversion has to begin, not to succeed.
    std::ofstream(dir_ / "alt.doc") << "Der Vertrag beginnt am 1.1.2020.\n";
    std::ofstream(dir_ / "neu.txt") << "Der Vertrag beginnt am 1.1.2021.\n";
    ProgramRun run(
        {(dir_ / "alt.doc").string(), (dir_ / "neu.txt").string(), "-o", (dir_ / "out").string()},
        dir_ / "logs" / "doc", dir_ / "tmp");
    // The start of a path inside this test's own temporary folder. The program's own arguments do
    // not contain it, so a match points to a process started with a path in there, and other
    // LibreOffice processes on the machine are not counted.
    const std::string marker = (dir_ / "tmp" / "lumenta_profile_").string();
    ASSERT_TRUE(
        wait_until([&] { return !processes_mentioning(marker).empty() || !run.running(); }, 60s));
    ASSERT_TRUE(run.running()) << "the run ended before converting: " << run.out() << run.err();
    std::this_thread::sleep_for(300ms);  // LibreOffice at work in its folders
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(), 128 + SIGTERM) << run.err();
    // Allows up to five seconds, because the processes may vanish from the list slightly later
    // than the run itself.
    EXPECT_TRUE(wait_until([&] { return processes_mentioning(marker).empty(); }, 5s))
        << "LibreOffice is still running";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) {
        left.push_back(e.path().filename().string());
    }
    // left.front() is evaluated only when the check fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

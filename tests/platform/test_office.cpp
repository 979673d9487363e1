/*
 * Checks how an office program is found, how it is run to convert a document, and how a DOC file
 * becomes a private DOCX working copy. Most tests put a shell script named soffice into a
 * temporary folder and point the search at that folder, so no office program is needed. The script
 * appends its arguments to calls.log beside itself, and the tests read that log to see which calls
 * were made and in what order. A conversion first probes the program with "--version" and then
 * starts it again for the real work, so one conversion normally leaves two entries. The last test
 * runs the real LibreOffice instead.
 */
#include "lumenta/platform/office.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "lumenta/platform/doc_conversion.h"
#include "lumenta/platform/temp_dir.h"
#include "support/require_tool.h"
#include "support_scripts.h"

namespace lumenta::platform {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;
using testing::write_script;

// A stand-in for LibreOffice: logs every call (one argument a line, "--" after each call)
// next to itself, answers "--version" with `on_version` and a conversion with `on_convert`,
// which may use $out, $ext and $base (input name without extension).
std::filesystem::path fake_soffice(const std::filesystem::path& dir, const std::string& on_version,
                                   const std::string& on_convert) {
    return write_script(dir, "soffice",
                        "log=\"${0%/*}/calls.log\"\n"
                        "printf '%s\\n' \"$@\" -- >> \"$log\"\n"
                        "if [ \"$1\" = --version ]; then " +
                            on_version +
                            "; fi\n"
                            "while [ $# -gt 0 ]; do\n"
                            "  case \"$1\" in\n"
                            "    --convert-to) ext=$2; shift ;;\n"
                            "    --outdir) out=$2; shift ;;\n"
                            "    *) in=$1 ;;\n"
                            "  esac\n"
                            "  shift\n"
                            "done\n"
                            "base=${in##*/}; base=${base%.*}\n" +
                            on_convert);
}

// The exit matters: without it the script would go on to `on_convert` after answering the probe.
const std::string VERSION_OK = "echo 'Fake Office 1.0'; exit 0";
// Also records where LibreOffice would write: home, caches, configuration, temporary files.
const std::string VERSION_OK_ENV =
    "printf '%s\\n' \"$HOME\" \"$XDG_CACHE_HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_DATA_HOME\" "
    "\"$TMPDIR\" >> \"${0%/*}/env.log\"; " +
    VERSION_OK;
// Writes the fixed text "converted", which the tests look for to tell a fresh result from a file
// that was there before.
const std::string CONVERT_OK = "printf converted > \"$out/$base.$ext\"; exit 0";

// Limits the path search to `dir`, so programs on the real PATH are not picked up. Five seconds is
// ample for a script that answers at once; tests of a hanging probe lower it.
OfficeSearch search_in(const std::filesystem::path& dir) {
    OfficeSearch s;
    s.search_path = dir.string();
    s.probe_timeout = 5s;
    return s;
}

// Splits at newlines. A final newline adds no empty item, but an empty line in the middle does:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // Without a closing newline `end` is npos, and the length is then so large that substr
        // simply takes the rest of the text.
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// The script and its logs live in `tools`, the documents in `work`, so a log never shows up among
// the results. `input` and `out` are built from `work` and must stay declared after it, because
// members are initialised in that order.
struct Fixture {
    TempDir tools = TempDir::create("lumenta_test_");
    TempDir work = TempDir::create("lumenta_test_");
    std::filesystem::path input = work.path() / "Vertrag.doc";
    std::filesystem::path out = work.path() / "out";
    Fixture() {
        write_file(input, "not really a document");
        std::filesystem::create_directory(out);
    }
    // Empty as long as the script has not been called, which is how tests prove that no program
    // was started.
    std::string log() const { return read_file(tools.path() / "calls.log"); }
};

TEST(FindSoffice, UsesACandidateThatAnswersVersionWhateverItsExitStatus) {
    struct Case {
        const char* on_version;
        bool found;
    };
    // Exit status 1 still counts as an answer. Only the script that sleeps past the 300 ms limit
    // is turned down.
    const Case cases[] = {{"echo 7.4; exit 0", true}, {"exit 1", true}, {"sleep 300", false}};
    for (const auto& c : cases) {
        Fixture f;
        const auto fake = fake_soffice(f.tools.path(), c.on_version, CONVERT_OK);
        OfficeSearch s = search_in(f.tools.path());
        s.probe_timeout = 300ms;
        const auto found = detail::find_soffice(s);
        EXPECT_EQ(found.has_value(), c.found) << c.on_version;
        if (c.found) {
            EXPECT_EQ(*found, fake);
        }
        // One probe for each search, also after a timeout: a hanging program is not tried a second
        // time.
        EXPECT_EQ(f.log(), "--version\n--\n") << c.on_version;
    }
}

TEST(FindSoffice, TriesThePathThenTheInstallFolders) {
    TempDir empty = TempDir::create("lumenta_test_");
    TempDir install = TempDir::create("lumenta_test_");
    OfficeSearch s = search_in(empty.path());
    EXPECT_EQ(detail::find_soffice(s), std::nullopt);

    const auto installed = fake_soffice(install.path(), VERSION_OK, CONVERT_OK);
    // The first candidate does not exist and must be passed over without ending the search.
    s.install_candidates = {empty.path() / "missing" / "soffice", installed};
    EXPECT_EQ(detail::find_soffice(s), installed);

    TempDir on_path = TempDir::create("lumenta_test_");
    // The installed candidate is still set and still works, so this result shows that the path
    // comes before the install folders.
    const auto libreoffice = write_script(on_path.path(), "libreoffice", VERSION_OK);
    s.search_path = on_path.path().string();
    EXPECT_EQ(detail::find_soffice(s), libreoffice);
    // Both names now exist in the same folder, and soffice wins over libreoffice.
    const auto soffice = fake_soffice(on_path.path(), VERSION_OK, CONVERT_OK);
    EXPECT_EQ(detail::find_soffice(s), soffice);
}

TEST(ConvertViaSoffice, RunsHeadlessWithItsOwnProfileAndNamesTheOutputAfterTheInput) {
    Fixture f;
    fake_soffice(f.tools.path(), VERSION_OK, CONVERT_OK);
    const auto first =
        detail::convert_via_soffice(f.input, "docx", f.out, 10s, search_in(f.tools.path()));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, f.out / "Vertrag.docx");
    EXPECT_EQ(read_file(*first), "converted");
    const auto second =
        detail::convert_via_soffice(f.input, "pdf", f.out, 10s, search_in(f.tools.path()));
    EXPECT_EQ(second, f.out / "Vertrag.pdf");

    const auto log = lines(f.log());
    // Each conversion probes once and converts once.
    ASSERT_EQ(log.size(), 2 * (2 + 8)) << f.log();
    std::vector<std::string> profiles;
    for (std::size_t call = 0; call < 2; ++call) {
        // A probe logs 2 lines ("--version" and the closing "--") and a conversion logs 8, so each
        // round takes 10. `at` is the first argument of the conversion: 2 in the first round, 12
        // in the second, with the probe at 0 and 10.
        const std::size_t at = call * 10 + 2;
        EXPECT_EQ(log[at - 2], "--version");
        const std::string profile = log[at];
        ASSERT_EQ(profile.rfind("-env:UserInstallation=file:///", 0), 0u) << profile;
        profiles.push_back(profile);
        // The seven lines after the profile argument, up to and including the closing "--".
        // Comparing them as a whole also fixes the order of the arguments.
        const std::vector<std::string> rest(log.begin() + at + 1, log.begin() + at + 8);
        EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--convert-to",
                                                  call == 0 ? "docx" : "pdf", "--outdir",
                                                  f.out.string(), f.input.string(), "--"}));
        // The profile lived in a private temporary folder that is gone again.
        const std::string folder =
            profile.substr(std::string("-env:UserInstallation=file://").size());
        // The profile is a subfolder of the temporary folder, so it is the parent that must be
        // gone. The prefix cut off above has only two slashes; the third one begins the absolute
        // path.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path()))
            << folder;
    }
    // LibreOffice locks its profile, so a shared one would keep two conversions from running side
    // by side.
    EXPECT_NE(profiles[0], profiles[1]);
}

// LibreOffice writes into the home folder even for "--version"; every run gets a private one
// (the probe too), which is gone afterwards.
TEST(ConvertViaSoffice, KeepsLibreOfficeOutOfTheUsersHome) {
    Fixture f;
    // The probe and the conversion each append five lines to env.log in the same order: home,
    // cache, configuration, data, temporary files. That makes ten lines for one conversion.
    fake_soffice(f.tools.path(), VERSION_OK_ENV,
                 "printf '%s\\n' \"$HOME\" \"$XDG_CACHE_HOME\" \"$XDG_CONFIG_HOME\" "
                 "\"$XDG_DATA_HOME\" \"$TMPDIR\" >> \"${0%/*}/env.log\"; " +
                     CONVERT_OK);
    ASSERT_TRUE(
        detail::convert_via_soffice(f.input, "docx", f.out, 10s, search_in(f.tools.path())));
    const auto env = lines(read_file(f.tools.path() / "env.log"));
    ASSERT_EQ(env.size(), 10u) << read_file(f.tools.path() / "env.log");
    const std::string tmp = std::filesystem::temp_directory_path().string();
    for (std::size_t run = 0; run < 2; ++run) {
        // Each run's home is the first of its five lines, so index 0 belongs to the probe and
        // index 5 to the conversion.
        const std::filesystem::path home = env[run * 5];
        EXPECT_EQ(home.parent_path(), tmp);
        EXPECT_EQ(home.filename().string().rfind("lumenta_", 0), 0u) << home;
        EXPECT_FALSE(std::filesystem::exists(home)) << home;
        // The other four folders must lie directly inside that home, so that removing the home
        // removes them too.
        for (std::size_t k = 1; k < 5; ++k) {
            EXPECT_EQ(std::filesystem::path(env[run * 5 + k]).parent_path(), home)
                << env[run * 5 + k];
        }
    }
    EXPECT_NE(env[0], env[5]) << "the probe and the conversion share a home";
}

TEST(ConvertViaSoffice, CountsEveryKindOfFailureAsNoResult) {
    struct Case {
        const char* name;
        std::string on_convert;
    };
    // Neither the exit status nor the presence of a file is enough alone. A result needs exit
    // status 0, a file under the expected name, and content in it.
    const Case cases[] = {
        {"non-zero exit with a file", "printf x > \"$out/$base.$ext\"; exit 1"},
        {"exit 0 without a file", "echo 'Error: source file could not be loaded'; exit 0"},
        {"empty file", ": > \"$out/$base.$ext\"; exit 0"},
        {"file under another name", "printf x > \"$out/other.$ext\"; exit 0"},
        {"killed", "kill -KILL $$"},
        {"runs past the limit", "printf x > \"$out/$base.$ext\"; sleep 300"},
    };
    for (const auto& c : cases) {
        Fixture f;
        fake_soffice(f.tools.path(), VERSION_OK, c.on_convert);
        // The 500 ms apply to the conversion; the probe keeps its own limit of 5 s from search_in.
        const auto r =
            detail::convert_via_soffice(f.input, "docx", f.out, 500ms, search_in(f.tools.path()));
        EXPECT_EQ(r, std::nullopt) << c.name;
        // Some of the scripts write Vertrag.docx before they fail or hang, and even then nothing
        // may be left under the result's name.
        EXPECT_FALSE(std::filesystem::exists(f.out / "Vertrag.docx")) << c.name;
    }
}

TEST(ConvertViaSoffice, RefusesTargetsThatAreNotPlainExtensions) {
    Fixture f;
    fake_soffice(f.tools.path(), VERSION_OK, CONVERT_OK);
    // An empty target, a filter name after a colon, a path, upper case and a space. The target
    // becomes part of the output name, so only a bare lower-case extension is accepted.
    for (const char* target : {"", "pdf:writer_pdf_Export", "../docx", "DOCX", "docx x"}) {
        EXPECT_EQ(
            detail::convert_via_soffice(f.input, target, f.out, 10s, search_in(f.tools.path())),
            std::nullopt)
            << target;
    }
    // The refusal comes before the search for a program: not even the probe has run.
    EXPECT_EQ(f.log(), "");
}

TEST(ConvertViaSoffice, NeverOverwritesItsInput) {
    Fixture f;
    fake_soffice(f.tools.path(), VERSION_OK, CONVERT_OK);
    // A DOCX converted to docx in its own folder would get its own name as output. The script
    // would replace the content with "converted", so the text "original" proves that the file was
    // left alone.
    const auto docx = f.work.path() / "Vertrag.docx";
    write_file(docx, "original");
    EXPECT_EQ(
        detail::convert_via_soffice(docx, "docx", f.work.path(), 10s, search_in(f.tools.path())),
        std::nullopt);
    EXPECT_EQ(read_file(docx), "original");
}

// Where Word cannot be automated, a direct call must give no result rather than throw, so that
// callers can treat it like any other failed converter.
TEST(WordAutomation, IsNotAvailableHere) {
    Fixture f;
    EXPECT_FALSE(detail::word_automation_available());
    EXPECT_EQ(detail::convert_via_word_com(f.input, "docx", f.out), std::nullopt);
}

TEST(EnsureDocx, LeavesOtherFormatsAlone) {
    Fixture f;
    fake_soffice(f.tools.path(), VERSION_OK, CONVERT_OK);
    // None of these files exists, so the decision rests on the name alone. The case of the
    // extension is ignored and only the last one counts: a.doc.txt is a text file.
    for (const char* name : {"a.docx", "a.DOCX", "a.pdf", "a.rtf", "README", "a.doc.txt"}) {
        const DocxWorkingCopy copy = ensure_docx(f.work.path() / name, search_in(f.tools.path()));
        EXPECT_EQ(copy.path, f.work.path() / name);
        // An empty folder means that `path` is the caller's own file and nothing will be removed
        // with the copy.
        EXPECT_TRUE(copy.folder.empty());
    }
    EXPECT_EQ(f.log(), "");
}

TEST(EnsureDocx, ConvertsDocIntoAFreshPrivateFolderEachTime) {
    Fixture f;
    fake_soffice(f.tools.path(), VERSION_OK, CONVERT_OK);
    // The upper-case extension is recognised as DOC too, and the result gets a lower-case .docx.
    const auto upper = f.work.path() / "Vertrag.DOC";
    write_file(upper, "doc");
    std::filesystem::path first_folder;
    {
        // Both copies are alive at the same time, so their folders must differ even though input
        // and search are the same. Each copy owns its folder, and the end of the block removes
        // both.
        const DocxWorkingCopy a = ensure_docx(upper, search_in(f.tools.path()));
        const DocxWorkingCopy b = ensure_docx(upper, search_in(f.tools.path()));
        for (const auto* copy : {&a, &b}) {
            EXPECT_EQ(copy->path.filename(), "Vertrag.docx");
            EXPECT_EQ(copy->path.parent_path(), copy->folder.path());
            EXPECT_EQ(copy->folder.path().filename().string().rfind("lumenta_", 0), 0u);
            struct stat st {};
            ::stat(copy->folder.path().c_str(), &st);
            // Documents may be confidential, so only the owner may enter the folder.
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(read_file(copy->path), "converted");
        }
        EXPECT_NE(a.folder.path(), b.folder.path());
        // Remembers the path only; the folder itself still belongs to `a` and goes with it.
        first_folder = a.folder.path();
    }
    EXPECT_FALSE(std::filesystem::exists(first_folder));
}

// "Please install" only when there is nothing installed; a converter that fails on the file
// means a damaged or password-protected document.
TEST(EnsureDocx, FailsWithAMessageThatFitsTheCause) {
    Fixture f;
    TempDir empty = TempDir::create("lumenta_test_");
    // The probe succeeds but the conversion writes no file, which looks like a document that the
    // program cannot load.
    fake_soffice(f.tools.path(), VERSION_OK, "exit 0");
    const std::pair<OfficeSearch, std::string_view> cases[] = {
        {search_in(empty.path()), DOC_CONVERSION_FAILED},
        {search_in(f.tools.path()), DOC_CONVERSION_REFUSED},
    };
    EXPECT_EQ(DOC_CONVERSION_FAILED,
              "Die DOC-Datei konnte nicht konvertiert werden. Bitte installieren Sie "
              "Microsoft Word oder LibreOffice, oder speichern Sie die Datei als DOCX.");
    for (const auto& [search, message] : cases) {
        try {
            ensure_docx(f.input, search);
            ADD_FAILURE() << "no exception";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), message);
        }
        // A program that answers the probe counts as available even if it then fails on the
        // document.
        EXPECT_EQ(doc_converter_available(search), message == DOC_CONVERSION_REFUSED);
    }
}

TEST(LibreOffice, TwoConversionsAtOnceBothSucceedAndLeaveTheHomeAlone) {
    PARALOOM_REQUIRE_INSTALLED(detail::find_soffice(), "LibreOffice (soffice)");
    TempDir work = TempDir::create("lumenta_test_");
    // A home of our own, to see that LibreOffice writes nothing into it.
    const TempDir home = TempDir::create("lumenta_test_home_");
    const std::string saved_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    std::vector<std::filesystem::path> inputs;
    // A space and a semicolon in the names show that each path reaches the program as one
    // argument.
    for (const char* name : {"erste Fassung.txt", "zweite;Fassung.txt"}) {
        inputs.push_back(work.path() / name);
        write_file(inputs.back(), std::string("Text von ") + name + "\n");
    }
    std::optional<std::filesystem::path> results[2];
    // HOME is changed before the threads start and restored after both have ended, because setenv
    // must not run while another thread may read the environment. Each thread writes only its own
    // element of `results`, so no lock is needed.
    std::thread t0(
        [&] { results[0] = detail::convert_via_soffice(inputs[0], "docx", work.path()); });
    std::thread t1(
        [&] { results[1] = detail::convert_via_soffice(inputs[1], "docx", work.path()); });
    t0.join();
    t1.join();
    ::setenv("HOME", saved_home.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "LibreOffice wrote into HOME";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(results[i].has_value()) << inputs[i];
        EXPECT_EQ(results[i]->filename(), inputs[i].stem().string() + ".docx");
        // A DOCX file is a ZIP archive and begins with the letters PK; plain text saved under that
        // name would not.
        EXPECT_EQ(read_file(*results[i]).substr(0, 2), "PK");
    }
}

}  // namespace
}  // namespace lumenta::platform

// The command line run in-process on real files in a temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lumenta/branding/branding.h"
#include "lumenta/cli/cli.h"
#include "lumenta/cli/summary.h"
#include "lumenta/platform/doc_conversion.h"
#include "support/require_tool.h"

namespace fs = std::filesystem;

namespace {

// What one in-process run leaves behind: the value cli() returned and the complete text it sent to
// each stream. The tests below expect status 0 for success, 1 for a document that cannot be read
// and 2 for a command line that is refused.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Calls cli() in the test process and catches its output by swapping the buffers of std::cout and
// std::cerr for local string streams. The old buffers must go back before this function returns,
// because the string streams die here and the global streams would otherwise point at destroyed
// buffers.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    auto* old_out = std::cout.rdbuf(out.rdbuf());
    auto* old_err = std::cerr.rdbuf(err.rdbuf());
    const int status = lumenta::cli::cli(args);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    return {status, out.str(), err.str()};
}

// Gives each test an empty folder of its own, so that a test can compare the complete list of
// files after a run with what it expects.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name make the folder unique, so test processes running side
        // by side do not meet in it. Clearing it first removes leftovers of an earlier run that
        // had the same id.
        dir_ = fs::temp_directory_path() /
               ("paraloom_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& content) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the content is on disk before the path is returned. Binary mode keeps the bytes as
        // given.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
    // The names directly in the test folder, subfolders included but not entered. A directory is
    // listed in no fixed order, so the names are sorted to make them comparable with a literal
    // list.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(Cli, CaseOnlyDifferencesAreIdenticalUnderIgnoreCase) {
    const auto a = write("alt.txt", "Der Vertrag gilt.\nZweiter Satz.\n");
    const auto b = write("neu.txt", "der vertrag gilt.\nzweiter satz.\n");
    const auto r = run({a, b, "--ignore-case"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A result document is written even when the texts count as identical. Without -o it lands in
    // the folder that holds the documents, and its name is built from both names without their
    // extensions.
    const std::string docx = (dir_ / "orvel-Compare alt vs neu.docx").string();
    EXPECT_EQ(r.out, "Erstellt: " + docx + "\nErgebnis: Die Dokumente sind auf Textebene ident.\n");
}

// The error first, as one German line, then the usage with German headings; nothing read.
TEST_F(Cli, UsageErrorsEndWithStatusTwoBeforeReading) {
    const auto a = write("alt.txt", "Eins.\n");
    const auto b = write("neu.txt", "Zwei.\n");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // With one document only the second is reported missing; with an option alone, both are. For
    // --bogus=1 the message names the option without its value, and for a third document it names
    // the surplus argument.
    const std::vector<Case> cases = {
        {{a}, "Fehler: Vergleichsdokument fehlt."},
        {{"--pdf"}, "Fehler: Ursprungsdokument und Vergleichsdokument fehlen."},
        {{a, b, "--report", "xyz"},
         "Fehler: ungueltiger Wert fuer --report: xyz (erlaubt: detail, summary)."},
        {{a, b, "--report"}, "Fehler: Option --report erwartet einen Wert."},
        {{a, b, "--bogus"}, "Fehler: unbekannte Option --bogus."},
        {{a, b, "--bogus=1"}, "Fehler: unbekannte Option --bogus."},
        {{a, b, "drei.txt"},
         "Fehler: unerwartetes Argument drei.txt (verglichen werden genau zwei Dokumente: alt und "
         "neu)."},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        // Only the first line is compared here, since the usage text follows it on the same
        // stream. If there were no line break, find would give npos and the whole text would be
        // compared.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.line) << r.err;
        EXPECT_NE(r.err.find("\nAufruf: ParaLoom [OPTIONEN] alt neu"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // An unchanged listing shows that none of the refused runs created a result beside the
    // documents.
    EXPECT_EQ(files(), (std::vector<std::string>{"alt.txt", "neu.txt"}));
    // Help that was asked for is a success: it goes to standard output with status 0, whereas the
    // usage after an error goes to standard error with status 2.
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"Dokumentenvergleich (DOCX, DOC, RTF, TXT, PDF)", "Argumente:",
                             "Optionen:", "--json", "Gross- und Kleinschreibung nicht beachten",
                             "Satzzeichen nicht beachten", "Diese Hilfe anzeigen und beenden"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
}

TEST_F(Cli, VersionComesFromTheProjectVersion) {
    const auto r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The literal pins the text a user sees and the next check ties it to PROGRAM_VERSION, so
    // raising the version means changing this literal too.
    EXPECT_EQ(r.out, "ParaLoom 3.7.5\n");
    EXPECT_EQ(r.out, "ParaLoom " + std::string(lumenta::PROGRAM_VERSION) + "\n");
}

// A --json path that would replace a document of the run, or that cannot be written, is
// refused before anything is read: the documents stay as they are.
TEST_F(Cli, JsonTargetThatIsAnInputOrUnwritableIsRefused) {
    const auto a = write("alt.txt", "Der Vertrag gilt.\n");
    const auto b = write("neu.txt", "Der Vertrag gilt nicht.\n");
    // Both links have paths that differ from the documents as text, so comparing strings would not
    // notice them. The symbolic link leads to the new document and the hard link is a second name
    // for the old one; the check has to ask whether two paths reach the same file.
    fs::create_symlink(dir_ / "neu.txt", dir_ / "link.json");
    fs::create_hard_link(dir_ / "alt.txt", dir_ / "hard.json");
    fs::create_directory(dir_ / "folder.json");
    struct Case {
        std::string json;
        std::string message;
    };
    // The message repeats the --json path as typed, but names the role of the document it reaches:
    // link.json is reported as the Vergleichsdokument. For missing/r.json it names the absent
    // folder, not the file in it.
    const std::vector<Case> cases = {
        {a, "Fehler: --json nennt das Ursprungsdokument (" + a + "); es wuerde ueberschrieben."},
        {(dir_ / "link.json").string(), "Fehler: --json nennt das Vergleichsdokument (" +
                                            (dir_ / "link.json").string() +
                                            "); es wuerde ueberschrieben."},
        {(dir_ / "hard.json").string(), "Fehler: --json nennt das Ursprungsdokument (" +
                                            (dir_ / "hard.json").string() +
                                            "); es wuerde ueberschrieben."},
        {(dir_ / "folder.json").string(),
         "Fehler: --json nennt einen Ordner, keine Datei: " + (dir_ / "folder.json").string()},
        {(dir_ / "missing" / "r.json").string(),
         "Fehler: Der Ordner fuer --json existiert nicht: " + (dir_ / "missing").string()},
    };
    for (const auto& c : cases) {
        const auto r = run({a, b, "--json", c.json});
        EXPECT_EQ(r.status, 2) << c.json;
        // The comparison covers all of standard error, so no usage text may follow here, unlike
        // after an unknown option.
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // Reading both documents back would reveal one that was emptied or replaced through a link,
    // which the list of names alone cannot show.
    std::ifstream old_in(a), new_in(b);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old_in), {}), "Der Vertrag gilt.\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(new_in), {}), "Der Vertrag gilt nicht.\n");
    // The listing has no "missing" entry either: an absent folder for --json is reported, not
    // created.
    EXPECT_EQ(files(), (std::vector<std::string>{"alt.txt", "folder.json", "hard.json", "link.json",
                                                 "neu.txt"}));
}

// Names of 55 umlauts each: the result, its numbered successor and the temporary files
// beside them all fit the 255-byte limit of a file name.
TEST_F(Cli, LongNonAsciiNamesStillGiveResults) {
    std::string name;
    // Each umlaut takes two bytes in UTF-8, so the name has 110 bytes. With both names in full,
    // the DOCX result would need 14 + 110 + 4 + 111 + 5 = 244 bytes, and 248 with " (2)", which
    // leaves 7 bytes for anything a temporary name adds.
    for (int k = 0; k < 55; ++k)
        name += "\u00E4";
    const auto a = write(name + ".txt", "Eins zwei drei.\n");
    const auto b = write(name + "1.txt", "Eins zwei vier.\n");
    // The second round finds the names of the first one taken and so has to use the longer,
    // numbered names.
    for (int round = 0; round < 2; ++round) {
        const auto r = run({a, b, "--docx", "--pdf"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Erstellt: ", 0) == 0) {
                // "Erstellt: " is 10 characters long; the rest of the line is the path.
                const fs::path written = line.substr(10);
                EXPECT_TRUE(fs::exists(written)) << written;
                EXPECT_LE(written.filename().string().size(), 255u);
            }
        }
    }
    // Two inputs plus two rounds of one DOCX and one PDF make six. Fewer would mean that a result
    // was replaced, more that a temporary file stayed.
    EXPECT_EQ(files().size(), 6u);
}

// Every document that cannot be read is named the same way: its role, the path as typed, the
// cause in German.
TEST_F(Cli, ReadFailuresNameTheDocumentThePathAndTheCause) {
    const auto good = write("neu.txt", "Eins.\n");
    // The content begins with the signature of a ZIP entry and goes on with filler, so it looks
    // like a DOCX at its start but cannot be opened as a package.
    const auto damaged = write("kaputt.docx", std::string("PK\x03\x04", 4) + std::string(300, 'x'));
    // The folder has a supported extension, so looking at the extension alone would let it
    // through.
    fs::create_directory(dir_ / "ordner.txt");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // This test does not ask for soffice, so a missing .doc has to be reported as missing whether
    // or not a converter is there.
    const std::string missing_doc = (dir_ / "fehlt.doc").string();
    const std::string folder = (dir_ / "ordner.txt").string();
    const std::vector<Case> cases = {
        {{missing_doc, good},
         "Ursprungsdokument \"" + missing_doc +
             "\" kann nicht gelesen werden: Die Datei existiert "
             "nicht."},
        {{good, folder},
         "Vergleichsdokument \"" + folder +
             "\" kann nicht gelesen werden: Das ist ein Ordner, "
             "keine Datei."},
        {{good, damaged},
         "Vergleichsdokument \"" + damaged + "\" kann nicht gelesen werden: Die Datei \"" +
             damaged + "\" ist keine g\u00FCltige DOCX-Datei"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 tests for a prefix. The messages here end without a line break, so
        // more text may follow the cause.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("nicht gefunden"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Erstellt"), std::string::npos) << r.out;
    }
    // Nothing was made for a document that is not there.
    EXPECT_EQ(files(), (std::vector<std::string>{"kaputt.docx", "neu.txt", "ordner.txt"}));
}

// A password-protected DOC is reported as such, not with the advice to install a converter
// that is installed.
TEST_F(Cli, PasswordProtectedDocIsNotReportedAsAMissingConverter) {
    const fs::path doc = fs::path(PARALOOM_SHARED_DIR) / "corpus" / "documents" /
                         "apache-poi__document__password_tika_binaryrc4.doc";
    if (!fs::exists(doc)) {
        GTEST_SKIP() << "shared corpus not present";
    }
    PARALOOM_REQUIRE_TOOL("soffice");
    const auto b = write("neu.txt", "Eins.\n");
    // With -o inside the test folder, no result could end up beside the document of the shared
    // corpus.
    const auto r = run({doc.string(), b, "-o", (dir_ / "out").string()});
    EXPECT_EQ(r.status, 1);
    // The text comes from the constant of the conversion code, so rewording it there does not
    // break this test. Comparing the whole stream rules out a second message.
    EXPECT_EQ(r.err, "Ursprungsdokument \"" + doc.string() + "\" kann nicht gelesen werden: " +
                         std::string(lumenta::platform::DOC_CONVERSION_REFUSED) + "\n");
    EXPECT_EQ(r.out.find("Bitte installieren"), std::string::npos) << r.out;
}

TEST_F(Cli, UnsupportedExtensionFailsWithTheReadersMessage) {
    const auto a = write("alt.txt", "Eins.\n");
    const auto b = write("notizen.md", "Zwei.\n");
    const auto r = run({a, b});
    // The extension is judged when the document is read, not when the command line is parsed,
    // hence status 1 and not 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nicht unterstuetztes Dateiformat: .md."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Erstellt"), std::string::npos);
}

TEST_F(Cli, WordResultIsNumberedWhenTheNameIsTaken) {
    const auto a = write("alt.txt", "Der Vertrag beginnt am 1.1.2020.\n");
    const auto b = write("neu.txt", "Der Vertrag beginnt am 1.1.2021.\n");
    const auto first = run({a, b});
    ASSERT_EQ(first.status, 0) << first.err;
    // The second run also shows that an unknown language code and an empty author are accepted and
    // do not end the run with an error.
    const auto second = run({a, b, "--lang", "xx", "--author", ""});
    ASSERT_EQ(second.status, 0) << second.err;
    // The numbered name comes first because a space sorts before a dot.
    EXPECT_EQ(files(),
              (std::vector<std::string>{"alt.txt", "neu.txt", "orvel-Compare alt vs neu (2).docx",
                                        "orvel-Compare alt vs neu.docx"}));
    EXPECT_NE(second.out.find("orvel-Compare alt vs neu (2).docx"), std::string::npos);
    // One of five words differs, the date, so 4 / 5 gives 80.0 percent. The replaced word counts
    // as one change, not as a deletion plus an insertion.
    EXPECT_NE(second.out.find("Ergebnis: 1 Abweichungen (davon 0 Woerter lediglich verschoben), "
                              "Uebereinstimmung 80.0 Prozent."),
              std::string::npos)
        << second.out;
}

// Word and PDF are written at the same time; their lines keep the order Word, PDF, summary.
TEST_F(Cli, WordAndPdfAreAnnouncedInOrder) {
    const auto a = write("alt.txt", "Der Vertrag beginnt am 1.1.2020.\n");
    const auto b = write("neu.txt", "Der Vertrag beginnt am 1.1.2021.\n");
    const auto r = run({a, b, "--docx", "--pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string base = (dir_ / "orvel-Compare alt vs neu").string();
    // Comparing the complete output fixes the order of the lines and also rules out a repeated or
    // additional one.
    EXPECT_EQ(r.out, "Erstellt: " + base + ".docx\nErstellt: " + base +
                         ".pdf\nErgebnis: 1 Abweichungen (davon 0 Woerter lediglich verschoben), "
                         "Uebereinstimmung 80.0 Prozent.\n");
}

TEST_F(Cli, JsonResultComesAfterTheDocumentsAndBeforeTheSummary) {
    // The sentence of six words leaves the end of the first paragraph and reappears at the end of
    // the second; nothing else changes.
    const auto a = write("alt.txt",
                         "Erster Absatz mit dem Satz: Die Kosten traegt der Kaeufer "
                         "allein.\nZweiter Absatz.\n");
    const auto b = write("neu.txt",
                         "Erster Absatz mit dem Satz:\nZweiter Absatz. Die Kosten "
                         "traegt der Kaeufer allein.\n");
    // The JSON file lies outside the -o folder, which shows that -o moves the documents but leaves
    // the --json path as given. The "out" folder does not exist yet, so the run has to create it.
    const std::string json = (dir_ / "result.json").string();
    const auto r = run({a, b, "--json", json, "-o", (dir_ / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string l1, l2, l3;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_EQ(l1, "Erstellt: " + (dir_ / "out" / "orvel-Compare alt vs neu.docx").string());
    EXPECT_EQ(l2, "Erstellt: " + json);
    // Leaving one place and arriving at another is one change, and moved words do not lower the
    // similarity: 6 words moved, still 100.0 percent.
    EXPECT_EQ(l3,
              "Ergebnis: 1 Abweichungen (davon 6 Woerter lediglich verschoben), "
              "Uebereinstimmung 100.0 Prozent.");
    std::ifstream in(json);
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["words_moved"], 6);
    // Similarity and identity are separate statements: a pure move reaches 100 percent, yet the
    // documents are not identical.
    EXPECT_EQ(doc["identical"], false);
    // The value must be written as a floating-point number even when it is whole, so that a reader
    // of the file finds the same type each time.
    EXPECT_TRUE(doc["similarity"].is_number_float());
    EXPECT_EQ(doc["changes"][0]["kind"], "move");
    // Paragraph numbers inside a change count from 1, while the arrays are indexed from 0: the
    // sentence came from paragraph 1, which is paragraphs[0], and arrives in paragraphs[1].
    EXPECT_EQ(doc["changes"][0]["move_from_par"], 1);
    EXPECT_EQ(doc["paragraphs"][1]["segments"][1]["op"], "move_to");
    // A paragraph from a plain text file carries a format object too, with heading 0, and not
    // null.
    EXPECT_EQ(doc["paragraphs"][0]["fmt"]["heading"], 0);
}

TEST_F(Cli, UnwritableOutputFolderFallsBackWithANote) {
    const auto a = write("alt.txt", "Eins zwei.\n");
    const auto b = write("neu.txt", "Eins drei.\n");
    // A plain file in the place of a parent folder makes "blocker/sub" impossible to create even
    // for root, whom missing write permission would not stop.
    write("blocker", "a file where a folder should be");
    const char* old_home = std::getenv("HOME");
    // The value is copied at once because the pointer from getenv may no longer be valid after
    // setenv. HOME then points into the test folder, so the fallback does not write into the real
    // home.
    const std::string saved = old_home ? old_home : "";
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const auto r = run({a, b, "-o", (dir_ / "blocker" / "sub").string()});
    ::setenv("HOME", saved.c_str(), 1);
    // HOME is put back before this check, since a failing ASSERT leaves the test at once and later
    // tests would run with the changed value.
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path fallback = home / "Documents" / "ParaLoom";
    // The note has to be the first line of standard output, and the run still counts as a success.
    // Only "home" was created beforehand; the folders below it are the program's work.
    EXPECT_EQ(r.out.rfind("Hinweis: Zielordner nicht beschreibbar, Ergebnis wird gespeichert "
                          "unter: " +
                              fallback.string() + "\n",
                          0),
              0u)
        << r.out;
    EXPECT_TRUE(fs::exists(fallback / "orvel-Compare alt vs neu.docx"));
}

TEST(Summary, LineWithOneDecimal) {
    lumenta::engine::CompareResult r;
    r.changes.resize(3);
    r.words_moved = 6;
    r.words_total_old = r.words_total_new = 13;
    r.words_inserted = 1;
    // 12 of 13 words are unchanged, 92.307 percent, shown with one decimal as 92.3. The six moved
    // words are named but not subtracted.
    EXPECT_EQ(lumenta::cli::summary_line(r),
              "Ergebnis: 3 Abweichungen (davon 6 Woerter lediglich verschoben), Uebereinstimmung "
              "92.3 Prozent.");
}

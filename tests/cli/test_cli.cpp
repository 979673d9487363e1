// The command line run in-process on real files in a temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lumenta/cli/cli.h"
#include "lumenta/cli/summary.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    auto* old_out = std::cout.rdbuf(out.rdbuf());
    auto* old_err = std::cerr.rdbuf(err.rdbuf());
    const int status = lumenta::cli::cli(args);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    return {status, out.str(), err.str()};
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("paraloom_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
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
    const std::string docx = (dir_ / "orvel-Compare alt vs neu.docx").string();
    EXPECT_EQ(r.out, "Erstellt: " + docx + "\nErgebnis: Die Dokumente sind auf Textebene ident.\n");
}

TEST_F(Cli, UsageErrorsEndWithStatusTwoBeforeReading) {
    const auto a = write("alt.txt", "Eins.\n");
    const auto b = write("neu.txt", "Zwei.\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {a}, {a, b, "--report", "xyz"}, {a, b, "--unknown"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("Usage: ParaLoom"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"alt.txt", "neu.txt"}));
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Dokumentenvergleich (DOCX, DOC, RTF, TXT, PDF)"), std::string::npos);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
}

TEST_F(Cli, UnsupportedExtensionFailsWithTheReadersMessage) {
    const auto a = write("alt.txt", "Eins.\n");
    const auto b = write("notizen.md", "Zwei.\n");
    const auto r = run({a, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nicht unterstuetztes Dateiformat: .md."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Erstellt"), std::string::npos);
}

TEST_F(Cli, WordResultIsNumberedWhenTheNameIsTaken) {
    const auto a = write("alt.txt", "Der Vertrag beginnt am 1.1.2020.\n");
    const auto b = write("neu.txt", "Der Vertrag beginnt am 1.1.2021.\n");
    const auto first = run({a, b});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto second = run({a, b, "--lang", "xx", "--author", ""});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(files(),
              (std::vector<std::string>{"alt.txt", "neu.txt", "orvel-Compare alt vs neu (2).docx",
                                        "orvel-Compare alt vs neu.docx"}));
    EXPECT_NE(second.out.find("orvel-Compare alt vs neu (2).docx"), std::string::npos);
    EXPECT_NE(second.out.find("Ergebnis: 1 Abweichungen (davon 0 Woerter lediglich verschoben), "
                              "Uebereinstimmung 80.0 Prozent."),
              std::string::npos)
        << second.out;
}

TEST_F(Cli, JsonResultComesAfterTheDocumentsAndBeforeTheSummary) {
    const auto a = write("alt.txt",
                         "Erster Absatz mit dem Satz: Die Kosten traegt der Kaeufer "
                         "allein.\nZweiter Absatz.\n");
    const auto b = write("neu.txt",
                         "Erster Absatz mit dem Satz:\nZweiter Absatz. Die Kosten "
                         "traegt der Kaeufer allein.\n");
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
    EXPECT_EQ(l3,
              "Ergebnis: 1 Abweichungen (davon 6 Woerter lediglich verschoben), "
              "Uebereinstimmung 100.0 Prozent.");
    std::ifstream in(json);
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["words_moved"], 6);
    EXPECT_EQ(doc["identical"], false);
    EXPECT_TRUE(doc["similarity"].is_number_float());
    EXPECT_EQ(doc["changes"][0]["kind"], "move");
    EXPECT_EQ(doc["changes"][0]["move_from_par"], 1);
    EXPECT_EQ(doc["paragraphs"][1]["segments"][1]["op"], "move_to");
    EXPECT_EQ(doc["paragraphs"][0]["fmt"]["heading"], 0);
}

TEST_F(Cli, UnwritableOutputFolderFallsBackWithANote) {
    const auto a = write("alt.txt", "Eins zwei.\n");
    const auto b = write("neu.txt", "Eins drei.\n");
    write("blocker", "a file where a folder should be");
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const auto r = run({a, b, "-o", (dir_ / "blocker" / "sub").string()});
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path fallback = home / "Documents" / "ParaLoom";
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
    EXPECT_EQ(lumenta::cli::summary_line(r),
              "Ergebnis: 3 Abweichungen (davon 6 Woerter lediglich verschoben), Uebereinstimmung "
              "92.3 Prozent.");
}

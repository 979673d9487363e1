// The proof end to end through the program: fingerprints equal to sha256sum, the JSON members,
// the notes of the command line, and byte-identical results under SOURCE_DATE_EPOCH.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "lumenta/appendix/proof.h"
#include "lumenta/cli/proof.h"
#include "lumenta/verify/evidence.h"
#include "lumenta/verify/run_time.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using verify_test::run_command;

// PARALOOM_BIN_DIR has to be defined when compiling, and the program must have been built there
// before these tests run.
const fs::path PROGRAM = fs::path(PARALOOM_BIN_DIR) / "paraloom";

// Inside single quotes the shell leaves spaces and dollar signs alone. The path itself must not
// contain a single quote, which would end the quoting.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Two short texts that differ by a changed year and by a rent line that both moves below "Ende."
// and gets a new amount. The folder is declared first because the constructor writes into it, and
// it lives as long as the Pair.
struct Pair {
    lumenta::platform::TempDir dir = verify_test::temp_dir();
    fs::path alt, neu;
    Pair() {
        alt = verify_test::write_text(
            dir.path() / "alt.txt",
            {"Der Vertrag beginnt am 1.1.2020.", "Die Miete betraegt 500 Euro.", "Ende."});
        neu = verify_test::write_text(
            dir.path() / "neu.txt",
            {"Der Vertrag beginnt am 1.1.2021.", "Ende.", "Die Miete betraegt 550 Euro."});
    }
    // Runs the program with --docx --pdf --json into `out`; returns its output.
    std::string run(const fs::path& out, const std::string& env = "", int* status = nullptr) const {
        // env stands in front of the program, so it can be an assignment for this one command or a
        // command such as "env -u NAME". When empty it leaves only a leading space.
        return run_command(env + " " + quoted(PROGRAM) + " " + quoted(alt) + " " + quoted(neu) +
                               " --docx --pdf --json " + quoted(out / "r.json") + " -o " +
                               quoted(out),
                           status);
    }
};

TEST(RunTime, SourceDateEpochValues) {
    using lumenta::verify::source_date_epoch;
    EXPECT_EQ(source_date_epoch("1700000000")->time_since_epoch(),
              std::chrono::seconds(1700000000));
    EXPECT_EQ(source_date_epoch("0")->time_since_epoch(), std::chrono::seconds(0));
    // The whole string must be digits within range: a parser that stops at the first odd character
    // would take "17e8" as 17, and the last value, about 1e20, exceeds 64 bits.
    for (const char* bad : {"", "-5", "17e8", " 1", "1.5", "abc", "99999999999999999999"}) {
        EXPECT_FALSE(source_date_epoch(bad)) << bad;
    }
    // getenv returns a null pointer for a variable that is not set.
    EXPECT_FALSE(source_date_epoch(nullptr));
}

TEST(Evidence, Sha256OfKnownBytes) {
    const auto dir = verify_test::temp_dir();
    const fs::path f = dir.path() / "abc";
    { std::ofstream(f, std::ios::binary) << "abc"; }
    // The published SHA-256 test value for the three bytes "abc"; a trailing newline in the file
    // would change it.
    EXPECT_EQ(lumenta::verify::sha256_file(f),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_THROW(lumenta::verify::sha256_file(dir.path() / "missing"), std::runtime_error);
}

TEST(CliProof, TwoRunsWithSourceDateEpochAreByteIdentical) {
    const Pair pair;
    // Each run gets an empty folder, so neither meets the other's results and the same names can
    // be looked up in both.
    const fs::path a = pair.dir.path() / "a", b = pair.dir.path() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    int status = -1;
    const std::string out_a = pair.run(a, "SOURCE_DATE_EPOCH=1700000000", &status);
    ASSERT_EQ(status, 0) << out_a;
    // The status is not needed: a file missing from this run reads as empty and differs from the
    // first, which is checked to be non-empty.
    pair.run(b, "SOURCE_DATE_EPOCH=1700000000");
    for (const char* name :
         {"orvel-Compare alt vs neu.docx", "orvel-Compare alt vs neu.pdf", "r.json"}) {
        const std::string first = verify_test::file_bytes(a / name);
        ASSERT_FALSE(first.empty()) << name << "\n" << out_a;
        // Compared inside EXPECT_TRUE, so a mismatch prints the name and not two binary files.
        EXPECT_TRUE(first == verify_test::file_bytes(b / name)) << name;
    }
    const std::string core =
        verify_test::read_entry(a / "orvel-Compare alt vs neu.docx", "docProps/core.xml");
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC. The DOCX holds it in ISO
    // form, the PDF as plain digits.
    EXPECT_NE(core.find(">2023-11-14T22:13:20Z</dcterms:created>"), std::string::npos) << core;
    EXPECT_NE(verify_test::file_bytes(a / "orvel-Compare alt vs neu.pdf").find("20231114221320"),
              std::string::npos);
}

TEST(CliProof, WithoutSourceDateEpochThePresentTimeIsUsed) {
    const Pair pair;
    int status = -1;
    // An empty env would pass on whatever the test process inherited, so the variable is removed
    // explicitly.
    const std::string out = pair.run(pair.dir.path(), "env -u SOURCE_DATE_EPOCH", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string core = verify_test::read_entry(
        pair.dir.path() / "orvel-Compare alt vs neu.docx", "docProps/core.xml");
    std::smatch m;
    // The pattern skips the attributes of the element and captures its text. The match points into
    // core, which must stay alive while m is used.
    ASSERT_TRUE(std::regex_search(core, m, std::regex(R"(<dcterms:created[^>]*>([^<]+)<)")));
    std::tm tm{};
    strptime(m[1].str().c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    // timegm reads the fields as UTC, matching the Z in the text; mktime would shift them by the
    // local time zone.
    const auto written = std::chrono::system_clock::from_time_t(timegm(&tm));
    EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - written), std::chrono::minutes(5))
        << m[1];
}

TEST(CliProof, AppendixAndJsonCarryFingerprintsVerificationAndCoverage) {
    const Pair pair;
    int status = -1;
    const std::string out = pair.run(pair.dir.path(), "", &status);
    ASSERT_EQ(status, 0) << out;
    // A run without problems prints neither the note on a failed verification nor the one on
    // content left out.
    EXPECT_EQ(out.find("Pruefung"), std::string::npos) << out;
    EXPECT_EQ(out.find("nicht verglichen"), std::string::npos) << out;

    // sha256sum prints one line per file in the order given, starting with 64 hex digits. The
    // first digest thus starts at 0 and the second after the first newline, both worked out
    // independently of the program.
    const std::string sums = run_command("sha256sum " + quoted(pair.alt) + " " + quoted(pair.neu));
    const std::string old_sha = sums.substr(0, 64);
    const std::string new_sha = sums.substr(sums.find('\n') + 1, 64);
    const std::string document = verify_test::read_entry(
        pair.dir.path() / "orvel-Compare alt vs neu.docx", "word/document.xml");
    EXPECT_NE(document.find(old_sha + " ("), std::string::npos);
    EXPECT_NE(document.find(new_sha + " ("), std::string::npos);
    EXPECT_NE(document.find("Annehmen aller Änderungen ergibt das Vergleichsdokument, Ablehnen "
                            "aller das Ursprungsdokument."),
              std::string::npos);
    EXPECT_NE(document.find("Keine – der gesamte Text beider Dokumente wurde verglichen."),
              std::string::npos);

    const auto json = nlohmann::json::parse(verify_test::file_bytes(pair.dir.path() / "r.json"));
    EXPECT_EQ(json["verified"]["accept_all"], true);
    EXPECT_EQ(json["verified"]["reject_all"], true);
    EXPECT_EQ(json["verified"]["pdf_text"], true);
    EXPECT_TRUE(json["not_compared"].empty());
    // This has to stop the test on a wrong size, because the lines below index both elements. The
    // old document comes first, the new one second.
    ASSERT_EQ(json["inputs"].size(), 2u);
    EXPECT_EQ(json["inputs"][0]["name"], "alt.txt");
    EXPECT_EQ(json["inputs"][0]["sha256"], old_sha);
    EXPECT_EQ(json["inputs"][1]["sha256"], new_sha);
    EXPECT_EQ(json["inputs"][1]["format"], "TXT");
    EXPECT_EQ(json["inputs"][0]["bytes"], fs::file_size(pair.alt));
}

TEST(CliProof, LeftOutContentGetsASecondSummaryLine) {
    const auto dir = verify_test::temp_dir();
    // Two comment elements, which is where the "(2)" in the expected note comes from. The body
    // does not refer to them; the part is reached through the relationship that write_docx
    // declares.
    const std::string comments =
        "<?xml version=\"1.0\"?><w:comments "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment "
        "w:id=\"0\"><w:p/></w:comment><w:comment w:id=\"1\"><w:p/></w:comment></w:comments>";
    const fs::path alt = verify_test::write_docx(dir.path() / "alt.docx",
                                                 "<w:p><w:r><w:t>Der alte Text.</w:t></w:r></w:p>",
                                                 {{"word/comments.xml", comments}});
    const fs::path neu = verify_test::write_text(dir.path() / "neu.txt", {"Der neue Text."});
    int status = -1;
    const std::string out = run_command(
        quoted(PROGRAM) + " " + quoted(alt) + " " + quoted(neu) + " -o " + quoted(dir.path()),
        &status);
    ASSERT_EQ(status, 0) << out;
    const auto summary = out.find("Ergebnis:");
    ASSERT_NE(summary, std::string::npos) << out;
    // The search starts at the summary, so a note printed before it would not count.
    EXPECT_NE(out.find("\nHinweis: nicht verglichen: Ursprungsdokument: Kommentare (2)", summary),
              std::string::npos)
        << out;
}

TEST(CliProof, FailedVerificationIsANoteInGerman) {
    lumenta::appendix::Verification v;
    // A check without a difference has passed. The second one failed in paragraph 2, with the
    // expected text before the found one; the note spells "beträgt" as "betraegt".
    v.checks = {{lumenta::appendix::Check::accept_all, std::nullopt},
                {lumenta::appendix::Check::reject_all,
                 lumenta::appendix::Difference{2, "Die Miete beträgt", "Die beträgt"}}};
    EXPECT_EQ(lumenta::cli::verification_note(v, "r.docx"),
              "Hinweis: Pruefung von r.docx fehlgeschlagen: Annehmen aller Aenderungen ergibt das "
              "Vergleichsdokument. Ablehnen aller Aenderungen ergibt nicht das Ursprungsdokument; "
              "erste Abweichung in Absatz 2: erwartet \"Die Miete betraegt\", vorgefunden \"Die "
              "betraegt\".");
    // Once no check carries a difference, the note is empty, so passed checks alone produce no
    // text.
    v.checks[1].difference.reset();
    EXPECT_EQ(lumenta::cli::verification_note(v, "r.docx"), "");
}

}  // namespace

#include "lumenta/cli/cli.h"

#include <libxml/parser.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>

#include "lumenta/branding/branding.h"
#include "lumenta/cli/inputs.h"
#include "lumenta/cli/json_result.h"
#include "lumenta/cli/native_road.h"
#include "lumenta/cli/proof.h"
#include "lumenta/cli/summary.h"
#include "lumenta/cli/usage.h"
#include "lumenta/engine/compare.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/platform/signal_cleanup.h"
#include "lumenta/util/output_paths.h"
#include "lumenta/util/pending_file.h"
#include "lumenta/util/result_name.h"
#include "lumenta/verify/run_time.h"

namespace lumenta::cli {

namespace {

namespace fs = std::filesystem;

struct Arguments {
    std::string alt;
    std::string neu;
    bool docx = false;
    bool pdf = false;
    bool ignore_formatting = false;
    std::string report = "detail";
    std::string lang = "de";
    std::string author;
    bool ignore_case = false;
    bool ignore_punctuation = false;
    std::string output;
    std::string json;
};

void define(CLI::App& app, Arguments& a) {
    app.add_option("alt", a.alt, "Ursprungsdokument")->required();
    app.add_option("neu", a.neu, "Vergleichsdokument")->required();
    app.add_flag("--docx", a.docx, "Word mit nachverfolgten Aenderungen erzeugen");
    app.add_flag("--pdf", a.pdf, "Redline-PDF erzeugen");
    app.add_flag("--ignore-formatting", a.ignore_formatting,
                 "Formatierungsaenderungen nicht ausweisen");
    app.add_option("--report", a.report, "Verzeichnis der Abweichungen: detail oder summary")
        ->check(CLI::IsMember({"detail", "summary"}))
        ->default_str("detail");
    app.add_option("--lang", a.lang,
                   "Sprache der Ergebnisdokumente (de, en, fr, it, es, pt, nl, pl, tr)")
        ->default_str("de");
    app.add_option("--author", a.author,
                   "Autorenname fuer inhaltliche Aenderungen (leer = ohne Autor)");
    app.add_flag("--ignore-case", a.ignore_case, "Gross- und Kleinschreibung nicht beachten");
    app.add_flag("--ignore-punctuation", a.ignore_punctuation, "Satzzeichen nicht beachten");
    app.add_option("-o,--output", a.output, "Ausgabeordner");
    app.add_option("--json", a.json,
                   "Ergebnis zusaetzlich als JSON in diese Datei schreiben (Absaetze mit "
                   "Segmenten, Verzeichnis der Abweichungen, Wortzahlen, Uebereinstimmung)");
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The settled run: arguments after step 1 to 5 of a run.
struct Run {
    Arguments args;
    engine::CompareOptions options;
    fs::path output_dir;
    std::string base_name;
    bool detail = true;
    std::shared_ptr<ProofSession> proof;  // checks and proves every result of the run
};

// The wanted name of a result; its writer claims it, or the next free number, when done.
fs::path result_path(const Run& run, std::string_view ext) {
    return run.output_dir / (run.base_name + std::string(ext));
}

// What lies under a path: nothing, or one file (device and inode).
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return {true, st.st_dev, st.st_ino};
}

engine::CompareResult read_and_compare(const fs::path& old_path, const fs::path& new_path,
                                       const Run& run, bool print_warnings = true) {
    // Both documents at once: reading (PDF, DOC conversion) is most of a run's time.
    auto old_read = std::async(
        std::launch::async, [&] { return read_input(Role::old_document, old_path, run.args.alt); });
    std::optional<extract::ExtractedDocument> new_doc;
    std::exception_ptr new_failure;
    try {
        new_doc = read_input(Role::new_document, new_path, run.args.neu);
    } catch (...) {
        new_failure = std::current_exception();
    }
    // When both fail, the old document's failure is the one reported, as when read in turn.
    extract::ExtractedDocument old_doc = old_read.get();
    if (new_failure) {
        std::rethrow_exception(new_failure);
    }
    const extract::ExtractedDocument* docs[] = {&old_doc, &*new_doc};
    for (const auto* doc : docs) {
        for (const auto& w : print_warnings ? doc->warnings : std::vector<std::string>{}) {
            say("Hinweis: " + w);
        }
    }
    engine::CompareResult result = engine::compare(
        old_doc.paragraphs, new_doc->paragraphs, run.options, &old_doc.formats, &new_doc->formats);
    // Handed over, not copied: on large inputs the readings are a good part of the run's memory.
    run.proof->take_readings(std::move(old_doc), std::move(*new_doc));
    return result;
}

// The standard Word result, announced through `out`.
void write_standard_docx(const Run& run, const engine::CompareResult& result, const Say& out) {
    const fs::path path = output_docx::build_trackchanges_docx(
        result, result_path(run, ".docx"), run.args.alt, run.args.neu, run.args.author,
        run.args.lang, run.detail, run.options, run.proof->time());
    out("Erstellt: " + path.string());
    run.proof->docx_written(path, result, false, {}, out);
}

// The native Word result: written under a hidden name beside its own, with the appendix that
// states the whole proof and a passed check; checked there (and stamped with the real outcome
// when the check did not pass), and only then given its name, so that a file under a result's
// name has always been checked. Nothing when the native mode failed (its note said so).
std::optional<engine::CompareResult> write_native_docx(const Run& run, native_docx::NativeJob job) {
    util::PendingFile pending(result_path(run, ".docx"), util::IfTaken::next_number);
    job.output_path = pending.temp_path();
    job.if_taken = util::IfTaken::replace;
    job.appendix = [&proof = *run.proof](const engine::CompareResult& result,
                                         std::size_t unmarked) {
        return proof.checked_appendix(result, true, unmarked);
    };
    auto outcome = try_native_word(job, say);
    if (!outcome) {
        return std::nullopt;
    }
    const appendix::Verification v = run.proof->docx_written(
        pending.temp_path(), outcome->result, true, outcome->unmarked_paragraphs,
        [](const std::string&) {}, true);
    const fs::path path = pending.commit();
    announce_native_word(path, *outcome, say);
    if (const std::string note = verification_note(v, path.filename().string()); !note.empty()) {
        say(note);
    }
    return std::move(outcome->result);
}

// The PDF: natively printed for a DOCX new document, otherwise (or when that fails) laid out
// by the standard writer; its lines go through `out`.
void write_pdf(const Run& run, native_docx::NativeJob job, const engine::CompareResult& result,
               bool native_result, const Say& out) {
    job.output_path = result_path(run, ".pdf");
    if (is_docx(job.new_path) && try_native_pdf(job, *run.proof, out)) {
        return;
    }
    // The standard PDF is laid out from the standard comparison (the run's own, not a copy).
    std::optional<engine::CompareResult> standard;
    if (native_result) {
        standard = read_and_compare(job.old_path, job.new_path, run, false);
    }
    std::vector<std::string> notes;
    const fs::path path =
        run.proof->write_pdf(standard ? *standard : result, job.output_path,
                             [&notes](const std::string& line) { notes.push_back(line); });
    out("Erstellt: " + path.string());
    for (const auto& note : notes) {
        out(note);
    }
}

// The standard Word result and the PDF written at the same time, their lines printed in that
// order once both are done. Every file written is announced, also when the other writer
// failed; the Word writer's failure is then the one raised.
void write_docx_and_pdf(const Run& run, const native_docx::NativeJob& job,
                        const engine::CompareResult& result) {
    std::vector<std::string> pdf_lines;
    auto pdf = std::async(std::launch::async, [&] {
        write_pdf(run, job, result, false,
                  [&pdf_lines](const std::string& line) { pdf_lines.push_back(line); });
    });
    std::vector<std::string> docx_lines;
    std::exception_ptr docx_failure;
    try {
        write_standard_docx(run, result,
                            [&docx_lines](const std::string& line) { docx_lines.push_back(line); });
    } catch (...) {
        docx_failure = std::current_exception();
    }
    std::exception_ptr pdf_failure;
    try {
        pdf.get();
    } catch (...) {
        pdf_failure = std::current_exception();
    }
    for (const auto* lines : {&docx_lines, &pdf_lines}) {
        for (const auto& line : *lines) {
            say(line);
        }
    }
    if (docx_failure) {
        std::rethrow_exception(docx_failure);
    }
    if (pdf_failure) {
        std::rethrow_exception(pdf_failure);
    }
}

int execute(Run run) {
    if (run.args.author.empty()) {
        run.args.author = std::string(branding::PRODUCT);
    }
    if (!run.args.docx && !run.args.pdf) {
        run.args.docx = true;
    }
    run.options.ignore_case = run.args.ignore_case;
    run.options.ignore_punctuation = run.args.ignore_punctuation;
    run.options.ignore_formatting = run.args.ignore_formatting;
    run.detail = run.args.report == "detail";
    run.proof = std::make_shared<ProofSession>(verify::ProofJob{run.args.alt,
                                                                run.args.neu,
                                                                {},
                                                                {},
                                                                run.options,
                                                                run.args.author,
                                                                run.args.lang,
                                                                run.detail,
                                                                verify::run_time()});

    // Before anything is made: a missing document must not cost a conversion or a folder.
    check_input(Role::old_document, run.args.alt);
    check_input(Role::new_document, run.args.neu);
    const FileIdentity json_before = identity(run.args.json);

    const fs::path wanted = !run.args.output.empty()
                                ? fs::path(run.args.output)
                                : fs::absolute(fs::path(run.args.neu)).parent_path();
    run.base_name = util::result_base_name(run.args.alt, run.args.neu);
    const auto [folder, fell_back] = util::resolve_output_dir(wanted);
    run.output_dir = folder;
    if (fell_back) {
        say("Hinweis: Zielordner nicht beschreibbar, Ergebnis wird gespeichert unter: " +
            folder.string());
    }

    const WorkingPaths work = convert_doc_inputs(run.args.alt, run.args.neu, say);
    const fs::path& old_path = work.old_copy.path;
    const fs::path& new_path = work.new_copy.path;
    native_docx::NativeJob job;
    job.old_path = old_path;
    job.new_path = new_path;
    job.options = run.options;
    job.author = run.args.author;
    job.lang = run.args.lang;
    job.detail = run.detail;
    job.display_old = run.args.alt;
    job.display_new = run.args.neu;
    job.now = run.proof->time();
    run.proof->set_working_paths(old_path, new_path);

    std::optional<engine::CompareResult> native_result;
    if (run.args.docx && is_docx(new_path)) {
        // The native mode reads the packages its own way; the proof's readings come meanwhile
        // and give the format count too.
        run.proof->read_ahead();
        job.count_format_changes = [proof = run.proof] { return proof->format_changes(); };
        native_result = write_native_docx(run, job);
    }
    const engine::CompareResult result =
        native_result ? std::move(*native_result) : read_and_compare(old_path, new_path, run);
    const bool standard_docx = run.args.docx && !native_result;
    if (standard_docx && run.args.pdf) {
        write_docx_and_pdf(run, job, result);
    } else if (standard_docx) {
        write_standard_docx(run, result, say);
    } else if (run.args.pdf) {
        write_pdf(run, job, result, native_result.has_value(), say);
    }
    if (!run.args.json.empty()) {
        // A result of this run may have taken the name meanwhile (-o and --json naming the
        // same file): it is not replaced.
        if (identity(run.args.json) != json_before) {
            throw std::runtime_error("--json " + run.args.json +
                                     ": unter diesem Namen wurde eben ein Ergebnis gespeichert; "
                                     "es wird nicht ueberschrieben.");
        }
        write_result_json(result, run.args.json, run.proof->json_members());
        say("Erstellt: " + run.args.json);
    }
    say(summary_line(result));
    for (const auto& note : run.proof->summary_notes()) {
        say(note);
    }
    return 0;
}

}  // namespace

int cli(const std::vector<std::string>& args) {
    // First, before any thread starts: threads inherit the blocked terminating signals.
    const platform::SignalCleanup signals;
    // libxml2 must be initialised once before threads use it (both documents are read at once).
    xmlInitParser();

    CLI::App app{"Dokumentenvergleich (DOCX, DOC, RTF, TXT, PDF)", "ParaLoom"};
    prepare_usage(app);
    Run run;
    define(app, run.args);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, std::cout, std::cerr);
        return code == 0 ? 0 : 2;
    }
    if (!run.args.json.empty()) {
        if (auto problem = json_target_problem(run.args.json, run.args.alt, run.args.neu)) {
            std::cerr << "Fehler: " << *problem << std::endl;
            return 2;
        }
    }
    try {
        return execute(std::move(run));
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << std::endl;
        return 1;
    }
}

}  // namespace lumenta::cli

#include "lumenta/cli/cli.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>

#include "lumenta/branding/branding.h"
#include "lumenta/cli/json_result.h"
#include "lumenta/cli/native_road.h"
#include "lumenta/cli/summary.h"
#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/util/output_paths.h"
#include "lumenta/util/result_name.h"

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
    app.add_flag("--ignore-case", a.ignore_case);
    app.add_flag("--ignore-punctuation", a.ignore_punctuation);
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
};

engine::CompareResult read_and_compare(const fs::path& old_path, const fs::path& new_path,
                                       const Run& run, bool print_warnings = true) {
    const auto old_doc = extract::extract(old_path);
    const auto new_doc = extract::extract(new_path);
    for (const auto* doc : {&old_doc, &new_doc}) {
        for (const auto& w : print_warnings ? doc->warnings : std::vector<std::string>{}) {
            say("Hinweis: " + w);
        }
    }
    return engine::compare(old_doc.paragraphs, new_doc.paragraphs, run.options, &old_doc.formats,
                           &new_doc.formats);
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
    native_docx::NativeJob job{old_path,    new_path,        {},
                               run.options, run.args.author, run.args.lang,
                               run.detail,  run.args.alt,    run.args.neu};

    std::optional<engine::CompareResult> native_result;
    if (run.args.docx && is_docx(new_path)) {
        job.output_path = util::unique_path(run.output_dir, run.base_name, ".docx");
        if (auto outcome = try_native_word(job, say)) {
            native_result = std::move(outcome->result);
        }
    }
    const engine::CompareResult result =
        native_result ? *native_result : read_and_compare(old_path, new_path, run);
    if (run.args.docx && !native_result) {
        const auto path = util::unique_path(run.output_dir, run.base_name, ".docx");
        output_docx::build_trackchanges_docx(result, path, run.args.alt, run.args.neu,
                                             run.args.author, run.args.lang, run.detail,
                                             run.options);
        say("Erstellt: " + path.string());
    }
    if (run.args.pdf) {
        job.output_path = util::unique_path(run.output_dir, run.base_name, ".pdf");
        if (!is_docx(new_path) || !try_native_pdf(job, say)) {
            // The standard PDF is laid out from the standard comparison.
            const engine::CompareResult standard =
                native_result ? read_and_compare(old_path, new_path, run, false) : result;
            output_pdf::build_redline_pdf(standard, job.output_path, run.args.alt, run.args.neu,
                                          run.args.author, run.args.lang, run.detail, run.options);
            say("Erstellt: " + job.output_path.string());
        }
    }
    if (!run.args.json.empty()) {
        write_result_json(result, run.args.json);
        say("Erstellt: " + run.args.json);
    }
    say(summary_line(result));
    return 0;
}

}  // namespace

int cli(const std::vector<std::string>& args) {
    CLI::App app{"Dokumentenvergleich (DOCX, DOC, RTF, TXT, PDF)", "ParaLoom"};
    app.failure_message(CLI::FailureMessage::help);
    Run run;
    define(app, run.args);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, std::cout, std::cerr);
        return code == 0 ? 0 : 2;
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

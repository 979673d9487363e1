/*
 * Puts the help and the parse errors of CLI11 into German. prepare_usage() sets labels and flags
 * and installs a failure handler; on a failed parse that handler picks a sentence by the error's
 * type and appends the full help. The helpers look into the parsed app for details the error type
 * does not give.
 */
#include "lumenta/cli/usage.h"

#include <memory>
#include <vector>

#include "lumenta/branding/branding.h"

namespace lumenta::cli {

namespace {

// An option that is not defined, one not given and one given an empty value all come back as an
// empty string.
std::string first_value(const CLI::App& app, const std::string& name) {
    const CLI::Option* opt = app.get_option_no_throw(name);
    if (opt == nullptr || opt->results().empty()) {
        return {};
    }
    return opt->results().front();
}

// Expects both positionals to be registered and at least one to be missing; the last line does not
// test the new document again.
std::string missing_documents(const CLI::App& app) {
    const bool old_missing = app.get_option_no_throw("alt")->count() == 0;
    const bool new_missing = app.get_option_no_throw("neu")->count() == 0;
    if (old_missing && new_missing) {
        return "Ursprungsdokument und Vergleichsdokument fehlen.";
    }
    return old_missing ? "Ursprungsdokument fehlt." : "Vergleichsdokument fehlt.";
}

// Options are reported before surplus documents: for the leftovers "c --x=1" the message names
// --x, cut at the equals sign. A lone "-" counts as a document.
std::string unexpected_argument(const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining();
    for (const auto& arg : extras) {
        if (arg.size() > 1 && arg.front() == '-') {
            return "unbekannte Option " + arg.substr(0, arg.find('='));
        }
    }
    if (!extras.empty()) {
        return "unerwartetes Argument " + extras.front() +
               " (verglichen werden genau zwei Dokumente: alt und neu)";
    }
    return "unerwartetes Argument";
}

}  // namespace

void prepare_usage(CLI::App& app) {
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "Aufruf");
    formatter->label("OPTIONS", "OPTIONEN");
    formatter->label("Positionals", "Argumente");
    formatter->label("REQUIRED", "ERFORDERLICH");
    formatter->label("TEXT", "TEXT");
    app.formatter(formatter);
    // Defaults apply to options added later, so this call precedes the flags below and the
    // program's own options.
    app.option_defaults()->group("Optionen");
    app.set_help_flag("-h,--help", "Diese Hilfe anzeigen und beenden");
    app.set_version_flag("--version", "ParaLoom " + std::string(PROGRAM_VERSION),
                         "Programmversion anzeigen und beenden");
    // The German error line comes first, then the whole usage.
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        const auto* parse = dynamic_cast<const CLI::ParseError*>(&error);
        const std::string line =
            parse != nullptr ? usage_error_line(*failed, *parse) : "Fehler: ungueltiger Aufruf.";
        return line + "\n" + failed->help();
    });
}

std::string usage_error_line(const CLI::App& app, const CLI::ParseError& error) {
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return "Fehler: " + missing_documents(app);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return "Fehler: " + unexpected_argument(app) + ".";
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr ||
        dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        // Each invalid value is blamed on --report, so another option with a validator or a typed
        // value needs its own case here.
        const std::string value = first_value(app, "--report");
        return "Fehler: ungueltiger Wert fuer --report" + (value.empty() ? "" : ": " + value) +
               " (erlaubt: detail, summary).";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // CLI11 names the option first: "--report: 1 required TEXT missing".
        const std::string what = error.what();
        const std::string name = what.substr(0, what.find(':'));
        // The example gives "--report". A message without a colon is taken whole, and its spaces
        // then lead to the general sentence.
        if (name.size() > 1 && name.front() == '-' && name.find(' ') == std::string::npos) {
            return "Fehler: Option " + name + " erwartet einen Wert.";
        }
        return "Fehler: einer Option fehlt ihr Wert.";
    }
    return "Fehler: ungueltiger Aufruf.";
}

}  // namespace lumenta::cli

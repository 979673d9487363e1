#pragma once

// The command line's usage in German: headings of the generated help, and one German line for
// every usage error, which comes before the usage on the error stream.

#include <CLI/CLI.hpp>
#include <string>

namespace lumenta::cli {

// Sets German headings and the help and version flags ("-h,--help", "--version", which prints
// "ParaLoom <version>"). Call before any option is added, so that all go under "Optionen".
void prepare_usage(CLI::App& app);

// "Fehler: ..." for a failed parse, e.g. "Fehler: Vergleichsdokument fehlt." or
// "Fehler: unbekannte Option --bogus". The app must be the one that failed to parse.
std::string usage_error_line(const CLI::App& app, const CLI::ParseError& error);

}  // namespace lumenta::cli

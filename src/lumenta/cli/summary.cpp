#include "lumenta/cli/summary.h"

#include <charconv>

namespace lumenta::cli {

std::string summary_line(const engine::CompareResult& result) {
    if (result.identical()) {
        return "Ergebnis: Die Dokumente sind auf Textebene ident.";
    }
    // to_chars ignores the locale: the decimal separator is always a point.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, result.similarity(),
                                   std::chars_format::fixed, 1)
                         .ptr;
    const std::string similarity(buffer, end);
    return "Ergebnis: " + std::to_string(result.changes.size()) + " Abweichungen (davon " +
           std::to_string(result.words_moved) + " Woerter lediglich verschoben), " +
           "Uebereinstimmung " + similarity + " Prozent.";
}

}  // namespace lumenta::cli

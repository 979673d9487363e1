/*
 * Gives a fixed sentence when the result counts as identical, otherwise one line built from the
 * number of changes, the moved words and the formatted similarity.
 */
#include "lumenta/cli/summary.h"

namespace lumenta::cli {

std::string summary_line(const engine::CompareResult& result) {
    if (result.identical()) {
        return "Ergebnis: Die Dokumente sind auf Textebene ident.";
    }
    return "Ergebnis: " + std::to_string(result.changes.size()) + " Abweichungen (davon " +
           std::to_string(result.words_moved) + " Woerter lediglich verschoben), " +
           "Uebereinstimmung " + engine::format_similarity(result.similarity()) + " Prozent.";
}

}  // namespace lumenta::cli

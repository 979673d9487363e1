/*
 * Counts down the work units of a comparison and ends it with an exception once a charge asks for
 * more than is left. The kind passed with that charge selects the German text shown to the user.
 */
#include "lumenta/engine/work_budget.h"

namespace lumenta::engine {

void WorkBudget::charge(std::uint64_t units, WorkKind kind) {
    const auto taken = static_cast<std::int64_t>(units);
    // fetch_sub returns the value before the subtraction, so spending exactly the rest is allowed:
    // with 5 left, a charge of 5 passes and the next charge of 1 throws. Nothing is given back, so
    // later charges from other threads throw too.
    if (left_.fetch_sub(taken, std::memory_order_relaxed) < taken) {
        throw CompareLimitError(work_limit_message(kind));
    }
}

std::string work_limit_message(WorkKind kind) {
    std::string what;
    switch (kind) {
        case WorkKind::alignment:
            what =
                "Die Dokumente enthalten zu viele sich wiederholende Absätze (zum Beispiel "
                "leere oder gleichlautende Absätze).";
            break;
        case WorkKind::words:
            what = "Ein Absatz ist zu lang und enthält zu viele sich wiederholende Wörter.";
            break;
        case WorkKind::pairing:
            what =
                "Zu viele Absätze wurden geändert: Ein zusammenhängender Bereich geänderter "
                "Absätze ist zu groß, um ähnliche Absätze einander zuzuordnen.";
            break;
        case WorkKind::moves:
            what =
                "Zu viele Passagen wurden gelöscht und eingefügt, um verschobenen Text zu "
                "erkennen.";
            break;
    }
    return "Der Vergleich ist zu umfangreich und wurde abgebrochen. " + what +
           " Vergleichen Sie bitte kleinere Teile der Dokumente (zum Beispiel einzelne "
           "Kapitel) oder prüfen Sie, ob die richtigen Dateien gewählt sind.";
}

}  // namespace lumenta::engine

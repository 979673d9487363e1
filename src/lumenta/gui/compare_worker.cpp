/*
 * Carries one comparison to a thread and turns its callback, return value or exception into
 * signals with Qt types.
 */
#include "lumenta/gui/compare_worker.h"

#include "lumenta/gui/diagnostics.h"

namespace lumenta::gui {

CompareWorker::CompareWorker(CompareJob job, QObject* parent)
    : QThread(parent), job_(std::move(job)) {
    qRegisterMetaType<lumenta::engine::CompareResult>();
}

CompareWorker::~CompareWorker() {
    wait();
}

void CompareWorker::run() {
    // finished_ok is the last statement of the try block and `failed` sits in the handler, so a
    // failed run does not announce success first.
    try {
        auto outcome = run_comparison(job_, [this](int percent, const std::string& text) {
            emit progress(percent, QString::fromStdString(text));
        });
        QStringList paths;
        for (const auto& path : outcome.outputs) {
            paths << QString::fromStdString(path.string());
        }
        emit finished_ok(outcome.result, paths);
    } catch (...) {
        emit failed(QString::fromStdString(diagnostic_text(std::current_exception())));
    }
}

}  // namespace lumenta::gui

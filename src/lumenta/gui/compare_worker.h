#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include "lumenta/engine/model.h"
#include "lumenta/gui/comparison_run.h"

Q_DECLARE_METATYPE(lumenta::engine::CompareResult)

namespace lumenta::gui {

// One comparison on its own thread. It receives its whole job at construction, shares no
// data with the window, and reports only through its queued signals: any number of
// `progress`, then exactly one of `finished_ok` and `failed`.
class CompareWorker : public QThread {
    Q_OBJECT

  public:
    explicit CompareWorker(CompareJob job, QObject* parent = nullptr);
    // Waits for the run to end: a worker is never destroyed while it runs.
    ~CompareWorker() override;

    const CompareJob& job() const { return job_; }

  signals:
    // Set the progress bar to `percent` and append `text` to the log.
    void progress(int percent, const QString& text);
    // The run's result and the written files, in the order written.
    void finished_ok(const lumenta::engine::CompareResult& result, const QStringList& paths);
    // The run ended with an error; the text is its full diagnostic text.
    void failed(const QString& diagnostic);

  protected:
    void run() override;

  private:
    const CompareJob job_;
};

}  // namespace lumenta::gui

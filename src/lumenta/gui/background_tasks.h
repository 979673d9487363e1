#pragma once

#include <QMetaType>
#include <QThread>
#include <atomic>
#include <string>

#include "lumenta/updater/updater.h"

Q_DECLARE_METATYPE(lumenta::updater::Manifest)

namespace lumenta::gui {

// The update check at start-up: one check_for_update on its own thread. It touches neither
// the window nor the settings store; a newer version arrives as a queued update_available.
class BackgroundTasks : public QThread {
    Q_OBJECT

  public:
    BackgroundTasks(std::string version, std::string url, updater::Connection connection,
                    QObject* parent = nullptr);
    // Stops a check still under way (within about a second) and waits for the thread.
    ~BackgroundTasks() override;

  signals:
    // The manifest of a newer version, with "available" set.
    void update_available(const lumenta::updater::Manifest& manifest);

  protected:
    void run() override;

  private:
    const std::string version_;
    const std::string url_;
    updater::Connection connection_;
    std::atomic<bool> stop_{false};
};

}  // namespace lumenta::gui

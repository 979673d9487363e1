/*
 * Runs one update check on a separate thread and signals a newer version; the connection points at
 * the object's own stop flag, which the destructor sets before it waits.
 */
#include "lumenta/gui/background_tasks.h"

namespace lumenta::gui {

BackgroundTasks::BackgroundTasks(std::string version, std::string url,
                                 updater::Connection connection, QObject* parent)
    : QThread(parent),
      version_(std::move(version)),
      url_(std::move(url)),
      connection_(std::move(connection)) {
    qRegisterMetaType<lumenta::updater::Manifest>();
    connection_.stop = &stop_;
}

BackgroundTasks::~BackgroundTasks() {
    stop_ = true;
    wait();
}

void BackgroundTasks::run() {
    // An exception leaving run() would end the program, so a failed check ends quietly.
    try {
        if (auto manifest = updater::check_for_update(version_, url_, connection_)) {
            emit update_available(*manifest);
        }
    } catch (...) {
    }
}

}  // namespace lumenta::gui

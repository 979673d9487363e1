#pragma once

#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <string>

#include "lumenta/engine/model.h"
#include "lumenta/gui/window_services.h"
#include "lumenta/updater/updater.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;

namespace lumenta::gui {

class BackgroundTasks;
class CompareWorker;
class DropZone;

// The settings store's organisation and application.
inline constexpr const char* SETTINGS_ORGANISATION = "orvel Projektentwicklung GmbH";
inline constexpr const char* SETTINGS_APPLICATION = "ParaLoom";

// What a window is built with; the defaults are the program's own.
struct WindowOptions {
    bool check_for_updates = true;  // start the background update check
    std::string update_url = std::string(updater::VERSION_URL);
    updater::Connection connection;
    WindowServices services = default_services();
};

// The widgets of the window, top to bottom. Owned by the window.
struct MainWindowWidgets {
    QScrollArea* root_scroll = nullptr;
    QWidget* root = nullptr;
    QLabel* logo = nullptr;
    QLabel* title = nullptr;
    QLabel* lang_label = nullptr;
    QComboBox* lang_combo = nullptr;
    QLabel* subtitle = nullptr;
    DropZone* zone_old = nullptr;
    DropZone* zone_new = nullptr;
    QPushButton* swap_btn = nullptr;
    QLabel* author_label = nullptr;
    QLineEdit* author_edit = nullptr;
    QLabel* report_label = nullptr;
    QComboBox* report_combo = nullptr;
    QLabel* options_label = nullptr;
    QCheckBox* chk_case = nullptr;
    QCheckBox* chk_punct = nullptr;
    QCheckBox* chk_format = nullptr;
    QLabel* format_label = nullptr;
    QRadioButton* rb_docx = nullptr;
    QRadioButton* rb_pdf = nullptr;
    QRadioButton* rb_both = nullptr;
    QLabel* target_label = nullptr;
    QComboBox* target_combo = nullptr;
    QLineEdit* target_path_edit = nullptr;
    QPushButton* target_browse = nullptr;
    QPushButton* btn_reset = nullptr;
    QPushButton* btn_compare = nullptr;
    QPushButton* btn_open = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* update_label = nullptr;
    QComboBox* update_combo = nullptr;
    QPushButton* btn_check_update = nullptr;
    QTextEdit* log = nullptr;
    QLabel* footer = nullptr;
    QLabel* legal_links = nullptr;
};

// The one window of the desktop application: two drop zones, the options, the result
// format, the target folder, the buttons, progress, the update row, the log and the footer.
// Its choices persist in the per-user settings store; see load_settings and save_settings
// for what is read and written when.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(WindowOptions options = {});
    // Waits for a comparison still running and stops the update check.
    ~MainWindow() override;

    // The selected language code, or i18n::DEFAULT_LANGUAGE without a selection.
    std::string lang() const;
    const MainWindowWidgets& widgets() const { return ui_; }
    // The worker of the last start; null before the first comparison.
    CompareWorker* worker() const { return worker_.get(); }
    bool running() const { return running_; }
    const QStringList& last_outputs() const { return last_outputs_; }
    // The folder in which the save dialog of a comparison opens.
    QString suggested_target_dir() const;
    // The text of the open-source notice in `lang`.
    static QString open_source_notice(const std::string& lang);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closing during a run waits for the worker, so no result is left half written.
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_header(QVBoxLayout* layout);
    void build_zones(QVBoxLayout* layout);
    void build_settings_rows(QVBoxLayout* layout);
    void build_action_rows(QVBoxLayout* layout);
    void build_footer(QVBoxLayout* layout);
    void connect_signals();

    void load_settings();
    void save_settings();
    void language_changed();
    void retranslate();
    void open_legal_link(const QString& link);
    void show_open_source_notice();
    void target_mode_changed();
    void update_target_row();
    void choose_fixed_target();
    void reset();
    void swap();
    void update_state();
    void append_log(const QString& text);
    void open_result();
    void open_folder(const QString& path) const;

    // A comparison run.
    void start();
    void on_progress(int percent, const QString& text);
    void on_done(const lumenta::engine::CompareResult& result, const QStringList& paths);
    void on_failed(const QString& diagnostic);

    // The update service's side in the window.
    void start_background_tasks();
    void on_update_available(const lumenta::updater::Manifest& manifest);
    void download_and_install(const updater::Manifest& manifest);
    void update_mode_changed();
    void check_update_now();

    QString t(const char* key) const;

    WindowOptions options_;
    QSettings settings_;
    MainWindowWidgets ui_;
    std::unique_ptr<CompareWorker> worker_;
    std::unique_ptr<BackgroundTasks> background_;
    QStringList last_outputs_;
    std::string revision_mode_ = "final";
    bool has_revisions_ = false;
    bool running_ = false;
    bool closing_ = false;  // the window is closing: results of a run are no longer shown
    bool links_connected_ = false;
};

}  // namespace lumenta::gui

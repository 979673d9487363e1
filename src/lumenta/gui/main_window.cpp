// The main window's construction: its rows from top to bottom, drops on the window, and the
// small operations on zones, log and result.

#include "lumenta/gui/main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "lumenta/branding/branding.h"
#include "lumenta/gui/background_tasks.h"
#include "lumenta/gui/compare_worker.h"
#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/style.h"
#include "lumenta/i18n/i18n.h"

namespace lumenta::gui {

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed on
// explicitly. The bytes are read as UTF-8, so a "ü" in a constant takes two bytes but becomes one
// character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString asset(std::string_view name) {
    return QString::fromStdString(branding::asset_path(name).string());
}

// Gives the button the dynamic property class = "linkbtn", which a style sheet can select on. The
// property is set before the button is first shown; a change after that would take effect only
// once the style is applied again.
QPushButton* link_button(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setProperty("class", QStringLiteral("linkbtn"));
    return button;
}

// The wordmark: "Para" in ORVEL_BLUE, "Loom" in ORVEL_ORANGE, a superscript "®" in INK.
QString wordmark(const QString& weight, int registered_px) {
    // An empty weight leaves the style part out, so the text inherits the weight of its label's
    // font, as the bold header title does. "600" becomes "font-weight:600;" and is inserted into
    // both word spans through %4.
    const QString style =
        weight.isEmpty() ? QString() : QStringLiteral("font-weight:%1;").arg(weight);
    // The first arg call fills %1 to %6 in the order of its arguments, so the style text is the
    // fourth argument although it appears first in the markup. The second call then fills the
    // lowest marker left, %7, with the pixel size.
    return QStringLiteral(
               "<span style=\"color:%1;%4\">%2</span>"
               "<span style=\"color:%3;%4\">%5</span>"
               "<sup style=\"color:%6;font-size:%7px;\">&reg;</sup>")
        .arg(q(ORVEL_BLUE), q(branding::PRODUCT_WORD_1), q(ORVEL_ORANGE), style,
             q(branding::PRODUCT_WORD_2), q(INK))
        .arg(registered_px);
}

}  // namespace

// The builders append to one vertical layout, so the order of their calls is the order of the rows
// on screen. Signals are connected only after all of them: filling an empty combo box selects its
// first item and emits currentIndexChanged, and a handler running at that point would find later
// members of ui_ still null. load_settings and retranslate follow, so the changes they make to
// connected widgets do reach the handlers.
MainWindow::MainWindow(WindowOptions options)
    : options_(std::move(options)), settings_(SETTINGS_ORGANISATION, SETTINGS_APPLICATION) {
    setWindowTitle(QStringLiteral("ParaLoom %1 - Dokumentenvergleich").arg(q(PROGRAM_VERSION)));
    setMinimumSize(820, 600);
    // Without this, Qt would deliver no drag to the window itself, and dragEnterEvent and
    // dropEvent would not run for files dropped beside the zones.
    setAcceptDrops(true);

    ui_.root_scroll = new QScrollArea(this);
    ui_.root_scroll->setObjectName(QStringLiteral("rootscroll"));
    // Lets the content widget grow with the viewport, which gives the log's stretch factor room to
    // act on. The scroll bars appear only when the window is smaller than the content's minimum
    // size.
    ui_.root_scroll->setWidgetResizable(true);
    ui_.root_scroll->setFrameShape(QFrame::NoFrame);
    ui_.root_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.root_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.root = new QWidget(ui_.root_scroll);
    ui_.root->setObjectName(QStringLiteral("root"));
    auto* layout = new QVBoxLayout(ui_.root);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);
    // The content widget must have its layout before it is handed to the scroll area; a layout
    // added later would leave it without a proper size.
    ui_.root_scroll->setWidget(ui_.root);
    setCentralWidget(ui_.root_scroll);

    const QIcon icon(asset(branding::LOGO_ICO));
    // When the icon is null, the window keeps the platform's default icon.
    if (!icon.isNull()) {
        setWindowIcon(icon);
    }

    build_header(layout);
    build_zones(layout);
    layout->addSpacing(16);
    build_settings_rows(layout);
    build_action_rows(layout);
    layout->addSpacing(12);
    build_footer(layout);
    connect_signals();

    load_settings();
    retranslate();
    start_background_tasks();
}

// The resets run here, while the members and the child widgets still exist; the widgets go later,
// in the QWidget base. Left to the compiler, the members would be destroyed in reverse order of
// declaration, background_ before worker_.
MainWindow::~MainWindow() {
    // The worker's destructor waits for its run; the update check is stopped and waited for.
    worker_.reset();
    background_.reset();
}

void MainWindow::build_header(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    ui_.logo = new QLabel(ui_.root);
    ui_.logo->setObjectName(QStringLiteral("logo"));
    const QPixmap logo(asset(branding::LOGO_FULL));
    // A logo that cannot be loaded leaves its label empty, and the header still shows the
    // wordmark. Scaling to a height of 52 pixels keeps the proportions of the picture.
    if (!logo.isNull()) {
        ui_.logo->setPixmap(logo.scaledToHeight(52, Qt::SmoothTransformation));
    }
    ui_.title = new QLabel(ui_.root);
    ui_.title->setObjectName(QStringLiteral("title"));
    QFont title_font(QStringLiteral("Georgia"), 20);
    title_font.setBold(true);
    ui_.title->setFont(title_font);
    ui_.title->setTextFormat(Qt::RichText);
    ui_.title->setText(wordmark(QString(), 11));
    ui_.lang_label = new QLabel(ui_.root);
    ui_.lang_label->setObjectName(QStringLiteral("lang_label"));
    ui_.lang_combo = new QComboBox(ui_.root);
    ui_.lang_combo->setObjectName(QStringLiteral("lang_combo"));
    // Each item shows the language's name and carries its code as item data. lang() reads only the
    // code, so the names can be changed freely, but the codes must stay those that i18n::tr knows.
    for (const auto& [code, name] : i18n::LANGUAGES) {
        ui_.lang_combo->addItem(q(name), q(code));
    }
    row->addWidget(ui_.logo);
    row->addSpacing(14);
    row->addWidget(ui_.title);
    row->addStretch();
    row->addWidget(ui_.lang_label);
    row->addWidget(ui_.lang_combo);
    layout->addLayout(row);

    ui_.subtitle = new QLabel(ui_.root);
    ui_.subtitle->setObjectName(QStringLiteral("subtitle"));
    ui_.subtitle->setWordWrap(true);
    layout->addWidget(ui_.subtitle);
}

void MainWindow::build_zones(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    ui_.zone_old = new DropZone(QString(), ui_.root);
    ui_.zone_new = new DropZone(QString(), ui_.root);
    // Both zones expand sideways with the same policy and share the spare width, while their
    // height stays at the size hint.
    for (auto* zone : {ui_.zone_old, ui_.zone_new}) {
        zone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    ui_.swap_btn = link_button(ui_.root);
    ui_.swap_btn->setObjectName(QStringLiteral("swap_btn"));
    auto* middle = new QVBoxLayout();
    // The equal stretches above and below keep the swap button centred vertically between the
    // zones.
    middle->addStretch();
    middle->addWidget(ui_.swap_btn, 0, Qt::AlignHCenter);
    middle->addStretch();
    row->addWidget(ui_.zone_old);
    row->addLayout(middle);
    row->addWidget(ui_.zone_new);
    layout->addLayout(row);
}

void MainWindow::build_settings_rows(QVBoxLayout* layout) {
    auto* author_row = new QHBoxLayout();
    ui_.author_label = new QLabel(ui_.root);
    ui_.author_label->setObjectName(QStringLiteral("author_label"));
    ui_.author_edit = new QLineEdit(ui_.root);
    ui_.author_edit->setObjectName(QStringLiteral("author_edit"));
    ui_.author_edit->setMaximumWidth(280);
    ui_.author_edit->setToolTip(QStringLiteral(
        "Dieser Name erscheint in Word als Autor der nachverfolgten inhaltlichen Aenderungen. "
        "Verschiebungen bleiben stets ohne Autor."));
    ui_.report_label = new QLabel(ui_.root);
    ui_.report_label->setObjectName(QStringLiteral("report_label"));
    ui_.report_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    ui_.report_combo = new QComboBox(ui_.root);
    ui_.report_combo->setObjectName(QStringLiteral("report_combo"));
    // The item has no text yet; its key is stored as item data. start() compares that key with
    // "summary", so the choice does not depend on the language shown or on the item's position.
    ui_.report_combo->addItem(QString(), QStringLiteral("detail"));
    ui_.report_combo->addItem(QString(), QStringLiteral("summary"));
    author_row->addWidget(ui_.author_label);
    author_row->addWidget(ui_.author_edit);
    author_row->addSpacing(24);
    author_row->addWidget(ui_.report_label);
    author_row->addWidget(ui_.report_combo);
    author_row->addStretch();
    layout->addLayout(author_row);

    auto* options_row = new QHBoxLayout();
    ui_.options_label = new QLabel(ui_.root);
    ui_.options_label->setObjectName(QStringLiteral("options_label"));
    ui_.chk_case = new QCheckBox(ui_.root);
    ui_.chk_case->setObjectName(QStringLiteral("chk_case"));
    ui_.chk_case->setToolTip(QStringLiteral(
        "Unterschiede, die nur in der Schreibung bestehen, werden nicht als Abweichung "
        "gewertet."));
    ui_.chk_punct = new QCheckBox(ui_.root);
    ui_.chk_punct->setObjectName(QStringLiteral("chk_punct"));
    ui_.chk_punct->setToolTip(
        QStringLiteral("Unterschiede in Satzzeichen werden nicht als Abweichung gewertet."));
    ui_.chk_format = new QCheckBox(ui_.root);
    ui_.chk_format->setObjectName(QStringLiteral("chk_format"));
    options_row->addWidget(ui_.options_label);
    options_row->addWidget(ui_.chk_case);
    options_row->addWidget(ui_.chk_punct);
    options_row->addWidget(ui_.chk_format);
    options_row->addStretch();
    layout->addLayout(options_row);

    auto* format_row = new QHBoxLayout();
    ui_.format_label = new QLabel(ui_.root);
    ui_.format_label->setObjectName(QStringLiteral("format_label"));
    format_row->addWidget(ui_.format_label);
    // The group makes the three formats exclude each other, whatever other radio buttons may later
    // share their parent widget.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // The loop runs over the addresses of the three members, because it creates each button and
    // has to store the pointer in ui_. Iterating over the pointers themselves would fill only
    // copies and leave the members null.
    for (QRadioButton** button : {&ui_.rb_docx, &ui_.rb_pdf, &ui_.rb_both}) {
        *button = new QRadioButton(ui_.root);
        (*button)->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        group->addButton(*button);
        format_row->addWidget(*button);
    }
    ui_.rb_docx->setObjectName(QStringLiteral("rb_docx"));
    ui_.rb_pdf->setObjectName(QStringLiteral("rb_pdf"));
    ui_.rb_both->setObjectName(QStringLiteral("rb_both"));
    // One format has to be checked from the start: an exclusive group then always keeps one
    // checked, which start() relies on. With none checked, make_docx and make_pdf would both be
    // false and the job would have nothing to produce.
    ui_.rb_docx->setChecked(true);
    format_row->addStretch();
    layout->addLayout(format_row);

    auto* target_row = new QHBoxLayout();
    ui_.target_label = new QLabel(ui_.root);
    ui_.target_label->setObjectName(QStringLiteral("target_label"));
    ui_.target_combo = new QComboBox(ui_.root);
    ui_.target_combo->setObjectName(QStringLiteral("target_combo"));
    ui_.target_combo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The codes are item data, as in the report combo box; the visible texts start out empty.
    for (const char* code : {"new", "old", "fixed"}) {
        ui_.target_combo->addItem(QString(), QString::fromLatin1(code));
    }
    ui_.target_path_edit = new QLineEdit(ui_.root);
    ui_.target_path_edit->setObjectName(QStringLiteral("target_path_edit"));
    // The folder cannot be typed here; a click on target_browse goes to choose_fixed_target
    // instead.
    ui_.target_path_edit->setReadOnly(true);
    ui_.target_path_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui_.target_browse = link_button(ui_.root);
    ui_.target_browse->setObjectName(QStringLiteral("target_browse"));
    target_row->addWidget(ui_.target_label);
    target_row->addWidget(ui_.target_combo);
    target_row->addWidget(ui_.target_path_edit, 1);
    target_row->addWidget(ui_.target_browse);
    target_row->addStretch(0);
    layout->addLayout(target_row);
}

void MainWindow::build_action_rows(QVBoxLayout* layout) {
    auto* buttons = new QHBoxLayout();
    ui_.btn_reset = link_button(ui_.root);
    ui_.btn_reset->setObjectName(QStringLiteral("btn_reset"));
    ui_.btn_reset->setToolTip(
        QStringLiteral("Leert beide Dateifelder fuer einen neuen Vergleich."));
    ui_.btn_compare = new QPushButton(ui_.root);
    ui_.btn_compare->setObjectName(QStringLiteral("primary"));
    // Stays disabled until update_state finds a file in both zones.
    ui_.btn_compare->setEnabled(false);
    ui_.btn_compare->setDefault(true);
    ui_.btn_compare->setToolTip(QStringLiteral("Startet den Vergleich (Eingabetaste)."));
    ui_.btn_open = link_button(ui_.root);
    ui_.btn_open->setObjectName(QStringLiteral("btn_open"));
    // Only on_done enables this button, and only when the run reported at least one output;
    // start() disables it again.
    ui_.btn_open->setEnabled(false);
    ui_.btn_open->setToolTip(QStringLiteral("Oeffnet das zuletzt erstellte Vergleichsergebnis."));
    buttons->addStretch();
    buttons->addWidget(ui_.btn_reset);
    buttons->addWidget(ui_.btn_compare);
    buttons->addWidget(ui_.btn_open);
    buttons->addStretch();
    layout->addLayout(buttons);

    ui_.progress = new QProgressBar(ui_.root);
    ui_.progress->setObjectName(QStringLiteral("progress"));
    // The range matches the percentages that on_progress passes on. QProgressBar ignores a value
    // outside its range, so the bar would then stay where it was.
    ui_.progress->setRange(0, 100);
    ui_.progress->setValue(0);
    ui_.progress->setTextVisible(false);
    layout->addWidget(ui_.progress);

    auto* update_row = new QHBoxLayout();
    ui_.update_label = new QLabel(ui_.root);
    ui_.update_label->setObjectName(QStringLiteral("update_label"));
    ui_.update_combo = new QComboBox(ui_.root);
    ui_.update_combo->setObjectName(QStringLiteral("update_combo"));
    ui_.update_combo->addItem(QString(), QStringLiteral("auto"));
    ui_.update_combo->addItem(QString(), QStringLiteral("manual"));
    ui_.btn_check_update = link_button(ui_.root);
    ui_.btn_check_update->setObjectName(QStringLiteral("btn_check_update"));
    update_row->addWidget(ui_.update_label);
    update_row->addWidget(ui_.update_combo);
    update_row->addStretch();
    update_row->addWidget(ui_.btn_check_update);
    layout->addLayout(update_row);

    ui_.log = new QTextEdit(ui_.root);
    ui_.log->setObjectName(QStringLiteral("log"));
    ui_.log->setReadOnly(true);
    ui_.log->setMinimumHeight(90);
    ui_.log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The log is the only row with a stretch factor, so it takes the spare height when the window
    // grows.
    layout->addWidget(ui_.log, 1);
}

void MainWindow::build_footer(QVBoxLayout* layout) {
    // COMPANY_LINE ends in " · " and the web host; the footer shows that host as a link.
    QString company = QString::fromStdString(branding::COMPANY_LINE());
    // The tail is cut off so that the host does not appear twice. With the host "host", the tail
    // is " · host", 7 characters, and "A · host" becomes "A". A company line that ends differently
    // is kept whole.
    const QString tail = QStringLiteral(" \u00B7 ") + q(branding::COMPANY_WEB);
    if (company.endsWith(tail)) {
        company.chop(tail.size());
    }
    ui_.footer = new QLabel(ui_.root);
    // This label shares its object name with ui_.subtitle, so a style rule for "subtitle" applies
    // to both. The name "footer" belongs to the legal links below, not to ui_.footer.
    ui_.footer->setObjectName(QStringLiteral("subtitle"));
    ui_.footer->setAlignment(Qt::AlignCenter);
    ui_.footer->setMinimumHeight(22);
    ui_.footer->setTextFormat(Qt::RichText);
    ui_.footer->setOpenExternalLinks(true);
    // The label renders rich text, so the company line is escaped; a plain "&" or "<" in it would
    // otherwise be read as markup. The wordmark is markup already and must not be escaped. All
    // five markers are filled in one call, so a "%" inside an inserted text is not taken for a
    // marker.
    ui_.footer->setText(QStringLiteral("%1 v%2 \u00B7 %3 \u00B7 <a href=\"%4\">%5</a>")
                            .arg(wordmark(QStringLiteral("600"), 8), q(PROGRAM_VERSION),
                                 company.toHtmlEscaped(), q(branding::URL_WEBSITE),
                                 q(branding::COMPANY_WEB)));
    layout->addWidget(ui_.footer);

    ui_.legal_links = new QLabel(ui_.root);
    ui_.legal_links->setObjectName(QStringLiteral("footer"));
    ui_.legal_links->setAlignment(Qt::AlignCenter);
    ui_.legal_links->setTextFormat(Qt::RichText);
    // With external links off, a click on a link emits linkActivated instead of opening the
    // browser, which leaves the reaction to the program.
    ui_.legal_links->setOpenExternalLinks(false);
    layout->addWidget(ui_.legal_links);
}

// Expects every widget named here to exist already. Passing this as the context ends each
// connection with the window and runs the handler in the window's thread. The lambdas drop the
// signals' arguments, so the handlers read the current state from the widgets.
void MainWindow::connect_signals() {
    connect(ui_.lang_combo, &QComboBox::currentIndexChanged, this, [this] { language_changed(); });
    connect(ui_.zone_old, &DropZone::fileChanged, this, [this] { update_state(); });
    connect(ui_.zone_new, &DropZone::fileChanged, this, [this] { update_state(); });
    connect(ui_.swap_btn, &QPushButton::clicked, this, [this] { swap(); });
    connect(ui_.target_combo, &QComboBox::currentIndexChanged, this,
            [this] { target_mode_changed(); });
    connect(ui_.target_browse, &QPushButton::clicked, this, [this] { choose_fixed_target(); });
    connect(ui_.btn_compare, &QPushButton::clicked, this, [this] { start(); });
    connect(ui_.btn_open, &QPushButton::clicked, this, [this] { open_result(); });
    connect(ui_.btn_reset, &QPushButton::clicked, this, [this] { reset(); });
    connect(ui_.update_combo, &QComboBox::currentIndexChanged, this,
            [this] { update_mode_changed(); });
    connect(ui_.btn_check_update, &QPushButton::clicked, this, [this] { check_update_now(); });
}

// Reads the selected language anew at each call. The run's functions use a lambda of their own,
// which keeps one language for the whole call and also accepts values for placeholders.
QString MainWindow::t(const char* key) const {
    return QString::fromStdString(i18n::tr(key, lang()));
}

std::string MainWindow::lang() const {
    // Without a selected item, currentData returns an invalid QVariant, which leads to the default
    // language.
    const QVariant code = ui_.lang_combo->currentData();
    return code.isValid() ? code.toString().toStdString() : std::string(i18n::DEFAULT_LANGUAGE);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasUrls()) {
        return;
    }
    // One supported file among the dragged ones is enough; dropEvent leaves out the rest. When
    // none is found, the event stays unaccepted and Qt sends no drop for it.
    for (const QUrl& url : data->urls()) {
        if (is_supported_document(url.toLocalFile())) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList files;
    if (const QMimeData* data = event->mimeData(); data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            // toLocalFile gives an empty text for an address that is not a local file.
            if (const QString path = url.toLocalFile(); is_supported_document(path)) {
                files << path;
            }
        }
    }
    // The order of the drop decides: of A, B and C, all supported, A becomes the old document, B
    // the new one, and C is ignored. A single file goes to the old zone if that is empty,
    // otherwise to the new zone, where it replaces any file already chosen.
    if (files.size() >= 2) {
        ui_.zone_old->set_path(files[0]);
        ui_.zone_new->set_path(files[1]);
    } else if (files.size() == 1) {
        (ui_.zone_old->path().isEmpty() ? ui_.zone_old : ui_.zone_new)->set_path(files[0]);
    }
    event->acceptProposedAction();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Must be set before the wait. wait() blocks the event loop, so signals the worker emits
    // meanwhile are queued and delivered afterwards; on_progress, on_done and on_failed then see
    // the flag and return without opening a result or a message box.
    closing_ = true;
    if (worker_ && worker_->isRunning()) {
        // The results are written under temporary names and renamed when complete: waiting
        // for the run means the program never ends with a half-written result.
        hide();
        worker_->wait();
    }
    event->accept();
}

// Clearing a zone emits fileChanged, which runs update_state and so disables the compare button;
// no direct call is needed. last_outputs_ stays, so the open button still reaches the latest
// result. A run in progress is not stopped, as it works from its own job.
void MainWindow::reset() {
    ui_.zone_old->set_path(QString());
    ui_.zone_new->set_path(QString());
    ui_.log->clear();
    ui_.progress->setValue(0);
}

void MainWindow::swap() {
    // Both paths are read before either zone is written, because the first set_path overwrites one
    // of them: (A, B) becomes (B, B) and then (B, A). With only one file chosen, the swap moves it
    // to the other zone.
    const QString old_path = ui_.zone_old->path();
    const QString new_path = ui_.zone_new->path();
    ui_.zone_old->set_path(new_path);
    ui_.zone_new->set_path(old_path);
}

void MainWindow::update_state() {
    // The check of running_ matters when a zone changes during a run: without it, choosing a file
    // would enable the button again while the worker is busy.
    ui_.btn_compare->setEnabled(!ui_.zone_old->path().isEmpty() &&
                                !ui_.zone_new->path().isEmpty() && !running_);
}

// Each call adds a paragraph of its own; an empty text gives the blank line that on_done puts
// before its summary.
void MainWindow::append_log(const QString& text) {
    ui_.log->append(text);
}

void MainWindow::open_result() {
    if (last_outputs_.isEmpty()) {
        return;
    }
    // Takes the first output in the order the worker reported them, without the preference for PDF
    // that on_done applies. When the service reports that it could not open the file, its folder
    // is opened instead.
    if (!options_.services.open_target(last_outputs_.first())) {
        open_folder(last_outputs_.first());
    }
}

void MainWindow::open_folder(const QString& path) const {
    // The service receives the path of the result itself, not of its folder. It is made absolute,
    // since a relative one would depend on the working directory.
    options_.services.open_folder(QFileInfo(path).absoluteFilePath());
}

}  // namespace lumenta::gui

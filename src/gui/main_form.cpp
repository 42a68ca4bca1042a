/*
 * Runs the wizard's window: four pages in a tab widget whose tab bar is hidden, so the buttons
 * alone move between them. Page 1 chooses the client and key date; the care area goes straight to
 * the resident overview, while the billing area goes through the prefix page to the service-type
 * list. The two runs (WB2Click, W4Click) ask through mayWrite, work inside a RunningState and hold
 * their messages in a DeferredMessages until the log is shown. FormFeedback sends progress to the
 * status bar and log lines to the memo of the page in view. Reports, previews and law checks all
 * leave as a ReportRequest through the launcher passed in.
 */
#include "gui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include "app/care_overview.h"
#include "app/conversion_log.h"
#include "app/conversion_preview.h"
#include "app/restore.h"
#include "app/run_guard.h"
#include "app/settings.h"
#include "billing/billing_conversion.h"
#include "billing/law_check.h"
#include "billing/service_type_list.h"
#include "data/catalogue.h"
#include "data/session.h"
#include "gui/button_bar.h"
#include "gui/care_page.h"
#include "gui/grid_view.h"
#include "gui/prefix_page.h"
#include "gui/progress_display.h"
#include "gui/service_type_page.h"
#include "gui/start_page.h"
#include "gui/wizard_texts.h"
#include "platform/local_time.h"
#include "platform/path.h"

namespace {

// Holds back the messages of a conversion run until the page shows its log: the user reads
// "Umstellung erfolgreich beendet." (or the engine's error) in front of the log, not the grid.
class DeferredMessages final : public kelmora::Feedback {
  public:
    explicit DeferredMessages(kelmora::Feedback& target) : target_(target) {}
    // Only messages are held back; progress and log lines below go through at once, so the status
    // bar and the memo follow the run while it works.
    void message(kelmora::Severity s, const std::string& text) override {
        held_.emplace_back(s, text);
    }
    void progressStarted(int total) override { target_.progressStarted(total); }
    void progressAdvanced(int done) override { target_.progressAdvanced(done); }
    void progressFinished() override { target_.progressFinished(); }
    void logLineWritten(const std::string& line) override { target_.logLineWritten(line); }
    // The closing information of a run also names the backup written before it.
    void nameBackup(const std::string& dir) { backupDir_ = dir; }
    // Passes the held messages on in the order they arrived. A closing message is an Information
    // whose text starts with "Umstellung " and ends with "beendet."; for example, "Umstellung
    // erfolgreich beendet." gets the backup directory appended, but only if nameBackup was given a
    // non-empty one.
    void flush() {
        for (const auto& [s, text] : held_) {
            const bool closing = s == kelmora::Severity::Information &&
                                 text.rfind("Umstellung ", 0) == 0 && text.size() > 8 &&
                                 text.compare(text.size() - 8, 8, "beendet.") == 0;
            target_.message(
                s, closing && !backupDir_.empty()
                       ? text + "\n\nSicherung der Tabellen vor der Umstellung: " + backupDir_
                       : text);
        }
        // Emptied, so a second flush does not show the same messages again.
        held_.clear();
    }

  private:
    kelmora::Feedback& target_;
    std::string backupDir_;
    // Each entry keeps its severity, so flush passes on errors as errors and information as
    // information.
    std::vector<std::pair<kelmora::Severity, std::string>> held_;
};

}  // namespace

namespace kelmora::gui {

namespace {

// Rows of a selection grid whose mark field holds `mark`.
int markedRows(const data::MemTable& rows, const char* field, const char* mark) {
    // A closed table gives -1, and then the loop does not run and the count is 0.
    const int f = rows.isOpen() ? rows.fieldIndex(field) : -1;
    int marked = 0;
    for (int i = 0; f >= 0 && i < static_cast<int>(rows.recordCount()); ++i) {
        const auto& v = rows.at(i, f);
        // Only string values equal to the mark count; any other value, such as a number or an
        // empty field, adds nothing.
        marked += v.is<std::string>() && v.as<std::string>() == mark;
    }
    return marked;
}

// The question before a run: how many residents or service types (`how`: with which
// prefix), and where the backup goes.
std::string runQuestion(int count, const char* what, const std::string& backups,
                        const std::string& how = {}) {
    // For example, (3, "Betreute", "C:\B") gives "3 Betreute werden umgestellt. Vorher wird eine
    // Sicherung nach C:\B geschrieben. Umstellung jetzt starten?". A non-empty `how` goes right
    // after "werden" and must bring its own leading space.
    return std::to_string(count) + " " + what + " werden" + how +
           " umgestellt. Vorher wird eine Sicherung nach " + backups +
           " geschrieben. Umstellung jetzt starten?";
}

// The marks (and grades) of a selection grid's rows, in the table's order.
std::vector<std::string> selectionOf(const data::MemTable& rows,
                                     std::initializer_list<const char*> fields) {
    // The values are taken column by column: all rows of the first field, then all rows of the
    // second. Two snapshots are therefore only equal when every mark and every grade is the same.
    std::vector<std::string> out;
    // A closed table gives an empty list, which mayLeaveEdits takes as nothing to lose.
    if (!rows.isOpen()) return out;
    for (const char* field : fields) {
        const int f = rows.fieldIndex(field);
        for (int i = 0; f >= 0 && i < static_cast<int>(rows.recordCount()); ++i) {
            const auto& v = rows.at(i, f);
            // A non-string value becomes an empty string, so each row still keeps its place in the
            // snapshot.
            out.push_back(v.is<std::string>() ? v.as<std::string>() : std::string());
        }
    }
    return out;
}

// The client area the window opens with. fitToScreen also uses it as the room when no screen is
// known.
constexpr int kClientWidth = 1063;
constexpr int kClientHeight = 599;

std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

// What a conversion reports reaches the user through the given feedback (messages), the
// status bar (progress) and the memo of the page in view (log lines, as they are written);
// everything is passed on as well.
class MainForm::FormFeedback final : public Feedback {
  public:
    // Messages go only to the outer feedback. The other three calls update the window first and
    // then pass the call on.
    FormFeedback(MainForm& form, Feedback& outer) : form_(form), outer_(outer) {}
    void message(Severity severity, const std::string& text) override {
        outer_.message(severity, text);
    }
    void progressStarted(int total) override {
        form_.progress_->started(total);
        outer_.progressStarted(total);
    }
    void progressAdvanced(int done) override {
        form_.progress_->advanced(done);
        outer_.progressAdvanced(done);
        // A run on a large client takes a while: the window keeps drawing itself (no clicks
        // or keys reach it), and a request to close it is answered.
        if (form_.running_ && (!repainted_.isValid() || repainted_.elapsed() > 100)) {
            repainted_.restart();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    void progressFinished() override {
        form_.progress_->finished();
        outer_.progressFinished();
    }
    void logLineWritten(const std::string& line) override {
        // A log line goes to the service-type memo only while that page is in view; on any other
        // page it goes to the care page's memo.
        const bool billing = form_.pages_->currentWidget() == form_.serviceTypePage_;
        (billing ? form_.serviceTypePage_->memo() : form_.carePage_->memo())
            ->appendPlainText(QString::fromStdString(line));
        outer_.logLineWritten(line);
    }

  private:
    MainForm& form_;
    Feedback& outer_;
    QElapsedTimer repainted_;
};

// While a run works: the busy cursor, the status line, the page's buttons and menus off, and
// the window drawn once before the work starts (the confirmation gone from the screen).
// Buttons the run's code has already switched off stay off afterwards.
class MainForm::RunningState {
  public:
    // Constructed around the run and destroyed right after it. Only buttons that are enabled now
    // are recorded, so the destructor turns those back on and nothing else. For example, "weiter"
    // switched off by WB2Click before this point stays off.
    RunningState(MainForm& form, QWidget* page, QMenu* selectionMenu)
        : form_(form), selectionMenu_(selectionMenu) {
        form_.running_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        form_.runStatus_->setText(texts::kRunning);
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->isEnabled()) {
                b->setEnabled(false);
                switchedOff_.push_back(b);
            }
        selectionMenu_->setEnabled(false);
        // The window is drawn once before the run takes over the thread, without taking clicks or
        // keys.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Undoes the constructor. running_ is cleared last, so progress calls made up to that point
    // still keep the window drawn.
    ~RunningState() {
        for (QPushButton* b : switchedOff_) b->setEnabled(true);
        selectionMenu_->setEnabled(true);
        form_.runStatus_->clear();
        QApplication::restoreOverrideCursor();
        form_.running_ = false;
    }
    // A copy would restore the cursor and the buttons a second time when it was destroyed.
    RunningState(const RunningState&) = delete;
    RunningState& operator=(const RunningState&) = delete;

  private:
    MainForm& form_;
    QMenu* selectionMenu_;
    std::vector<QPushButton*> switchedOff_;
};

MainForm::MainForm(platform::FileSystem& files, MainFormOptions options, Feedback& messages,
                   ReportLauncher reports, QWidget* parent)
    : QMainWindow(parent), messages_(messages), reports_(std::move(reports)), files_(files) {
    setObjectName("MainForm");
    // The suite's forms use Tahoma; where it is missing, a sans serif of similar width.
    QFont tahoma = font();
    tahoma.setFamilies({"Tahoma", "Liberation Sans", "DejaVu Sans"});
    tahoma.setStyleHint(QFont::SansSerif);
    setFont(tahoma);
    // Made before the pages are connected and before startUp, which already reports through it.
    feedback_ = std::make_unique<FormFeedback>(*this, messages_);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    startPage_ = new StartPage;
    carePage_ = new CarePage;
    prefixPage_ = new PrefixPage;
    serviceTypePage_ = new ServiceTypePage;
    pages_->addTab(startPage_, texts::kStartTab);
    pages_->addTab(carePage_, texts::kCareTab);
    pages_->addTab(prefixPage_, texts::kPrefixTab);
    pages_->addTab(serviceTypePage_, texts::kServiceTypeTab);
    setCentralWidget(pages_);

    progress_ = new ProgressDisplay;
    runStatus_ = new QLabel;
    runStatus_->setObjectName("RunStatus");
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(runStatus_);
    statusBar()->addWidget(progress_, 1);
    // Lets eventFilter see key presses on the tab widget before it acts on them.
    pages_->installEventFilter(this);

    connect(startPage_->next(), &QPushButton::clicked, this, &MainForm::W1Click);
    connect(startPage_->restoreBackup(), &QPushButton::clicked, this, &MainForm::restoreClicked);
    connect(carePage_->next(), &QPushButton::clicked, this, &MainForm::WB2Click);
    connect(prefixPage_->next(), &QPushButton::clicked, this, &MainForm::W3Click);
    connect(serviceTypePage_->next(), &QPushButton::clicked, this, &MainForm::W4Click);
    connect(startPage_->quit(), &QPushButton::clicked, this, &QWidget::close);
    // A date refused by the key-date edit is shown as an error message.
    connect(startPage_->keyDate(), &KeyDateEdit::refused, this,
            [this](const QString& why) { feedback_->message(Severity::Error, why.toStdString()); });
    connect(prefixPage_->back(), &QPushButton::clicked, this,
            [this] { pages_->setCurrentWidget(startPage_); });
    connect(serviceTypePage_->back(), &QPushButton::clicked, this, &MainForm::backToPrefix);
    connect(carePage_->quit(), &QPushButton::clicked, this, &QWidget::close);
    connect(serviceTypePage_->quit(), &QPushButton::clicked, this, &QWidget::close);
    connect(carePage_->overviewCompressed(), &QAction::triggered, this,
            [this] { openReport(ReportKind::OverviewCompressed); });
    connect(carePage_->overviewDetailed(), &QAction::triggered, this,
            [this] { openReport(ReportKind::OverviewDetailed); });
    connect(carePage_->stationOverview(), &QAction::triggered, this,
            [this] { openReport(ReportKind::StationOverview); });
    connect(carePage_->protocol(), &QAction::triggered, this,
            [this] { openReport(ReportKind::Protocol); });
    connect(serviceTypePage_->protocol(), &QAction::triggered, this,
            [this] { openReport(ReportKind::Protocol); });
    connect(carePage_->preview(), &QAction::triggered, this, [this] { openPreview(false); });
    connect(carePage_->lawCheck(), &QAction::triggered, this, &MainForm::openLawCheck);
    connect(serviceTypePage_->preview(), &QAction::triggered, this, [this] { openPreview(true); });
    connect(serviceTypePage_->lawCheck(), &QAction::triggered, this,
            &MainForm::openBillingLawCheck);
    // Each page change restarts the timer read by pageJustChanged and lays out the grids and
    // button bars again.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        pageShown_.start();
        layoutStep();
    });

    // startUp runs before fitToScreen, so the minimum size is taken from pages that are already
    // filled.
    startUp(options);
    fitToScreen();
}

void MainForm::fitToScreen() {
    // No smaller than every page needs to show all of its texts (the tab widget's minimum
    // covers all pages), unless the screen is smaller still: then the pages scroll.
    const QSize room =
        screen() ? screen()->availableGeometry().size() : QSize(kClientWidth, kClientHeight);
    // The frame is not known before the window is shown: room for a usual title bar.
    const QSize frame(16, 40);
    // For example, 1366×768 of available room gives 1350×728; the limit never drops below 320×240,
    // even on a tiny screen. The window starts at 1063 × (599 + status bar height), grown to the
    // minimum size and capped at the limit.
    const QSize fits = (room - frame).expandedTo(QSize(320, 240));
    setMinimumSize(minimumSizeHint().boundedTo(fits));
    resize(QSize(kClientWidth, kClientHeight + statusBar()->sizeHint().height())
               .expandedTo(minimumSize())
               .boundedTo(fits));
}

void MainForm::closeEvent(QCloseEvent* event) {
    // A run in progress cannot be interrupted: the close is ignored and the reason appears in the
    // status line.
    if (running_) {
        // Said where the user looks, without a box that would wait inside the run.
        runStatus_->setText(QString(texts::kRunning) + ". " + texts::kCannotCloseWhileRunning);
        QApplication::beep();
        event->ignore();
        return;
    }
    // Unsaved marks on the page in view are asked about before the window closes.
    if (!mayLeaveEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    // The tab widget would use Ctrl+Tab and Ctrl+PageUp/PageDown to change pages. Here Ctrl+Tab
    // moves the focus forward and Ctrl+Shift+Tab (Backtab) moves it back, and the page keys are
    // swallowed, so no page is reached except through its buttons.
    if (watched == pages_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            switch (key->key()) {
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                    focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                       !(key->modifiers() & Qt::ShiftModifier));
                    return true;
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                    return true;
                default:
                    break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reports the marks that could be lost. It is empty on page 1, on page 3, and on a page whose grid
// is hidden after its run.
std::vector<std::string> MainForm::currentEdits() const {
    QWidget* page = pages_->currentWidget();
    // After a run the page shows its log instead of the grid: nothing is left to lose.
    if (page == carePage_ && care_ && !carePage_->grid()->isHidden())
        return selectionOf(care_->table(), {"Umstellen", "PGrad"});
    if (page == serviceTypePage_ && serviceTypes_ && !serviceTypePage_->grid()->isHidden())
        return selectionOf(serviceTypes_->rows(), {"X"});
    return {};
}

bool MainForm::mayLeaveEdits() {
    // Nothing to lose where no selection is shown (page 1 or 3, a page after its run).
    const std::vector<std::string> now = currentEdits();
    // An empty snapshot, or one equal to the baseline taken when the page was filled, lets the
    // user leave without a question.
    if (now.empty() || now == editBaseline_) return true;
    const bool care = pages_->currentWidget() == carePage_;
    if (!ask_(this, texts::kLeaveEditsTitle,
              care ? texts::kLeaveEditsCare : texts::kLeaveEditsBilling, texts::kLeaveEditsGoOn))
        return false;
    // The current marks become the new baseline, so leaving again with the same marks does not
    // ask.
    takeEditBaseline();  // asked once is enough
    return true;
}

void MainForm::backToPrefix() {
    if (!mayLeaveEdits()) return;
    pages_->setCurrentWidget(prefixPage_);
    prefixPage_->prefix()->setFocus();
}

// Releases the grids' references to the lists before the members that hold the lists are
// destroyed.
MainForm::~MainForm() {
    // The grids let go of the lists before the conversions that own them go away.
    carePage_->releaseOverview();
    serviceTypePage_->releaseList();
}

Feedback& MainForm::feedback() {
    return *feedback_;
}

void MainForm::startUp(const MainFormOptions& options) {
    // The program directory keeps a trailing separator, so it can be joined directly with client_
    // and file names, as in programDir_ + client_ + "_Kelmora.log".
    programDir_ = app::withSeparator(options.programDir);
    tempDir_ = options.tempDir.empty() ? app::privateTempDir() : options.tempDir;
    setWindowTitle(QString::fromStdString(app::windowCaption()));

    work_ = std::make_unique<app::ClientWork>(files_, programDir_);
    areas_ = app::programAreas(files_, programDir_);
    startPage_->setProgramAreas(areas_);
    // Pages change only through the wizard's buttons.
    pages_->tabBar()->hide();
    if (areas_.empty()) {
        // Nothing to convert: the user is told where it was looked for, and the program ends.
        startPage_->next()->setEnabled(false);
        startPage_->restoreBackup()->setEnabled(false);
        feedback_->message(Severity::Warning, texts::noSuiteMessage(programDir_));
        // With started_ false, the caller ends the program after the warning has been shown.
        started_ = false;
    } else {
        startPage_->selectArea(0);
        startPage_->next()->setEnabled(true);
        // started_ depends only on whether the table session could start.
        started_ = startSession();
    }
    startPage_->keyDate()->setFocus();
    // Leaves the status bar's progress display in its idle state at start.
    progress_->finished();
}

// A settings error is folded into a failed session result, so both cases give the same
// kSessionStartError message; the status text itself is not shown.
bool MainForm::startSession() {
    auto settings = app::loadSettings(files_, programDir_);
    auto session =
        settings.isOk()
            ? data::Session::start({tempDir_, programDir_, settings.value().tablePassword}, files_)
            : Result<std::unique_ptr<data::Session>>(settings.status());
    if (!session.isOk()) {
        feedback_->message(Severity::Error, data::kSessionStartError);
        return false;
    }
    session_ = std::move(session).value();
    return true;
}

// settle returns false for a refused date, and nothing is taken over then. Client and key date are
// re-read each time, so later pages use what page 1 shows now.
bool MainForm::takeStartPage() {
    // A date still being typed counts, and a refused one stops here.
    if (!startPage_->keyDate()->settle()) return false;
    client_ = textOf(startPage_->client());
    keyDate_ = germanDateText(startPage_->keyDate()->date()).toStdString();
    return true;
}

void MainForm::W1Click() {
    const int area = startPage_->selectedArea();
    // Does nothing when no valid area is selected or when no session was started.
    if (area < 0 || area >= static_cast<int>(areas_.size()) || !session_) return;
    if (!takeStartPage()) return;
    // A wrong client number is told on page 1, where it can be mended.
    if (Status chosen = work_->choose(client_); !chosen.isOk()) {
        feedback_->message(Severity::Error, chosen.message());
        return;
    }
    const std::string dir = work_->clientDir();
    // In the billing area, only the existence of the service-type table is checked here. Locking
    // and recovery wait until W3Click.
    if (areas_[static_cast<std::size_t>(area)].kind == app::ProgramArea::Kind::Billing) {
        // The client is opened when page 3 is left; what it lacks is said here already.
        if (!session_->exists(dir, data::tables::kServiceTypes)) {
            feedback_->message(Severity::Error,
                               texts::noServiceTypeTableMessage(dir, data::tables::kServiceTypes));
            return;
        }
        pages_->setCurrentWidget(prefixPage_);
        prefixPage_->prefix()->setFocus();
        return;
    }
    if (!session_->exists(dir, data::tables::kResidents)) {
        feedback_->message(Severity::Error, texts::noResidentsMessage(dir));
        return;
    }
    // In the care path, clientDir_ is set only after the residents table is known to exist.
    clientDir_ = dir;
    if (!openClient()) return;
    pages_->setCurrentWidget(carePage_);
    // The grid lets go of the old overview before care_ is replaced.
    carePage_->releaseOverview();
    care_ = std::make_unique<app::CareOverview>(*session_, clientDir_, keyDate_);
    if (Status s = care_->load(); !s.isOk()) {
        feedback_->message(Severity::Error, s.message());
        // On a load failure the page stays empty, and care_ keeps the unloaded overview.
        carePage_->updateForRows();  // an empty page: "weiter" stays disabled
        return;
    }
    carePage_->showOverview(*care_);
    takeEditBaseline();
    carePage_->grid()->setFocus();
    layoutStep();
}

bool MainForm::openClient() {
    // The client is locked exclusively before any recovery or work.
    if (Status locked = work_->lock(app::ClientLock::Mode::Exclusive); !locked.isOk()) {
        feedback_->message(Severity::Error, locked.message());
        return false;
    }
    if (!recoverClient()) return false;
    // Said when the client is opened, so that the suite can be closed before any work; the
    // run asks again before it writes.
    const auto locks = work_->suiteLocks();
    // Open suite tables only cause a warning here; mayWrite asks about them again before anything
    // is written.
    if (!locks.empty())
        feedback_->message(Severity::Warning,
                           app::suiteLocksMessage(client_, locks) +
                               "\n\nVor dem Schreiben wird noch einmal gefragt.");
    return true;
}

// WB2Click, W3Click and W4Click ignore a click that comes within the double-click interval after a
// page change. pageShown_ is invalid until the first page change, and then nothing is ignored.
bool MainForm::pageJustChanged() const {
    return pageShown_.isValid() && pageShown_.elapsed() < QApplication::doubleClickInterval();
}

bool MainForm::mayWrite(const std::string& confirmation) {
    // The callback is called with the suite locks found and decides whether to go on despite them.
    // A refusal stops before any confirmation.
    if (!work_->mayWrite([&](const std::vector<std::string>& found) {
            return ask_(this, "Tabellen geöffnet?",
                        app::suiteLocksMessage(client_, found) +
                            "\n\nNur fortfahren, wenn sicher ist, dass die Dateien von einem "
                            "Absturz übrig sind und niemand mit den Tabellen arbeitet.",
                        "Trotzdem fortfahren");
        }))
        return false;
    // An empty confirmation, as used by the restore, skips the run question.
    if (confirmation.empty()) return true;
    // The preview is offered where the decision is made; after it the question comes again.
    const bool billingArea = pages_->currentWidget() == serviceTypePage_;
    // Choosing the preview opens it and then asks the same question again, until the user chooses
    // Run or Cancel.
    for (;;) {
        switch (askRun_(this, "Umstellung starten", confirmation)) {
            case RunAnswer::Run:
                return true;
            case RunAnswer::Cancel:
                return false;
            case RunAnswer::Preview:
                openPreview(billingArea);
                break;
        }
    }
}

// Uses the table password of the started session. Only the success of the call is passed on.
bool MainForm::recoverClient() {
    return work_->recover(*feedback_, session_->config().tablePassword).isOk();
}

void MainForm::restoreClicked() {
    // Unlike W1Click, no program area is needed; the client is chosen and opened just as for a
    // run.
    if (!session_ || !takeStartPage()) return;
    if (Status chosen = work_->choose(client_); !chosen.isOk()) {
        feedback_->message(Severity::Error, chosen.message());
        return;
    }
    const std::string dir = work_->clientDir();
    clientDir_ = dir;
    if (!openClient()) return;
    const app::ClientPlace place{programDir_, client_, clientDir_};
    auto backups = app::restorableBackups(session_->fileSystem(), place);
    if (!backups.isOk()) {
        feedback_->message(Severity::Error, backups.status().message());
        return;
    }
    // With no backups found, the user is told where they were looked for, and no choice is
    // offered.
    if (backups.value().empty()) {
        feedback_->message(
            Severity::Information,
            "Für Mandant " + client_ + " gibt es keine Sicherung in " +
                app::BackupStore(session_->fileSystem(), programDir_, client_).root() + ".");
        return;
    }
    const auto chosen = chooseBackup_(this, client_, backups.value());
    if (!chosen) return;
    // Only the question about open suite tables is asked; there is no run confirmation.
    if (!mayWrite("")) return;
    app::ConversionLog log(files_, programDir_, client_, *feedback_);
    // Suite locks the user chose to ignore in mayWrite are recorded in the log before the restore.
    if (const auto& goneBy = work_->suiteLocksGoneBy(); !goneBy.empty())
        log.write(app::suiteLocksIgnoredLine(goneBy));
    // Whatever the session had loaded of the client is stale after the restore, and what it
    // still holds open would keep Windows from putting the files back.
    session_->forget(clientDir_);
    session_->fileSystem().closeFilesIn(clientDir_);
    auto restored = app::restoreClient(session_->fileSystem(), place, *chosen, log);
    if (!restored.isOk()) {
        feedback_->message(Severity::Error, restored.status().message());
        return;
    }
    const auto& r = restored.value();
    feedback_->message(Severity::Information,
                       "Die Sicherung vom " + r.restored.takenAt() + " (" + r.restored.kind +
                           ") wurde zurückgespielt. Die Tabellen davor sind in " +
                           r.safetyCopy.dir + " gesichert.");
}

void MainForm::WB2Click() {
    // Needs a loaded overview; a click just after the page change is ignored.
    if (!care_ || pageJustChanged()) return;
    if (Status s = care_->checkBeforeRun(); !s.isOk()) {
        feedback_->message(Severity::Error, s.message());
        return;
    }
    const std::string backups =
        app::BackupStore(session_->fileSystem(), programDir_, client_).root();
    // The question names how many residents will be converted and where the backup goes; Cancel
    // leaves the page as it is.
    if (!mayWrite(runQuestion(care_->residentsToConvert(), "Betreute", backups))) return;
    // These buttons are switched off before RunningState, so it does not turn them back on; only
    // "beenden" is enabled again after the run.
    carePage_->next()->setEnabled(false);
    carePage_->quit()->setEnabled(false);
    carePage_->preview()->setEnabled(false);  // after the run there is nothing to foresee
    carePage_->previewDetail()->setEnabled(false);
    carePage_->memo()->clear();
    serviceTypePage_->memo()->clear();
    carePage_->header()->setText(QString(texts::kProtocolHeading) +
                                 QString::fromStdString(programDir_ + client_) + "_Kelmora.log)");
    // Local to this run: whatever it holds is passed to feedback_ by the flush at the end.
    DeferredMessages messages(*feedback_);
    carePage_->suspendGrid();
    carePage_->showLog();  // the run's lines appear as they are written
    app::ClientRunOutcome done;
    {
        // The inner scope ends RunningState before the messages are shown, so the cursor, buttons
        // and menu are back when the message boxes appear.
        RunningState running(*this, carePage_, carePage_->selectionMenu());
        // An error is among the held messages.
        done = work_->run(*session_, app::RunKind::CareLevels, messages,
                          [&](LineLog& log, Feedback& held) {
                              return care_->run(log, held, platform::todayText()).status();
                          });
    }
    // Named after the run, when the backup directory is known, so the closing message can name it.
    messages.nameBackup(done.backupDir);
    // Remembered for openReport, which then prints the protocol from the memo instead of the log
    // file.
    logLostLines_ = done.lostLogLines;
    carePage_->resumeGrid();
    carePage_->showLog();
    carePage_->quit()->setEnabled(true);
    // Comes last, so the messages appear over the log and not over the grid.
    messages.flush();
}

void MainForm::W3Click() {
    if (!session_ || pageJustChanged()) return;
    // An empty prefix is refused before the client is chosen or opened.
    const std::string prefix = textOf(prefixPage_->prefix());
    if (prefix.empty()) {
        feedback_->message(Severity::Error, billing::kPrefixMissing);
        return;
    }
    if (!takeStartPage()) return;
    if (Status chosen = work_->choose(client_); !chosen.isOk()) {
        feedback_->message(Severity::Error, chosen.message());
        return;
    }
    const std::string dir = work_->clientDir();
    clientDir_ = dir;
    if (!openClient()) return;
    // The list is kept while the client directory stays the same; for another client the grid lets
    // go of the old list before a new one is made.
    if (!serviceTypes_ || serviceTypesDir_ != dir) {
        serviceTypePage_->releaseList();
        serviceTypes_ = std::make_unique<billing::ServiceTypeList>(*session_, dir);
        serviceTypesDir_ = dir;
        serviceTypePage_->showList(*serviceTypes_);
    }
    if (Status s = serviceTypes_->checkPrefix(prefix); !s.isOk()) {
        feedback_->message(Severity::Error, s.message());
        return;
    }
    // The grid is suspended while the list is filled and resumed before the result is checked, so
    // it is resumed on every path.
    serviceTypePage_->suspendGrid();
    auto filled = serviceTypes_->fill(prefix);
    serviceTypePage_->resumeGrid();
    if (!filled.isOk()) {
        feedback_->message(Severity::Error, filled.status().message());
        return;
    }
    // A prefix already in use, or a client without service types, keeps the user on page 3.
    if (filled.value() == billing::ServiceTypeList::Fill::PrefixInUse) {
        feedback_->message(Severity::Error, serviceTypes_->prefixInUseMessage());
        return;
    }
    if (filled.value() == billing::ServiceTypeList::Fill::NoServiceTypes) {
        feedback_->message(Severity::Error, texts::noServiceTypesMessage(dir));
        return;
    }
    pages_->setCurrentWidget(serviceTypePage_);
    // All listed service types start out marked, and that state is the baseline mayLeaveEdits
    // compares against.
    serviceTypePage_->selectAll();
    serviceTypePage_->showPrefix(QString::fromStdString(prefix));
    takeEditBaseline();
    serviceTypePage_->grid()->setFocus();
    layoutStep();
}

void MainForm::W4Click() {
    if (!serviceTypes_ || !session_ || pageJustChanged()) return;
    billing::BillingOptions options;
    // The options are read from page 3 now, so any change made there after W3Click is used.
    options.prefix = textOf(prefixPage_->prefix());
    options.keepTexts = prefixPage_->keepTexts()->isChecked();
    options.adjustTexts = prefixPage_->adjustTexts()->isChecked();
    billing::BillingConversion conversion(*session_, clientDir_, client_, keyDate_,
                                          platform::todayText(), options);
    if (Status s = conversion.checkBeforeRun(*serviceTypes_); !s.isOk()) {
        feedback_->message(Severity::Error, s.message());
        return;
    }
    const std::string backups =
        app::BackupStore(session_->fileSystem(), programDir_, client_).root();
    // The count is the number of rows whose "X" field holds "J", which is the marked service
    // types.
    if (!mayWrite(runQuestion(markedRows(serviceTypes_->rows(), "X", "J"), "Leistungsarten",
                              backups, " mit dem Präfix \"" + options.prefix + "\"")))
        return;
    serviceTypePage_->next()->setEnabled(false);
    serviceTypePage_->quit()->setEnabled(false);
    serviceTypePage_->back()->setEnabled(false);  // the run has used this prefix
    serviceTypePage_->preview()->setEnabled(false);
    serviceTypePage_->previewDetail()->setEnabled(false);
    carePage_->memo()->clear();
    serviceTypePage_->memo()->clear();
    // Taken before the run, which decides below whether the page changes at all.
    const bool listed = serviceTypes_->rows().isOpen();
    DeferredMessages messages(*feedback_);
    serviceTypePage_->suspendGrid();
    if (listed) serviceTypePage_->showLog();  // the run's lines appear as they are written
    app::ClientRunOutcome done;
    {
        RunningState running(*this, serviceTypePage_, serviceTypePage_->selectionMenu());
        done = work_->run(*session_, app::RunKind::Billing, messages,
                          [&](LineLog& log, Feedback& held) {
                              return conversion.run(*serviceTypes_, log, held).status();
                          });
    }
    messages.nameBackup(done.backupDir);
    logLostLines_ = done.lostLogLines;
    const Status result = done.status;
    serviceTypePage_->resumeGrid();
    // Without a list nothing was converted and the page stays as it is; the window can still
    // be closed through its frame.
    if (!listed) return messages.flush();
    if (!result.isOk()) {
        // The run is over, and "weiter" and "beenden" stay disabled.
        serviceTypePage_->grid()->hide();
        return messages.flush();
    }
    // The heading names the log path reported by the run.
    serviceTypePage_->header()->setText(QString(texts::kProtocolHeading) +
                                        QString::fromStdString(done.logPath) + ")");
    serviceTypePage_->showLog();
    serviceTypePage_->quit()->setEnabled(true);
    messages.flush();
}

// Only the billing area gets the billing protocol name; anything else, including no valid
// selection, gets the care name.
std::string MainForm::protocolName() const {
    const int area = startPage_->selectedArea();
    const bool billingArea =
        area >= 0 && area < static_cast<int>(areas_.size()) &&
        areas_[static_cast<std::size_t>(area)].kind == app::ProgramArea::Kind::Billing;
    return billingArea ? texts::kProtocolNameBilling : texts::kProtocolNameCare;
}

void MainForm::openReport(ReportKind kind) {
    const bool overview =
        kind == ReportKind::OverviewCompressed || kind == ReportKind::OverviewDetailed;
    // The two overviews need a loaded care overview with at least one row; the other kinds go on.
    if (overview && (!care_ || care_->table().recordCount() == 0)) {
        feedback_->message(Severity::Information, texts::kReportNotPossible);
        return;
    }
    if (!reports_) return;
    // When log lines were lost, the protocol is printed from the memo of the page in view, under a
    // line that says why.
    if (kind == ReportKind::Protocol && logLostLines_) {
        // The log file lacks lines the window showed: the print takes them from the window,
        // so that it is never blank and says why.
        const bool billingArea = pages_->currentWidget() == serviceTypePage_;
        const QStringList shown =
            (billingArea ? serviceTypePage_->memo() : carePage_->memo())->toPlainText().split('\n');
        std::vector<std::string> lines = {
            "Die Protokolldatei " + programDir_ + client_ +
                "_Kelmora.log konnte nicht vollständig geschrieben werden; hier stehen die Zeilen "
                "dieses Laufs, wie das Fenster sie gezeigt hat.",
            ""};
        for (const QString& line : shown) lines.push_back(line.toStdString());
        showLines(texts::kProtocol, std::move(lines));
        return;
    }
    ReportRequest request;
    request.kind = kind;
    request.programDir = programDir_;
    request.client = client_;
    // The key date is read again from page 1 rather than taken from keyDate_.
    request.keyDate = germanDateText(startPage_->keyDate()->date()).toStdString();
    const int area = startPage_->selectedArea();
    // request.area keeps its default when no valid area is selected.
    if (area >= 0 && area < static_cast<int>(areas_.size()))
        request.area = areas_[static_cast<std::size_t>(area)].kind;
    request.protocolName = protocolName();
    request.protocolDir = programDir_;
    request.protocolFileName = client_ + "_Kelmora.log";
    request.session = session_.get();
    request.careLevels = care_.get();
    request.parent = this;
    reports_(request);
}

void MainForm::openPreview(bool billingArea) {
    if (!session_ || !reports_) return;
    const app::PreviewPlace place{*session_, clientDir_, client_, keyDate_, platform::todayText()};
    // Starts as an empty, successful result. Each branch replaces it, or returns when its list is
    // missing.
    Result<std::vector<std::string>> lines = std::vector<std::string>();
    if (billingArea) {
        if (!serviceTypes_) return;
        billing::BillingOptions options;
        options.prefix = textOf(prefixPage_->prefix());
        options.keepTexts = prefixPage_->keepTexts()->isChecked();
        options.adjustTexts = prefixPage_->adjustTexts()->isChecked();
        lines = app::previewBillingConversion(place, *serviceTypes_, options,
                                              serviceTypePage_->previewDetail()->isChecked());
    } else {
        if (!care_) return;
        // The care preview uses the overview rows as they are now marked, with detail when
        // previewDetail is checked.
        lines = app::previewCareConversion(place, care_->table(),
                                           carePage_->previewDetail()->isChecked());
    }
    showLines(texts::kPreview, std::move(lines));
}

void MainForm::openLawCheck() {
    if (!care_ || !reports_) return;
    auto lines = care_->lawCheckLines(client_);
    showLines(texts::kLawCheck, std::move(lines));
}

void MainForm::openBillingLawCheck() {
    if (!serviceTypes_ || !reports_) return;
    showLines(texts::kLawCheck,
              billing::billingLawCheckLines(*session_, clientDir_, client_, keyDate_,
                                            *serviceTypes_, textOf(prefixPage_->prefix())));
}

void MainForm::showLines(const char* title, Result<std::vector<std::string>> lines) {
    // A failed result is shown as an error, and no report is opened.
    if (!lines.isOk()) {
        feedback_->message(Severity::Error, lines.status().message());
        return;
    }
    ReportRequest request;
    request.kind = ReportKind::Preview;
    request.programDir = programDir_;
    request.client = client_;
    request.keyDate = keyDate_;
    request.previewTitle = title;
    request.previewLines = std::move(lines).value();
    request.session = session_.get();
    request.parent = this;
    reports_(request);
}

void MainForm::layoutStep() {
    carePage_->grid()->fitColumns();
    serviceTypePage_->grid()->fitColumns();
    // Every bar as wide as the one in view (the pages share the window's width).
    auto* current = pages_->currentWidget();
    // Falls back to the tab widget's width when no page is in view.
    int width = current ? current->width() : pages_->width();
    // A visible bar lays out its buttons to its own width; hidden bars use the width of the page
    // in view. The buttons of every page are therefore already placed for the width that page will
    // have.
    for (ButtonBar* bar :
         {startPage_->bar(), carePage_->bar(), prefixPage_->bar(), serviceTypePage_->bar()})
        bar->placeButtons(bar->isVisible() ? bar->width() : width);
}

void MainForm::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first, so the widths read by layoutStep are already the
    // new ones.
    QMainWindow::resizeEvent(event);
    layoutStep();
}

}  // namespace kelmora::gui

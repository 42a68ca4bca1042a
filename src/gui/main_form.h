#pragma once
// The wizard's main window (MainForm): four pages in PageControl1 that only move forward,
// the status bar with the progress display RzPGS, the program's one database session, and
// the conversions of the chosen client. Start-up happens in the constructor: program and
// temporary directory, caption, program areas and, when at least one area is offered, the
// session; started() tells whether the program can go on.
//
// Messages reach the user only through the Feedback given to the constructor; the window
// adds its own progress display and log memo to what a conversion reports.

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/client_lock.h"
#include "app/client_work.h"
#include "app/environment.h"
#include "core/feedback.h"
#include "gui/question.h"
#include "gui/report_launcher.h"
#include "gui/restore_dialog.h"

class QLabel;
class QTabWidget;

namespace kelmora::data {
class Session;
}
namespace kelmora::app {
class CareOverview;
}
namespace kelmora::billing {
class ServiceTypeList;
}

namespace kelmora::gui {

class CarePage;
class PrefixPage;
class ProgressDisplay;
class ServiceTypePage;
class StartPage;

struct MainFormOptions {
    std::string programDir;  // where the suite lies; a trailing separator is added
    std::string tempDir;     // the session's private directory; empty: the platform's + KELMORA
};

class MainForm final : public QMainWindow {
    Q_OBJECT
  public:
    // `files`: the disk the wizard works on, for as long as the form lives.
    MainForm(platform::FileSystem& files, MainFormOptions options, Feedback& messages,
             ReportLauncher reports = {}, QWidget* parent = nullptr);
    ~MainForm() override;

    // False when the session could not be started: the user has been told, and the program
    // ends.
    bool started() const { return started_; }

    const std::string& programDir() const { return programDir_; }
    const std::string& tempDir() const { return tempDir_; }
    const std::vector<app::ProgramArea>& programAreas() const { return areas_; }
    // As taken from page 1 by the last "weiter" on page 1 or 3.
    const std::string& client() const { return client_; }
    const std::string& keyDate() const { return keyDate_; }
    data::Session* session() const { return session_.get(); }
    app::CareOverview* careLevels() const { return care_.get(); }
    billing::ServiceTypeList* serviceTypes() const { return serviceTypes_.get(); }
    // The window's feedback: messages to the user, progress in the status bar, log lines in
    // the memo of page 2.
    Feedback& feedback();

    QTabWidget* pages() const { return pages_; }
    StartPage* startPage() const { return startPage_; }
    CarePage* carePage() const { return carePage_; }
    PrefixPage* prefixPage() const { return prefixPage_; }
    ServiceTypePage* serviceTypePage() const { return serviceTypePage_; }
    ProgressDisplay* progress() const { return progress_; }

    // How "Sicherung zurückspielen…" asks which backup to put back, and how the window asks
    // before a run or when the suite's lock files are there (tests answer instead).
    void setBackupChooser(BackupChooser chooser) { chooseBackup_ = chooser; }
    void setAsk(AskFn ask) { ask_ = ask; }
    void setAskBeforeRun(AskRunFn ask) { askRun_ = ask; }

    // Grid columns to their contents and stretched; the bottom bars' buttons placed.
    void layoutStep();

    // True while a run works: the window cannot close, print and menus are off.
    bool running() const { return running_; }
    // The status line beside the progress ("Umstellung läuft – bitte warten" during a run).
    QLabel* runStatus() const { return runStatus_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // During a run the window stays open and says why; with edits on page 2 or 4 that no run
    // has taken yet, it asks first.
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+Tab and Ctrl+PgUp/PgDn would turn the hidden tabs: they move the focus instead.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class FormFeedback;
    class RunningState;
    // The size of the suite's form, or what the screen has room for; the window never needs
    // more than the available screen.
    void fitToScreen();
    // The marks and grades of page 2 (or the marks of page 4) as they stand; compared with
    // editBaseline_ to know whether leaving the page loses edits.
    std::vector<std::string> currentEdits() const;
    void takeEditBaseline() { editBaseline_ = currentEdits(); }
    // True when nothing is lost by leaving the page, or the user agreed to lose it.
    bool mayLeaveEdits();
    // Back from page 4 to the prefix.
    void backToPrefix();

    void startUp(const MainFormOptions& options);
    bool startSession();
    // Takes the key date and the client of page 1; false when the key date being typed was
    // refused (the user has been told).
    bool takeStartPage();
    // Puts back the backup of an unfinished run of the chosen client before its tables are
    // read; false when that failed (the user has been told).
    // Takes the lock of the chosen client (clientDir_) and puts back an unfinished run; false
    // when another Kelmora works on the client or the put-back failed (the user was told).
    bool openClient();
    bool recoverClient();
    // Before anything is written: the suite's lock files (the user may go on, which the log
    // then records) and, for a run, the confirmation. False: nothing is to be written.
    bool mayWrite(const std::string& confirmation);
    // True while a click may still be the second half of the double click that changed the
    // page: such a click is ignored.
    bool pageJustChanged() const;
    void restoreClicked();
    void W1Click();
    void WB2Click();
    void W3Click();
    void W4Click();
    void openReport(ReportKind kind);
    // The preview of page 2's (or page 4's) conversion as set up now.
    void openPreview(bool billingArea);
    // The Prüfliste of page 2's overview as set up now.
    void openLawCheck();
    // The billing Prüfliste of page 4's list as marked now.
    void openBillingLawCheck();
    // Shows computed lines as a report under `title`, or the error that stopped them.
    void showLines(const char* title, Result<std::vector<std::string>> lines);
    std::string protocolName() const;

    Feedback& messages_;
    ReportLauncher reports_;
    std::unique_ptr<FormFeedback> feedback_;
    bool started_ = true;
    std::string programDir_, tempDir_, client_, keyDate_, clientDir_;
    std::vector<app::ProgramArea> areas_;
    bool logLostLines_ = false;  // the last run's log file lacks lines the window showed
    bool running_ = false;
    std::vector<std::string> editBaseline_;
    platform::FileSystem& files_;
    std::unique_ptr<data::Session> session_;
    std::unique_ptr<app::CareOverview> care_;
    std::unique_ptr<billing::ServiceTypeList> serviceTypes_;
    std::string serviceTypesDir_;
    BackupChooser chooseBackup_ = chooseBackupToRestore;
    AskFn ask_ = askToGoOn;
    AskRunFn askRun_ = askBeforeRun;
    std::unique_ptr<app::ClientWork> work_;  // the client chosen on page 1, and its lock
    QElapsedTimer pageShown_;

    QTabWidget* pages_;
    StartPage* startPage_;
    CarePage* carePage_;
    PrefixPage* prefixPage_;
    ServiceTypePage* serviceTypePage_;
    ProgressDisplay* progress_;
    QLabel* runStatus_;
};

}  // namespace kelmora::gui

/*
 * Each fixture builds a fresh demo suite in a temporary directory and opens the main window on it.
 * The window gets a Recorder as its feedback and a lambda that collects report requests, and the
 * free functions answer and answerRun are installed as its questions. SetUp then clicks through
 * page 1 and asserts which page opened. The answers are steered by the globals questions,
 * answerYes and previewsWanted; SetUp resets the first two, and answerRun counts previewsWanted
 * down itself. Members are destroyed in reverse order, so form_ goes before recorder_ and suite_,
 * and the directory and the recorder outlive the window that uses them.
 */
#pragma once
// What the wizard's tests share: a recorder for messages, the user's answers to questions,
// a demo suite, and the window opened on page 2 (care) or page 3 (billing). Everything is
// in an unnamed namespace: each test file has its own answers.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "gui/user_input.h"
#include "support/disk.h"

#include "app/backup.h"
#include "app/care_overview.h"
#include "app/environment.h"
#include "billing/service_type_list.h"
#include "care/grade_mapping.h"
#include "data/session.h"
#include "data/suite_tables.h"
#include "demo/demo_suite.h"
#include "gui/button_bar.h"
#include "gui/care_page.h"
#include "gui/grid_view.h"
#include "gui/la_copy_form.h"
#include "gui/main_form.h"
#include "gui/mem_table_model.h"
#include "gui/progress_display.h"
#include "gui/report_preview.h"
#include "gui/service_type_page.h"
#include "gui/wizard_texts.h"
#include "support/dir_snapshot.h"
#include "support/temp_dir.h"

// Failures name Qt's texts as text, not as bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kelmora::gui {
namespace {

namespace fs = std::filesystem;

// One call of Feedback::message as the Recorder keeps it. The defaulted equality lets a test
// compare a whole vector of expected messages in a single EXPECT_EQ.
struct Message {
    Severity severity;
    std::string text;
    bool operator==(const Message&) const = default;
};

// Lets gtest print a Message in a failure, as the severity's underlying integer, a colon and the
// text.
inline std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << static_cast<int>(m.severity) << ":" << m.text;
}

// Answers every message at once and remembers everything it was told.
class Recorder final : public Feedback {
  public:
    std::vector<Message> messages;
    std::vector<std::string> lines;
    // Empty until progressStarted is called, so a test can tell a run that never started progress
    // from one started with a total of 0.
    std::optional<int> total;
    // Every value passed to progressAdvanced, in order; tests read back() as the count the run
    // reached last.
    std::vector<int> advances;
    // Counts calls of progressFinished, so a test can demand that it came exactly once.
    int finished = 0;
    void message(Severity s, const std::string& t) override { messages.push_back({s, t}); }
    void progressStarted(int t) override { total = t; }
    void progressAdvanced(int done) override { advances.push_back(done); }
    void progressFinished() override { ++finished; }
    // Stores the line before calling onLine, so a hook that counts lines sees this line already
    // recorded.
    void logLineWritten(const std::string& line) override {
        lines.push_back(line);
        if (onLine) onLine(line);
    }
    std::function<void(const std::string&)> onLine;  // a test's hand in the middle of a run
};

// The user's answers to the window's questions: what was asked, and yes or no.
std::vector<std::string> questions;
// Free-standing state that answer and answerRun read. Each fixture's SetUp sets it back to true,
// and tests that set it to false rely on that or restore it themselves.
bool answerYes = true;
// Records only the question's text, the third argument; parent, title and last argument are
// ignored. The reply is whatever answerYes holds at the moment of the call.
inline bool answer(QWidget*, const std::string&, const std::string& text, const std::string&) {
    questions.push_back(text);
    return answerYes;
}
// The question before a run: answered "Vorschau anzeigen" while previewsWanted > 0, then as
// answerYes says.
int previewsWanted = 0;
// Each call uses up one wanted preview before answerYes is consulted. With previewsWanted 1 and
// answerYes false, the first call returns Preview and the second Cancel: two questions in all.
inline RunAnswer answerRun(QWidget*, const std::string&, const std::string& text) {
    questions.push_back(text);
    if (previewsWanted > 0) {
        --previewsWanted;
        return RunAnswer::Preview;
    }
    return answerYes ? RunAnswer::Run : RunAnswer::Cancel;
}

// Looks up a descendant by object name. EXPECT_NE rather than ASSERT, so a missing widget fails
// the test with its name while the caller still receives the null.
template <typename T>
T* child(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Creates or truncates the file with a single byte; the tests that use it care only that the file
// exists.
inline void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

// Separators become "-", so a menu's whole layout can be compared with one flat list.
inline QStringList menuTexts(const QMenu* menu) {
    QStringList out;
    // The texts as shown: without the mark of the Alt shortcut.
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? "-" : QString(a->text()).remove('&'));
    return out;
}

// Empty lines are dropped here, and toQt drops empty strings too, because tests compare the two
// results with each other.
inline QStringList lines(const QPlainTextEdit* memo) {
    return memo->toPlainText().split('\n', Qt::SkipEmptyParts);
}

inline QStringList toQt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        if (!s.empty()) out << QString::fromStdString(s);
    return out;
}

// A program directory with the demo suite of one client, 9999, unencrypted.
class DemoSuite {
  public:
    // A failure to write the suite is reported, but construction goes on; the fixture's later
    // ASSERTs then stop the test.
    DemoSuite() {
        demo::DemoOptions options;
        options.residents = 45;  // the residents made to order, one case each
        options.password = "";
        const Status s = demo::writeDemoSuite(test::disk(), dir_.path(), options);
        EXPECT_TRUE(s.isOk()) << s.message();
    }
    // Tests append names straight to this, as in programDir() + "9999".
    std::string programDir() const { return dir_.file(""); }
    // The window's temporary directory lies inside the suite's own directory, so it is removed
    // with the TempDir.
    std::string tempDir() const { return dir_.file("tmp/KELMORA"); }

  private:
    test::TempDir dir_;
};

class CarePathTest : public ::testing::Test {
  protected:
    // With the first area left as preselected, W1 takes the care path. The ASSERT on TabSheet2
    // stops the test if page 1 refused the client.
    void SetUp() override {
        form_ = std::make_unique<MainForm>(
            test::disk(), MainFormOptions{suite_.programDir(), suite_.tempDir()}, recorder_,
            [this](const ReportRequest& r) { reports_.push_back(r); });
        ASSERT_TRUE(form_->started());
        form_->setAsk(answer);
        form_->setAskBeforeRun(answerRun);
        // Cleared after the window is built, so nothing left over from an earlier test counts.
        questions.clear();
        answerYes = true;
        child<QPushButton>(form_.get(), "W1")->click();
        ASSERT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet2");
        model_ = form_->carePage()->model();
        ASSERT_NE(model_, nullptr);
        ASSERT_NE(form_->careLevels(), nullptr);
    }
    // The table behind the care-level overview. Tests move its cursor with moveTo(row) and read
    // fields there, which relies on model row n being table record n.
    data::MemTable& overview() { return form_->careLevels()->table(); }
    // Column 9 is "Umstellen" (see the headers in GridShowsTheOverview); each entry is "Y" or "N".
    std::vector<std::string> marks() {
        std::vector<std::string> out;
        for (int row = 0; row < model_->rowCount(); ++row)
            out.push_back(model_->text(row, 9).toStdString());
        return out;
    }

    DemoSuite suite_;
    Recorder recorder_;
    std::vector<ReportRequest> reports_;
    std::unique_ptr<MainForm> form_;
    // Borrowed from the page; null until SetUp sets it.
    MemTableModel* model_ = nullptr;
};

class BillingPathTest : public ::testing::Test {
  protected:
    // Clicking RG1_1 before W1 chooses the billing area, which leads to page 3 instead of page 2.
    void SetUp() override {
        form_ = std::make_unique<MainForm>(
            test::disk(), MainFormOptions{suite_.programDir(), suite_.tempDir()}, recorder_,
            [this](const ReportRequest& r) { reports_.push_back(r); });
        ASSERT_TRUE(form_->started());
        form_->setAsk(answer);
        form_->setAskBeforeRun(answerRun);
        questions.clear();
        answerYes = true;
        child<QRadioButton>(form_.get(), "RG1_1")->click();
        child<QPushButton>(form_.get(), "W1")->click();
        ASSERT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet3");
    }
    // Valid only after SetUp. More than two rows are demanded because tests address rows 0, 1 and
    // 2 and the last one.
    void toPage4() {
        child<QPushButton>(form_.get(), "W3")->click();
        ASSERT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet4");
        model_ = form_->serviceTypePage()->model();
        ASSERT_NE(model_, nullptr);
        ASSERT_GT(model_->rowCount(), 2);
    }
    // On page 4 the mark is in column 2 and reads "J" or "N".
    std::vector<std::string> marks() {
        std::vector<std::string> out;
        for (int row = 0; row < model_->rowCount(); ++row)
            out.push_back(model_->text(row, 2).toStdString());
        return out;
    }

    DemoSuite suite_;
    Recorder recorder_;
    std::vector<ReportRequest> reports_;
    std::unique_ptr<MainForm> form_;
    // Null until toPage4, or until a test fetches it itself.
    MemTableModel* model_ = nullptr;
};

}  // namespace
}  // namespace kelmora::gui

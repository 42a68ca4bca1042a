// The wizard by keyboard and while it works: the focus and the tab order of each page, the
// Alt shortcuts, Enter and Esc, the grids' keys; the window during a run; edits that are not
// left without a question; page 4's prefix and "zurück"; sorting the overview for viewing.

#include <set>

#include "gui/wizard_support.h"

namespace kelmora::gui {
namespace {

// The object names the focus visits from the focused widget on, Tab after Tab.
std::vector<std::string> tabWalk(int steps, Qt::Key key = Qt::Key_Tab) {
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
        input::keyClick(QApplication::focusWidget(), key);
        QWidget* w = QApplication::focusWidget();
        names.push_back(w ? w->objectName().toStdString() : "(keines)");
    }
    return names;
}

std::string focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() : "(keines)";
}

// The Alt letter of a text ("&weiter" -> 'w'), 0 for none.
QChar mnemonicOf(const QString& text) {
    const qsizetype at = text.indexOf('&');
    return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
}

class CareKeys : public CarePathTest {
  protected:
    void SetUp() override {
        CarePathTest::SetUp();
        form_->show();
        ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
        QApplication::setActiveWindow(form_.get());
    }
    QWidget* grid() { return child<GridView>(form_.get(), "DBAdvGrid1"); }
};

TEST(WizardKeys, PageOneStartsInTheKeyDateAndTabsTopToBottom) {
    DemoSuite suite;
    Recorder r;
    MainForm form(test::disk(), {suite.programDir(), suite.tempDir()}, r);
    form.show();
    ASSERT_TRUE(input::waitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(focusName(), "D1");
    EXPECT_EQ(tabWalk(5),
              (std::vector<std::string>{"E1", "RG1_0", "RestoreBackup", "StartQuit", "W1"}));
    EXPECT_EQ(tabWalk(2, Qt::Key_Backtab),
              (std::vector<std::string>{"StartQuit", "RestoreBackup"}));
    // Enter in the client number goes on, as "weiter" does.
    child<QLineEdit>(&form, "E1")->setFocus();
    input::keyClick(child<QLineEdit>(&form, "E1"), Qt::Key_Return);
    EXPECT_EQ(form.pages()->currentWidget()->objectName(), "TabSheet2");
}

TEST(WizardKeys, EveryButtonAndMenuEntryHasItsOwnAltLetter) {
    DemoSuite suite;
    Recorder r;
    MainForm form(test::disk(), {suite.programDir(), suite.tempDir()}, r);
    for (int page = 0; page < form.pages()->count(); ++page) {
        std::set<QChar> letters;
        QWidget* shown = form.pages()->widget(page);
        auto take = [&](const QString& text, const std::string& what) {
            const QChar letter = mnemonicOf(text);
            EXPECT_FALSE(letter.isNull()) << "Seite " << page + 1 << ": " << what;
            EXPECT_TRUE(letters.insert(letter).second)
                << "Seite " << page + 1 << ": " << what << " doppelt";
        };
        // The wizard's own controls (Qt's calendar has its own keys).
        auto own = [](const QObject* o) {
            return !o->objectName().isEmpty() && !o->objectName().startsWith("qt_");
        };
        for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
            if (own(b)) take(b->text(), b->objectName().toStdString());
        for (QLabel* l : shown->findChildren<QLabel*>())
            if (l->buddy()) take(l->text(), l->objectName().toStdString());
        for (QMenu* menu : shown->findChildren<QMenu*>()) {
            if (!own(menu)) continue;
            std::set<QChar> inMenu;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                const QChar letter = mnemonicOf(a->text());
                EXPECT_FALSE(letter.isNull()) << a->objectName().toStdString();
                EXPECT_TRUE(inMenu.insert(letter).second) << a->objectName().toStdString();
            }
        }
    }
}

TEST_F(CareKeys, GridKeysTabToTheButtonsAndSpaceMarks) {
    grid()->setFocus();
    EXPECT_EQ(tabWalk(3), (std::vector<std::string>{"B1", "DB1", "WB2"}));
    grid()->setFocus();
    EXPECT_EQ(tabWalk(1, Qt::Key_Backtab), (std::vector<std::string>{"WB2"}));
    // Ctrl+Tab leaves the grid too, and never turns the page.
    grid()->setFocus();
    input::keyClick(grid(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusName(), "B1");
    EXPECT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet2");
    // Space toggles the mark of the current row, whatever column is current.
    auto* view = child<GridView>(form_.get(), "DBAdvGrid1");
    int row = 0;
    while (row < model_->rowCount() && model_->text(row, 8).isEmpty()) ++row;  // with a grade
    ASSERT_LT(row, model_->rowCount());
    view->setCurrentIndex(model_->index(row, 3));
    view->setFocus();
    const QString before = model_->text(row, 9);
    input::keyClick(view, Qt::Key_Space);
    EXPECT_NE(model_->text(row, 9), before);
    input::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model_->text(row, 9), before);
}

TEST_F(CareKeys, EscapeAndBeendenAskBeforeEditsAreLost) {
    // Unchanged: Esc leaves at once.
    {
        DemoSuite other;
        Recorder r;
        MainForm form(test::disk(), {other.programDir(), other.tempDir()}, r);
        form.setAsk(answer);
        child<QPushButton>(&form, "W1")->click();
        form.show();
        ASSERT_TRUE(input::waitForWindowExposed(&form));
        questions.clear();
        input::keyClick(child<GridView>(&form, "DBAdvGrid1"), Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(questions.empty());
    }
    // A mark changed: Esc asks; "no" keeps the window and the edit.
    ASSERT_TRUE(model_->setData(model_->index(0, 9), Qt::Unchecked, Qt::CheckStateRole) ||
                model_->setData(model_->index(0, 8), "G3", Qt::EditRole));
    questions.clear();
    answerYes = false;
    input::keyClick(grid(), Qt::Key_Escape);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], texts::kLeaveEditsCare);
    EXPECT_TRUE(form_->isVisible());
    // "beenden" asks the same; "yes" leaves.
    answerYes = true;
    child<QPushButton>(form_.get(), "B1")->click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(CareKeys, WhileTheRunWorksTheWindowSaysSoAndStaysOpen) {
    bool looked = false;
    recorder_.onLine = [&](const std::string&) {
        if (looked) return;
        looked = true;
        EXPECT_TRUE(form_->running());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(form_->runStatus()->text(), texts::kRunning);
        EXPECT_FALSE(child<QPushButton>(form_.get(), "DB1")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(form_.get(), "B1")->isEnabled());
        EXPECT_FALSE(form_->carePage()->selectionMenu()->isEnabled());
        // Closing now is refused, and the status line says why.
        EXPECT_FALSE(form_->close());
        EXPECT_TRUE(form_->isVisible());
        EXPECT_NE(form_->runStatus()->text().indexOf("erst schließen"), -1);
    };
    child<QPushButton>(form_.get(), "WB2")->click();
    EXPECT_TRUE(looked);
    // Afterwards: the cursor, the status line and "Drucken" as before; the window closes.
    EXPECT_FALSE(form_->running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form_->runStatus()->text().isEmpty());
    EXPECT_TRUE(child<QPushButton>(form_.get(), "DB1")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(form_.get(), "B1")->isEnabled());
    questions.clear();
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(questions.empty());  // the run took the edits
}

TEST_F(CareKeys, SortingIsForViewingOnlyAndNumbersSortAsNumbers) {
    auto* view = child<GridView>(form_.get(), "DBAdvGrid1");
    overview().moveTo(0);
    const std::string firstInTable = overview().text("BNR").value();
    // "Btr #" descending: the internal numbers as numbers (10 after 9).
    view->sortByColumn(1, Qt::DescendingOrder);
    std::vector<long> numbers;
    for (int row = 0; row < model_->rowCount(); ++row)
        numbers.push_back(model_->text(row, 1).toLong());
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
    // The table keeps its order; a mark set in the sorted view lands on its resident.
    overview().moveTo(0);
    EXPECT_EQ(overview().text("BNR").value(), firstInTable);
    const QString resident = model_->text(0, 1);
    int row = 0;
    while (row < model_->rowCount() && model_->text(row, 8).isEmpty()) ++row;
    ASSERT_LT(row, model_->rowCount());
    const QString who = model_->text(row, 1), before = model_->text(row, 9);
    ASSERT_TRUE(model_->setData(model_->index(row, 9), before == "Y" ? Qt::Unchecked : Qt::Checked,
                                Qt::CheckStateRole));
    for (overview().first(); !overview().eof(); overview().next()) {
        if (overview().text("INTBNR").value() != who.toStdString()) continue;
        EXPECT_NE(overview().text("Umstellen").value(), before.toStdString());
    }
    EXPECT_EQ(model_->text(0, 1), resident);
    // Back to the table's order.
    view->sortByColumn(-1, Qt::AscendingOrder);
    EXPECT_EQ(model_->text(0, 0).toStdString(), firstInTable);
}

TEST_F(CareKeys, RowsWithoutAValidLevelSayWhy) {
    int red = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (care::isCareLevel(model_->text(row, 6).toStdString())) continue;
        ++red;
        EXPECT_FALSE(model_->data(model_->index(row, 3), Qt::ToolTipRole).toString().isEmpty())
            << row;
    }
    EXPECT_GT(red, 0);
}

class BillingKeys : public BillingPathTest {};

TEST_F(BillingKeys, PageFourShowsThePrefixAndGoesBackToPageThree) {
    toPage4();
    EXPECT_EQ(child<QLabel>(form_.get(), "PrefixShown")->text(),
              "Präfix der neuen Leistungsarten: PG_");
    // The confirmation names the prefix.
    answerYes = false;
    questions.clear();
    child<QPushButton>(form_.get(), "W4")->click();
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions.back().find("mit dem Präfix \"PG_\""), std::string::npos)
        << questions.back();
    // "zurück" without edits goes to page 3 at once; with edits it asks first.
    questions.clear();
    child<QPushButton>(form_.get(), "ServiceTypesBack")->click();
    EXPECT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet3");
    EXPECT_TRUE(questions.empty());
    toPage4();
    form_->serviceTypePage()->toggleCurrent();
    child<QPushButton>(form_.get(), "ServiceTypesBack")->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], texts::kLeaveEditsBilling);
    EXPECT_EQ(form_->pages()->currentWidget()->objectName(), "TabSheet4");
    answerYes = true;
}

TEST(WizardStart, TheSuitesLockFilesAreNamedWhenTheClientIsOpened) {
    DemoSuite suite;
    touch(suite.programDir() + "9999/PDOXUSRS.LCK");
    Recorder r;
    MainForm form(test::disk(), {suite.programDir(), suite.tempDir()}, r);
    child<QPushButton>(&form, "W1")->click();
    EXPECT_EQ(form.pages()->currentWidget()->objectName(), "TabSheet2");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].severity, Severity::Warning);
    EXPECT_NE(r.messages[0].text.find("PDOXUSRS.LCK"), std::string::npos) << r.messages[0].text;
}

}  // namespace
}  // namespace kelmora::gui

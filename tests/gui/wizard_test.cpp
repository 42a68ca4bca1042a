// The wizard driven as a user drives it, headless: page 1 with and without program areas,
// the session that cannot start, clients that do not exist, the care-level path from page 1
// to the log memo and the billing path through the prefix checks to the log memo, on the demo
// suite; the grids' models, menus, check boxes and double click; the progress display; the
// copy dialog's option boxes and input checks. Messages are answered by a recorder.

#include "gui/wizard_support.h"
#include "support/disk.h"

namespace kelmora::gui {
namespace {

// ---------------------------------------------------------------------------------------
// Page 1 and start-up

TEST(WizardStart, ProgramAreasFollowTheSuitesFiles) {
    struct Case {
        std::vector<const char*> files;
        QStringList items;
    };
    const QString both = "Grundprogramme KMV.curo/KMV.velbo";
    const QString curo = "Grundprogramme KMV.curo";
    const QString velbo = "Grundprogramme KMV.velbo";
    const QString billing = "Abrechnung und Kontierung KMV.velbo";
    // File names count whatever their case ("curo.exe" is found). The library file alone offers
    // nothing: the billing item appears only together with the second executable.
    const Case cases[] = {
        {{"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"}, {both, billing}},
        {{"CURO.EXE", "VELBO.EXE"}, {both}},
        {{"curo.exe"}, {curo}},
        {{"VELBO.EXE"}, {velbo}},
        {{"VELBO.EXE", "kelmoratool.dll"}, {velbo, billing}},
        {{"CURO.EXE", "KelmoraTool.DLL"}, {curo}},
        {{"KelmoraTool.DLL"}, {}},
        {{}, {}},
    };
    // Each case gets its own directory, recorder and window, so no file of an earlier case is
    // seen.
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const char* f : c.files) touch(dir.file(f));
        Recorder r;
        MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r);
        const QString where = QString::number(static_cast<int>(c.files.size())) + " files";
        auto* rg1 = child<QGroupBox>(&form, "RG1");
        QStringList items;
        // Compared in the order findChildren returns the buttons.
        for (const auto* radio : rg1->findChildren<QRadioButton*>())
            items << radio->text().remove('&');  // the Alt shortcut's mark
        EXPECT_EQ(items, c.items) << where.toStdString();
        const bool offered = !c.items.isEmpty();
        // Without a program the user is told and the program ends: no dead page 1.
        EXPECT_EQ(form.started(), offered);
        EXPECT_EQ(child<QPushButton>(&form, "W1")->isEnabled(), offered);
        // The page tabs stay hidden in both outcomes; pages change only through the buttons.
        EXPECT_TRUE(form.pages()->tabBar()->isHidden());
        EXPECT_EQ(form.session() != nullptr, offered);
        if (offered) {
            // Whenever any area is offered, the first one is preselected.
            EXPECT_TRUE(child<QRadioButton>(rg1, "RG1_0")->isChecked());
            EXPECT_TRUE(r.messages.empty());
        } else {
            // Nothing to convert is said, with where it was looked for.
            EXPECT_EQ(
                r.messages,
                (std::vector<Message>{{Severity::Warning, texts::noSuiteMessage(dir.file(""))}}));
        }
    }
}

TEST(WizardStart, FirstPageControlsAndCaption) {
    test::TempDir dir;
    touch(dir.file("CURO.EXE"));
    Recorder r;
    MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r);
    EXPECT_EQ(form.windowTitle().toStdString(), app::windowCaption());
    EXPECT_EQ(form.programDir(), dir.file(""));
    EXPECT_EQ(form.pages()->objectName(), "PageControl1");
    // Exactly four pages, named TabSheet1 to TabSheet4; the fixtures' page checks rely on these
    // names.
    ASSERT_EQ(form.pages()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.pages()->widget(i)->objectName(), QString("TabSheet%1").arg(i + 1));
    EXPECT_EQ(form.pages()->tabText(0), "Auswahl Stichtag");
    EXPECT_EQ(form.pages()->currentIndex(), 0);

    auto* d1 = child<QDateEdit>(&form, "D1");
    EXPECT_EQ(d1->date(), QDate(2017, 1, 1));
    EXPECT_EQ(d1->minimumDate(), QDate(2016, 6, 30));
    EXPECT_EQ(d1->maximumDate(), QDate(3000, 12, 31));
    EXPECT_EQ(d1->displayFormat(), "dd.MM.yyyy");
    EXPECT_TRUE(d1->calendarPopup());
    EXPECT_EQ(d1->calendarWidget()->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    d1->setDate(QDate(2016, 1, 1));  // before the earliest date: refused
    // The refused date is replaced by the minimum, not left at the earlier 01.01.2017.
    EXPECT_EQ(d1->date(), QDate(2016, 6, 30));

    auto* e1 = child<QLineEdit>(&form, "E1");
    EXPECT_EQ(e1->text(), "9999");
    e1->clear();
    // Six digits typed, four kept: E1 takes at most four characters, so "123456" becomes "1234".
    input::keyClicks(e1, "123456");
    EXPECT_EQ(e1->text(), "1234");

    const auto* explanation = child<QLabel>(&form, "StartExplanation");
    const QStringList text = explanation->text().split('\n');
    // Twelve lines with the blank ones counted, since split keeps empty parts here.
    ASSERT_EQ(text.size(), 12);
    EXPECT_EQ(text[0],
              "Mit Hilfe dieses Programms können Sie die Umstellung von Pflegestufen auf "
              "Pflegegrade automatisch vornehmnen lassen.");
    EXPECT_TRUE(text[1].isEmpty());
    EXPECT_TRUE(text[8].endsWith("werden "));
    EXPECT_EQ(child<QPushButton>(&form, "W1")->text(), "&weiter");
    EXPECT_FALSE(form.progress()->isTextVisible());
    EXPECT_EQ(form.progress()->objectName(), "RzPGS");
    // The progress bar sits in the status bar, outside the pages.
    EXPECT_EQ(form.progress()->parentWidget(), form.statusBar());
}

TEST(WizardStart, SessionThatCannotStartEndsTheProgram) {
    test::TempDir dir;
    touch(dir.file("CURO.EXE"));
    touch(dir.file("blocker"));  // a file where the private directory should be made
    Recorder r;
    // The private directory is asked for below the file "blocker", so it cannot be made and the
    // session does not start. The one message is the fixed session start error.
    MainForm form(test::disk(), {dir.path(), dir.file("blocker/KELMORA")}, r);
    EXPECT_FALSE(form.started());
    EXPECT_EQ(form.session(), nullptr);
    EXPECT_EQ(r.messages, (std::vector<Message>{{Severity::Error, data::kSessionStartError}}));
}

// The client number is compared as text: "0001" and " 1" are not client 1, and the window keeps
// the text exactly as typed.
TEST(WizardStart, ClientNumberIsUsedExactlyAsTyped) {
    test::TempDir dir;
    for (const char* f : {"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"}) touch(dir.file(f));
    // Client 1 gets only the two tables the page 1 checks look for, both empty and without a
    // password.
    fs::create_directories(dir.file("1"));
    for (const char* table : {"GP_BTRStamm.DB", "GP_ANWFormen.DB"})
        ASSERT_TRUE(
            data::createSuiteTable(test::disk(), dir.file("1"), *data::findSuiteLayout(table), "")
                .isOk());
    struct Case {
        int area;
        const char* client;
        int page;                   // where "weiter" leads
        std::vector<Message> said;  // what the user is told
    };
    // The message says where it looked and which clients are there.
    const std::string where = "\nGesucht in " + dir.path() + "; vorhandene Mandanten: 1.";
    const Case cases[] = {
        {0, "0001", 0, {{Severity::Error, "Mandant 0001 nicht gefunden!" + where}}},
        {0, " 1", 0, {{Severity::Error, "Mandant  1 nicht gefunden!" + where}}},
        {0, "1", 1, {}},
        // The billing area tests the client on page 1 too, where it can be mended.
        {1, "0001", 0, {{Severity::Error, "Mandant 0001 nicht gefunden!" + where}}},
        {1, "1", 2, {}},
    };
    for (const auto& c : cases) {
        Recorder r;
        MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r);
        child<QRadioButton>(&form, c.area == 0 ? "RG1_0" : "RG1_1")->click();
        child<QLineEdit>(&form, "E1")->setText(c.client);
        child<QPushButton>(&form, "W1")->click();
        EXPECT_EQ(form.pages()->currentIndex(), c.page) << c.client;
        EXPECT_EQ(r.messages, c.said) << c.client;
        EXPECT_EQ(form.client(), c.client);
        // The key date was never touched, so it stays at its default in every case.
        EXPECT_EQ(form.keyDate(), "01.01.2017");
    }
}

TEST(WizardStart, EveryDeadEndSaysWhatIsMissingAndOffersAWayOn) {
    test::TempDir dir;
    for (const char* f : {"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"}) touch(dir.file(f));
    fs::create_directories(dir.file("4711"));  // a directory without tables
    Recorder r;
    MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r);
    child<QLineEdit>(&form, "E1")->setText("4711");
    // Care: the client without a resident table stays on page 1, named.
    child<QPushButton>(&form, "W1")->click();
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    EXPECT_EQ(
        r.messages,
        (std::vector<Message>{{Severity::Error, texts::noResidentsMessage(dir.file("4711"))}}));
    // Billing: without the service types' table page 1 names it.
    r.messages.clear();
    // The same window is switched to the billing area. Its check looks for the service types'
    // table instead, so the message names that file.
    child<QRadioButton>(&form, "RG1_1")->click();
    child<QPushButton>(&form, "W1")->click();
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    EXPECT_EQ(r.messages,
              (std::vector<Message>{{Severity::Error, texts::noServiceTypeTableMessage(
                                                          dir.file("4711"), "GP_ANWFormen.DB")}}));
    // With the table, page 3 comes, and "zurück" leads back to page 1.
    ASSERT_TRUE(data::createSuiteTable(test::disk(), dir.file("4711"),
                                       *data::findSuiteLayout("GP_ANWFormen.DB"), "")
                    .isOk());
    r.messages.clear();
    child<QPushButton>(&form, "W1")->click();
    ASSERT_EQ(form.pages()->currentIndex(), 2);
    EXPECT_TRUE(r.messages.empty());
    // PrefixBack returns to page 1, not to page 2, which the billing path never visited.
    auto* back = child<QPushButton>(&form, "PrefixBack");
    EXPECT_EQ(back->text(), "&zurück");
    back->click();
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    // Page 1 can always be left through "beenden".
    form.show();
    auto* quit = child<QPushButton>(&form, "StartQuit");
    EXPECT_EQ(quit->text(), "&beenden");
    quit->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(WizardStart, EmptyClientShowsAnEmptyOverviewWithoutNextOrOverviewReports) {
    test::TempDir dir;
    touch(dir.file("CURO.EXE"));
    fs::create_directories(dir.file("4711"));  // a client whose resident table is empty
    ASSERT_TRUE(data::createSuiteTable(test::disk(), dir.file("4711"),
                                       *data::findSuiteLayout("GP_BTRStamm.DB"), "")
                    .isOk());
    Recorder r;
    std::vector<ReportKind> launched;
    // Keeps only the kind of each report request the window hands out.
    MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r,
                  [&](const ReportRequest& req) { launched.push_back(req.kind); });
    child<QLineEdit>(&form, "E1")->setText("4711");
    child<QPushButton>(&form, "W1")->click();
    ASSERT_EQ(form.pages()->currentIndex(), 1);
    EXPECT_EQ(form.carePage()->model()->rowCount(), 0);
    // With no rows there is nothing to convert, so WB2 is off, and so are both overview report
    // actions.
    EXPECT_FALSE(child<QPushButton>(&form, "WB2")->isEnabled());
    EXPECT_FALSE(form.carePage()->overviewCompressed()->isEnabled());
    EXPECT_FALSE(form.carePage()->overviewDetailed()->isEnabled());
    EXPECT_TRUE(form.carePage()->stationOverview()->isEnabled());
    form.carePage()->overviewCompressed()->trigger();  // disabled: nothing happens
    EXPECT_TRUE(r.messages.empty());
    // Reached anyway, the overview reports refuse; the station overview has no such test.
    form.carePage()->overviewDetailed()->setEnabled(true);
    form.carePage()->overviewDetailed()->trigger();
    form.carePage()->stationOverview()->trigger();
    EXPECT_EQ(r.messages,
              (std::vector<Message>{
                  {Severity::Information,
                   "Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu sein."}}));
    // Only the station overview's request arrives. The disabled compressed action adds nothing,
    // and the detailed one is refused with the message above.
    EXPECT_EQ(launched, std::vector<ReportKind>{ReportKind::StationOverview});
}

// ---------------------------------------------------------------------------------------
// Page 2: the resident overview and the care-level conversion

TEST_F(CarePathTest, GridShowsTheOverview) {
    auto* grid = child<GridView>(form_.get(), "DBAdvGrid1");
    // The grid shows model_ itself, not a proxy, so grid rows and model rows are the same.
    ASSERT_EQ(grid->model(), model_);
    ASSERT_GT(model_->rowCount(), 0);
    EXPECT_EQ(static_cast<std::size_t>(model_->rowCount()), overview().recordCount());
    const QStringList headers = {"",
                                 "Btr #",
                                 "Station/WB",
                                 "Name",
                                 "Vorname",
                                 "Geburtsdatum",
                                 "Pflegestufe per Stichtag",
                                 "eingeschr. Alltagskompetenz",
                                 "Pflegegrad (nach Umstellung)",
                                 "Umstellen"};
    ASSERT_EQ(model_->columnCount(), headers.size());
    for (int c = 0; c < model_->columnCount(); ++c) {
        EXPECT_EQ(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        EXPECT_TRUE(model_->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }
    struct Alignment {
        int column;
        Qt::Alignment horizontal;
    };
    // Only the horizontal part is compared; the mask removes any vertical alignment the model
    // adds.
    for (const auto& a :
         {Alignment{1, Qt::AlignRight}, Alignment{2, Qt::AlignLeft}, Alignment{5, Qt::AlignHCenter},
          Alignment{6, Qt::AlignRight}, Alignment{7, Qt::AlignHCenter},
          Alignment{8, Qt::AlignRight}, Alignment{9, Qt::AlignHCenter}}) {
        const auto got =
            model_->data(model_->index(0, a.column), Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(got & Qt::AlignHorizontal_Mask, a.horizontal) << a.column;
    }
    // Every row as the overview holds it; the check boxes stand for "Y".
    for (int row = 0; row < model_->rowCount(); ++row) {
        // Rows follow the table's record order, so moving the table to row n reads the record
        // shown in model row n.
        overview().moveTo(row);
        EXPECT_EQ(model_->text(row, 1).toStdString(), overview().text("INTBNR").value());
        EXPECT_EQ(model_->text(row, 3).toStdString(), overview().text("BName").value());
        EXPECT_EQ(model_->text(row, 6).toStdString(), overview().text("PStufe").value());
        // EAK appears as a check box: Checked exactly when the field holds "Y".
        const bool eak = overview().text("EAK").value() == "Y";
        EXPECT_EQ(model_->data(model_->index(row, 7), Qt::CheckStateRole).value<Qt::CheckState>(),
                  eak ? Qt::Checked : Qt::Unchecked);
        // Column 7 only shows its state, column 9 can be ticked, column 8 edited, and the name in
        // column 3 cannot be edited.
        EXPECT_FALSE(model_->flags(model_->index(row, 7)) & Qt::ItemIsUserCheckable);
        EXPECT_TRUE(model_->flags(model_->index(row, 9)) & Qt::ItemIsUserCheckable);
        EXPECT_TRUE(model_->flags(model_->index(row, 8)) & Qt::ItemIsEditable);
        EXPECT_FALSE(model_->flags(model_->index(row, 3)) & Qt::ItemIsEditable);
    }
    EXPECT_TRUE(child<QPushButton>(form_.get(), "WB2")->isEnabled());
    EXPECT_TRUE(form_->carePage()->overviewCompressed()->isEnabled());
    // isVisibleTo, because the window is never shown in this test. M1 stays hidden until a run.
    EXPECT_FALSE(child<QPlainTextEdit>(form_.get(), "M1")->isVisibleTo(form_.get()));
}

TEST_F(CarePathTest, UndeterminedRowsAreRedAndBoldInEveryColumn) {
    int red = 0, plain = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // "unbest." and any value that is not a known level.
        const bool undetermined = !care::isCareLevel(model_->text(row, 6).toStdString());
        (undetermined ? red : plain)++;
        // Columns 0, 3, 6 and 8 are sampled. A row whose column 6 is no care level gets pure red
        // bold text in each of them; other rows get no foreground or font at all, an invalid
        // QVariant, so the view's defaults apply.
        for (int c : {0, 3, 6, 8}) {
            const QModelIndex i = model_->index(row, c);
            const QVariant colour = model_->data(i, Qt::ForegroundRole);
            const QVariant font = model_->data(i, Qt::FontRole);
            if (undetermined) {
                EXPECT_EQ(colour.value<QBrush>().color(), QColor(255, 0, 0)) << row;
                EXPECT_TRUE(font.value<QFont>().bold()) << row;
            } else {
                EXPECT_FALSE(colour.isValid()) << row;
                EXPECT_FALSE(font.isValid()) << row;
            }
        }
    }
    // Both kinds must occur, or the test proves nothing about one of them; the demo suite supplies
    // both.
    EXPECT_GT(red, 0);
    EXPECT_GT(plain, 0);
}

TEST_F(CarePathTest, SelectionMenu) {
    const QMenu* menu = child<QMenu>(form_.get(), "CareSelectionMenu");
    EXPECT_EQ(menuTexts(menu), (QStringList{"alle Auswählen", "keinen Auswählen",
                                            "Auswahl umkehren", "-", "Menü schließen"}));
    const std::vector<std::string> proposed = marks();
    // Before any menu action the proposal already holds both marks.
    ASSERT_NE(std::count(proposed.begin(), proposed.end(), "N"), 0);  // the "unbest." rows
    ASSERT_NE(std::count(proposed.begin(), proposed.end(), "Y"), 0);
    // Marks follow grades: rows without one stay unmarked whatever the menu does.
    std::vector<bool> graded;
    for (int row = 0; row < model_->rowCount(); ++row)
        graded.push_back(care::isCareGrade(model_->text(row, 8).toStdString()));
    ASSERT_NE(std::count(graded.begin(), graded.end(), false), 0);
    // Builds the marks expected for graded rows, with "N" for every other row: graded {true,
    // false, true} and "Y" give {"Y", "N", "Y"}.
    auto expected = [&](const char* onGraded) {
        std::vector<std::string> out;
        for (bool g : graded) out.push_back(g ? onGraded : "N");
        return out;
    };
    EXPECT_EQ(proposed, expected("Y"));

    // Inverting the proposal clears every graded row; ungraded rows stay "N" instead of turning
    // "Y".
    child<QAction>(form_.get(), "umkehr1")->trigger();
    EXPECT_EQ(marks(), expected("N"));

    struct Case {
        const char* action;
        const char* mark;
    };
    // Run in order on the same rows: alle1 marks all graded rows, keine1 clears them, and umkehr1
    // from that cleared state marks them again.
    for (const auto& c : {Case{"alle1", "Y"}, Case{"keine1", "N"}, Case{"umkehr1", "Y"}}) {
        child<QAction>(form_.get(), c.action)->trigger();
        EXPECT_EQ(marks(), expected(c.mark)) << c.action;
    }
    // "Menü schließen" changes nothing.
    child<QAction>(form_.get(), "schliessen1")->trigger();
    EXPECT_EQ(marks(), expected("Y"));

    // A click on the mark of a row without a grade leaves it unmarked; choosing a grade marks it.
    const int bare =
        static_cast<int>(std::find(graded.begin(), graded.end(), false) - graded.begin());
    // Ticking column 9 of a row without a grade is refused, so setData returns false and the mark
    // stays "N". Setting "G2" in column 8 marks the row as a side effect.
    EXPECT_FALSE(model_->setData(model_->index(bare, 9), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model_->text(bare, 9), "N");
    EXPECT_TRUE(model_->setData(model_->index(bare, 8), "G2", Qt::EditRole));
    EXPECT_EQ(model_->text(bare, 9), "Y");
}

TEST_F(CarePathTest, CheckBoxClickAndGradeList) {
    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    auto* grid = child<GridView>(form_.get(), "DBAdvGrid1");
    // Row 1 exists in the demo overview; its mark and its EAK value are read before any click.
    const int row = 1;
    const std::string before = model_->text(row, 9).toStdString();
    const QString eakBefore = model_->text(row, 7);
    // Clicks the centre of the cell in viewport coordinates, where visualRect places it; this
    // needs the window shown above.
    auto clickCentre = [&](int column) {
        const QRect cell = grid->visualRect(model_->index(row, column));
        input::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // One click on the box toggles the mark, and a second click restores it.
    clickCentre(9);
    EXPECT_EQ(model_->text(row, 9).toStdString(), before == "Y" ? "N" : "Y");
    clickCentre(9);
    EXPECT_EQ(model_->text(row, 9).toStdString(), before);
    clickCentre(7);  // read-only
    EXPECT_EQ(model_->text(row, 7), eakBefore);

    // The grade column offers G1..G5 only, and what is chosen is what the overview holds.
    QStyleOptionViewItem option;
    // The editor is made straight from the column's delegate, with a default option, rather than
    // by opening it in the grid.
    QWidget* editor = grid->itemDelegateForColumn(8)->createEditor(grid->viewport(), option,
                                                                   model_->index(row, 8));
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    QStringList choices;
    for (int i = 0; i < combo->count(); ++i) choices << combo->itemText(i);
    EXPECT_EQ(choices, (QStringList{"G1", "G2", "G3", "G4", "G5"}));
    // Picks a grade other than the current one, so the write shows: G5 becomes G1, anything else
    // becomes G5.
    const QString other = model_->text(row, 8) == "G5" ? "G1" : "G5";
    combo->setCurrentText(other);
    // setModelData writes through the model into the overview table, where PGrad is then read
    // back.
    grid->itemDelegateForColumn(8)->setModelData(combo, model_, model_->index(row, 8));
    // The editor was created as a child of the viewport, so it is deleted here rather than left
    // there.
    delete editor;
    overview().moveTo(row);
    EXPECT_EQ(overview().text("PGrad").value(), other.toStdString());
}

TEST_F(CarePathTest, RunShowsTheLogInsteadOfTheGrid) {
    // All graded rows are marked first, so the first "Y" row found is a graded one.
    child<QAction>(form_.get(), "alle1")->trigger();
    const int rows = model_->rowCount();
    // The first resident with a grade is left out by the user.
    int left = 0;
    while (left < rows && model_->text(left, 9) != "Y") ++left;
    ASSERT_LT(left, rows);
    ASSERT_TRUE(model_->setData(model_->index(left, 9), Qt::Unchecked, Qt::CheckStateRole));
    overview().moveTo(left);
    // The log names a resident as "Btr #", the number, then name and first name in brackets and a
    // space. For number 17 that reads "Btr #17 (Name, Vorname) ".
    const std::string first = "Btr #" + overview().text("INTBNR").value() + " (" +
                              overview().text("BName").value() + ", " +
                              overview().text("BVorname").value() + ") ";

    // answerYes is true from SetUp, so the question before the run is confirmed and the conversion
    // runs.
    child<QPushButton>(form_.get(), "WB2")->click();

    const std::string log = suite_.programDir() + "9999_Kelmora.log";
    EXPECT_EQ(child<QLabel>(form_.get(), "RzLabel4")->text().toStdString(),
              "Protokoll der Umstellung (Datei: " + log + ")");
    // After the run the grid is hidden and M1 is shown in its place; WB2 goes off and B1 stays on.
    EXPECT_TRUE(child<GridView>(form_.get(), "DBAdvGrid1")->isHidden());
    EXPECT_FALSE(child<QPlainTextEdit>(form_.get(), "M1")->isHidden());
    EXPECT_FALSE(child<QPushButton>(form_.get(), "WB2")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(form_.get(), "B1")->isEnabled());

    // The memo holds exactly the lines of this run, which are also in the file.
    const QStringList shown = lines(child<QPlainTextEdit>(form_.get(), "M1"));
    // Empty lines are dropped on both sides, so the memo shows neither more nor fewer lines than
    // logLineWritten reported.
    EXPECT_EQ(shown, toQt(recorder_.lines));
    // The run's first line names the backup written before it; the conversion's frame follows.
    ASSERT_GE(shown.size(), 2);
    // The backup path is written with native separators, so the expected text goes through the
    // same conversion.
    const std::string backups =
        platform::nativeSeparators(suite_.programDir() + "Kelmora-Sicherung/9999/");
    EXPECT_TRUE(
        shown[0].contains(QString::fromStdString("| Sicherung vor der Umstellung: " + backups)))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith("=========="));
    // True only if exactly one line contains the tail and some line ends with it.
    auto endingWith = [&](const std::string& tail) {
        return shown.filter(QString::fromStdString(tail)).size() == 1 &&
               std::any_of(shown.begin(), shown.end(), [&](const QString& l) {
                   return l.endsWith(QString::fromStdString(tail));
               });
    };
    EXPECT_TRUE(endingWith(first + "auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt)."));
    int converted = 0;
    // Each line with both " umgestellt" and "von PS" counts as one converted resident, and the
    // summary line must give the same number.
    for (const QString& l : shown) converted += l.contains(" umgestellt") && l.contains("von PS");
    EXPECT_GT(converted, 0);
    EXPECT_TRUE(endingWith("Umstellung erfolgreich für insgesamt " + std::to_string(converted) +
                           " Betreute beendet."));
    // The file's lines are compared with the recorder's lines, empty ones included, unlike the
    // memo comparison above.
    std::ifstream file(log);
    int fileLines = 0;
    for (std::string l; std::getline(file, l);) ++fileLines;
    EXPECT_EQ(fileLines, static_cast<int>(recorder_.lines.size()));

    // Progress: total rows, counted to the end, the percentage switched off again.
    EXPECT_EQ(recorder_.total, rows);
    ASSERT_FALSE(recorder_.advances.empty());
    EXPECT_EQ(recorder_.advances.back(), rows);
    EXPECT_EQ(recorder_.finished, 1);
    EXPECT_EQ(form_->progress()->value(), form_->progress()->maximum());
    EXPECT_FALSE(form_->progress()->isTextVisible());
    // The closing information names the backup too.
    ASSERT_EQ(recorder_.messages.size(), 1u);
    EXPECT_EQ(recorder_.messages[0].severity, Severity::Information);
    EXPECT_EQ(recorder_.messages[0].text.rfind(
                  "Umstellung erfolgreich beendet.\n\nSicherung der Tabellen vor der Umstellung: " +
                      backups,
                  0),
              0u)
        << recorder_.messages[0].text;
}

TEST_F(CarePathTest, PrintMenuHandsTheReportsWhatTheyNeed) {
    EXPECT_EQ(menuTexts(child<QMenu>(form_.get(), "CarePrintMenu")),
              (QStringList{"Übersicht komprimiert", "Übersicht detailliert", "-",
                           "Übersicht Pflegestufen o. Pflegegrade", "-", "Protokoll der Umstellung",
                           "Vorschau der Umstellung", "Vorschau mit Anhang (jeder Datensatz)",
                           "Prüfliste zur Umstellung", "-", "Menü schließen"}));
    // The print menu belongs to the button DB1 and opens from there.
    EXPECT_EQ(child<QPushButton>(form_.get(), "DB1")->menu(),
              child<QMenu>(form_.get(), "CarePrintMenu"));
    struct Case {
        const char* action;
        ReportKind kind;
    };
    const Case cases[] = {{"Komprimiert1", ReportKind::OverviewCompressed},
                          {"Detailliert1", ReportKind::OverviewDetailed},
                          {"Stationen1", ReportKind::StationOverview},
                          {"Protokoll1", ReportKind::Protocol}};
    // The key date is read from page 1 when the report is opened.
    child<QDateEdit>(form_.get(), "D1")->setDate(QDate(2017, 2, 3));
    // Triggered in the order of cases, so reports_ holds the requests in the same order.
    for (const auto& c : cases) child<QAction>(form_.get(), c.action)->trigger();
    ASSERT_EQ(reports_.size(), std::size(cases));
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        const ReportRequest& r = reports_[i];
        EXPECT_EQ(r.kind, cases[i].kind);
        EXPECT_EQ(r.client, "9999");
        EXPECT_EQ(r.keyDate, "03.02.2017");
        // The stations are handed on as a single space, not as an empty string.
        EXPECT_EQ(r.stations, " ");
        EXPECT_EQ(r.programDir, suite_.programDir());
        EXPECT_EQ(r.protocolName, "Umstellung PS in PG (KMV.curo/KMV.velbo)");
        EXPECT_EQ(r.protocolDir, suite_.programDir());
        EXPECT_EQ(r.protocolFileName, "9999_Kelmora.log");
        // Session and care-level table are the window's own objects, compared by pointer.
        EXPECT_EQ(r.session, form_->session());
        EXPECT_EQ(r.careLevels, form_->careLevels());
        EXPECT_EQ(r.parent, form_.get());
    }
    EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(CarePathTest, LayoutStepPlacesButtonsAndFillsTheGrid) {
    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    struct Case {
        QSize size;
        bool stretched;  // the contents are narrower than the grid
    };
    // At 1063×640 the columns are wider than the viewport. At 1800×800 they are stretched until
    // they fill it exactly.
    for (const auto& c : {Case{QSize(1063, 640), false}, Case{QSize(1800, 800), true}}) {
        form_->resize(c.size);
        QCoreApplication::processEvents();
        const auto* bar = form_->carePage()->bar();
        const int width = bar->width();
        // WB2 and DB1 keep fixed distances from the bar's right edge, 163 and 307 pixels, while B1
        // stays at the left. A bar 1000 pixels wide puts WB2 at x 837 and DB1 at x 693.
        EXPECT_EQ(child<QPushButton>(form_.get(), "WB2")->x(), width - 163);
        EXPECT_EQ(child<QPushButton>(form_.get(), "DB1")->x(), width - 307);
        EXPECT_LT(child<QPushButton>(form_.get(), "B1")->x(), 20);
        const auto* grid = child<GridView>(form_.get(), "DBAdvGrid1");
        int columns = 0;
        // The sum of all column widths, compared with the viewport's width.
        for (int col = 0; col < model_->columnCount(); ++col) columns += grid->columnWidth(col);
        if (c.stretched) {
            EXPECT_EQ(columns, grid->viewport()->width());
        } else {
            EXPECT_GE(columns, grid->viewport()->width());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pages 3 and 4: the billing conversion

TEST_F(BillingPathTest, PageThreeControls) {
    auto* prefix = child<QLineEdit>(form_.get(), "PFEdit");
    EXPECT_EQ(prefix->text(), "PG_");
    prefix->clear();
    // A longer entry is kept as typed and refused on "weiter", not cut silently.
    input::keyClicks(prefix, "PGNEU_");
    EXPECT_EQ(prefix->text(), "PGNEU_");
    recorder_.messages.clear();
    // W3 checks the prefix: the message quotes the entry and the limit of four, and the page stays
    // at index 2.
    child<QPushButton>(form_.get(), "W3")->click();
    ASSERT_EQ(recorder_.messages.size(), 1u);
    EXPECT_NE(recorder_.messages[0].text.find("\"PGNEU_\" ist länger als 4 Zeichen"),
              std::string::npos)
        << recorder_.messages[0].text;
    EXPECT_EQ(form_->pages()->currentIndex(), 2);
    // Within the length limit but with a hyphen: refused by the character check instead.
    prefix->setText("P-G");
    recorder_.messages.clear();
    child<QPushButton>(form_.get(), "W3")->click();
    ASSERT_EQ(recorder_.messages.size(), 1u);
    EXPECT_NE(recorder_.messages[0].text.find("erlaubt sind Buchstaben, Ziffern und \"_\""),
              std::string::npos)
        << recorder_.messages[0].text;
    // Set back to the default, so the rest of the test starts from it.
    prefix->setText("PG_");
    auto* keep = child<QCheckBox>(form_.get(), "CB_Texte");
    auto* adjust = child<QCheckBox>(form_.get(), "CB_TextChange");
    EXPECT_TRUE(keep->isChecked());
    EXPECT_TRUE(adjust->isChecked());
    EXPECT_EQ(keep->text().remove('&'),
              "Texte beibehalten (nur für Rechnungstexte und Bezeichnungen)");
    EXPECT_EQ(child<QLabel>(form_.get(), "RzLabel8")->text().remove('&'),
              "Präfix für Leistungsarten  etc.:");
    EXPECT_EQ(child<QLabel>(form_.get(), "RzLabel11")->text(), "(z.B.: PG_)");
    const QStringList explanation = child<QLabel>(form_.get(), "RzLabel6")->text().split('\n');
    EXPECT_EQ(explanation.front(), "Folgende Daten werden automatisch umgestellt:");
    EXPECT_EQ(explanation.back(),
              "Bitte wählen Sie nun das Präfix, welches den Leistungsarten etc. vorangestellt "
              "werden soll.");
    EXPECT_EQ(explanation.count(""), 6);  // seven blocks
}

TEST_F(BillingPathTest, PrefixChecks) {
    auto* prefix = child<QLineEdit>(form_.get(), "PFEdit");
    struct Case {
        const char* prefix;
        std::optional<Message> said;  // none: page 4
    };
    const Case cases[] = {
        {"", Message{Severity::Error, billing::kPrefixMissing}},
        // "pg_Z" is an active service type of the demo suite; the message names it.
        {"pg_",
         Message{Severity::Error, std::string(billing::kPrefixInUse) + " (Leistungsart \"pg_Z\")"}},
        {"pg_Z",
         Message{Severity::Error, std::string(billing::kPrefixInUse) + " (Leistungsart \"pg_Z\")"}},
        {"PG_", std::nullopt},  // "PG_X" is switched off
    };
    // The cases run in order on one window; each refusal keeps page 3, and only the last case
    // leaves it.
    for (const auto& c : cases) {
        recorder_.messages.clear();
        prefix->setText(c.prefix);
        child<QPushButton>(form_.get(), "W3")->click();
        if (c.said) {
            EXPECT_EQ(recorder_.messages, std::vector<Message>{*c.said}) << c.prefix;
            EXPECT_EQ(form_->pages()->currentIndex(), 2) << c.prefix;
        } else {
            EXPECT_TRUE(recorder_.messages.empty()) << c.prefix;
            EXPECT_EQ(form_->pages()->currentIndex(), 3) << c.prefix;
        }
    }
    // After the refusals the list holds the active service types only, every one marked.
    model_ = form_->serviceTypePage()->model();
    ASSERT_NE(model_, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(model_->rowCount()),
              form_->serviceTypes()->rows().recordCount());
    EXPECT_EQ(marks(), std::vector<std::string>(static_cast<std::size_t>(model_->rowCount()), "J"));
    // None of the rows is "PG_X", so the switched-off type is not listed.
    for (int row = 0; row < model_->rowCount(); ++row) EXPECT_NE(model_->text(row, 0), "PG_X");
}

TEST_F(BillingPathTest, GridColumnsMenusAndDoubleClick) {
    toPage4();
    EXPECT_EQ(model_->columnCount(), 3);
    const QStringList headers = {"Kurzbezeichnung", "Name der Leistungsart", "Umstellen"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    auto& rows = form_->serviceTypes()->rows();
    // The table behind the page is moved to record 1 and compared with model row 1, so here too
    // model order is table order.
    rows.moveTo(1);
    EXPECT_EQ(model_->text(1, 0).toStdString(), rows.text("KBZ").value());
    EXPECT_EQ(model_->text(1, 1).toStdString(), rows.text("Name").value());
    EXPECT_EQ(model_->data(model_->index(1, 2), Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
    EXPECT_EQ(menuTexts(child<QMenu>(form_.get(), "PopupMenu3")),
              (QStringList{"alle Auswählen", "keinen Auswählen", "Auswahl umkehren", "-",
                           "Menü schließen"}));
    EXPECT_EQ(menuTexts(child<QMenu>(form_.get(), "PopupMenu4")),
              (QStringList{"Protokoll der Umstellung", "Vorschau der Umstellung",
                           "Vorschau mit Anhang (jeder Datensatz)", "Prüfliste zur Umstellung", "-",
                           "Menü schließen"}));
    EXPECT_EQ(child<QLabel>(form_.get(), "RzLabel7")->text(),
              "Bitte wählen Sie die Leistungsarten aus, für die die Umstellung erfolgen soll.");
    // M2 stays hidden until a run.
    EXPECT_TRUE(child<QPlainTextEdit>(form_.get(), "M2")->isHidden());

    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    auto* grid = child<GridView>(form_.get(), "DBGrid1");
    const std::size_t n = static_cast<std::size_t>(model_->rowCount());
    auto doubleClick = [&](QPoint at) {
        input::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    // On any column of a row, the check box column included: that row alone changes.
    std::vector<std::string> expected(n, "J");
    // Double clicks on columns 0 and 2 of row 1 each toggle that row: "N" after the first, "J"
    // after the second.
    for (int column : {0, 2}) {
        doubleClick(grid->visualRect(model_->index(1, column)).center());
        expected[1] = expected[1] == "J" ? "N" : "J";
        EXPECT_EQ(marks(), expected) << column;
    }
    doubleClick(grid->visualRect(model_->index(2, 1)).center());
    expected[2] = "N";
    EXPECT_EQ(marks(), expected);
    EXPECT_EQ(grid->currentIndex().row(), 2);  // the row stays current
    // Below the last row: the current row.
    const int below = grid->visualRect(model_->index(model_->rowCount() - 1, 0)).bottom() + 4;
    ASSERT_LT(below, grid->viewport()->height());
    doubleClick(QPoint(5, below));
    expected[2] = "J";
    EXPECT_EQ(marks(), expected);

    // keine2 clears everything, a double click marks row 0, and umkehr2 inverts the lot, leaving
    // row 0 "N" and every other row "J".
    child<QAction>(form_.get(), "keine2")->trigger();
    EXPECT_EQ(marks(), std::vector<std::string>(n, "N"));
    doubleClick(grid->visualRect(model_->index(0, 0)).center());
    child<QAction>(form_.get(), "umkehr2")->trigger();
    expected.assign(n, "J");
    expected[0] = "N";
    EXPECT_EQ(marks(), expected);
    child<QAction>(form_.get(), "alle2")->trigger();
    EXPECT_EQ(marks(), std::vector<std::string>(n, "J"));

    // A single click on the box toggles the mark, as on page 2; elsewhere it does not.
    input::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model_->index(1, 2)).center());
    expected.assign(n, "J");
    expected[1] = "N";
    EXPECT_EQ(marks(), expected);
    input::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model_->index(2, 0)).center());
    EXPECT_EQ(marks(), expected);
}

TEST_F(BillingPathTest, RunShowsTheLogOnPageFour) {
    toPage4();
    // Two service types are converted: the first and the last of the list.
    child<QAction>(form_.get(), "keine2")->trigger();
    const int rows = model_->rowCount();
    // toggle is called on the service types object directly, not through the grid; row 0 and the
    // last row become marked.
    form_->serviceTypes()->toggle(0);
    form_->serviceTypes()->toggle(rows - 1);
    const QString firstKbz = model_->text(0, 0);

    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    child<QPushButton>(form_.get(), "W4")->click();
    QApplication::processEvents();  // as the window is drawn

    // The page now shows the protocol, at its end, where the result stands.
    EXPECT_EQ(child<QLabel>(form_.get(), "RzLabel7")->text().toStdString(),
              "Protokoll der Umstellung (Datei: " + suite_.programDir() + "9999_Kelmora.log)");
    // A maximum above 0 means the log is longer than the memo can show; a value at the maximum
    // means the memo is scrolled to the end.
    const QScrollBar* scroll = child<QPlainTextEdit>(form_.get(), "M2")->verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    EXPECT_FALSE(child<QPushButton>(form_.get(), "W4")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(form_.get(), "B2")->isEnabled());
    EXPECT_TRUE(child<GridView>(form_.get(), "DBGrid1")->isHidden());
    auto* m2 = child<QPlainTextEdit>(form_.get(), "M2");
    EXPECT_FALSE(m2->isHidden());
    const QStringList shown = lines(m2);
    EXPECT_EQ(shown, toQt(recorder_.lines));
    ASSERT_GT(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains("| Sicherung vor der Umstellung: ")) << shown[0].toStdString();
    // The third line states the start of the billing conversion.
    EXPECT_TRUE(shown[2].endsWith(
        "Umstellung Pflegestufen in Pflegegrade für Abrechnungsschema KMV.velbo gestartet."));
    int started = 0;
    // One "wird umgestellt." line per converted type: two, matching the two marks.
    for (const QString& l : shown) started += l.endsWith("\" wird umgestellt.");
    EXPECT_EQ(started, 2);
    // The copy of the first type is named after the prefix PG_ and that type's short name,
    // followed by " - "; exactly one such line.
    EXPECT_TRUE(shown.filter("Kopie der Leistungsart erhält neuen Namen: \"PG_" + firstKbz + " - ")
                    .size() == 1);
    EXPECT_EQ(recorder_.total, rows);
    ASSERT_FALSE(recorder_.advances.empty());
    EXPECT_EQ(recorder_.advances.back(), rows);
    EXPECT_EQ(form_->progress()->value(), form_->progress()->maximum());
    EXPECT_FALSE(form_->progress()->isTextVisible());
    // Other messages may come before it; the last one is the closing information.
    ASSERT_FALSE(recorder_.messages.empty());
    EXPECT_EQ(recorder_.messages.back().severity, Severity::Information);

    // Page 4's protocol report carries the billing protocol name and the billing area.
    child<QAction>(form_.get(), "Protokoll2")->trigger();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].kind, ReportKind::Protocol);
    EXPECT_EQ(reports_[0].protocolName, "Umstellung Abrechnungsschema (KMV.velbo)");
    EXPECT_EQ(reports_[0].area, app::ProgramArea::Kind::Billing);
}

TEST_F(CarePathTest, ALogThatLosesLinesMidRunIsUndoneAndThePrintShowsTheWindowsLines) {
    // After the third line the log file turns into a directory: every later line is lost.
    const std::string logPath = suite_.programDir() + "9999_Kelmora.log";
    // Taken before the run and compared after it, to show the run was rolled back.
    const auto before = test::snapshotFiles(suite_.programDir() + "9999");
    int seen = 0;
    // The hook runs inside logLineWritten while the run is still going. On the third line it
    // replaces the log file with a directory of the same name.
    recorder_.onLine = [&](const std::string&) {
        if (++seen != 3) return;
        fs::remove(logPath);
        fs::create_directory(logPath);
    };
    child<QPushButton>(form_.get(), "WB2")->click();
    // Cleared, so no later line of this test reaches the hook.
    recorder_.onLine = nullptr;
    EXPECT_TRUE(test::snapshotFiles(suite_.programDir() + "9999") == before);  // rolled back
    reports_.clear();
    // With the file broken, Protokoll1 hands out a Preview built from the window's own lines
    // instead of a Protocol report, and its first line says the log is incomplete.
    child<QAction>(form_.get(), "Protokoll1")->trigger();
    ASSERT_EQ(reports_.size(), 1u);
    const ReportRequest& printed = reports_[0];
    EXPECT_EQ(printed.kind, ReportKind::Preview);
    ASSERT_GT(printed.previewLines.size(), 5u);
    EXPECT_NE(printed.previewLines[0].find("konnte nicht vollständig geschrieben werden"),
              std::string::npos)
        << printed.previewLines[0];
    EXPECT_TRUE(std::any_of(
        printed.previewLines.begin(), printed.previewLines.end(), [](const std::string& l) {
            return l.find("Umstellung Pflegestufen in Pflegegrade gestartet.") != std::string::npos;
        }));
}

TEST_F(CarePathTest, ARunThatCannotWriteItsLogIsRefusedBeforeItsFirstWrite) {
    // A directory where the log file should be: the run would have no record of what it did.
    fs::create_directory(suite_.programDir() + "9999_Kelmora.log");
    const auto before = test::snapshotFiles(suite_.programDir() + "9999");
    child<QPushButton>(form_.get(), "WB2")->click();
    std::vector<std::string> errors;
    // Only error messages are counted; messages of other severities may come as well.
    for (const auto& m : recorder_.messages)
        if (m.severity == Severity::Error) errors.push_back(m.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Die Umstellung wurde nicht gestartet: Das Protokoll " +
                                  suite_.programDir() + "9999_Kelmora.log",
                              0),
              0u)
        << errors[0];
    // The client's files are untouched and no backup directory exists: the refusal comes before
    // the backup is written.
    EXPECT_TRUE(test::snapshotFiles(suite_.programDir() + "9999") == before);
    EXPECT_FALSE(fs::exists(suite_.programDir() + "Kelmora-Sicherung/9999"));
}

TEST(WizardStart, TheKeyDateTakesAWholeTypedDateAndRefusesImpossibleOnes) {
    test::TempDir dir;
    touch(dir.file("CURO.EXE"));
    Recorder r;
    MainForm form(test::disk(), {dir.path(), dir.file("tmp/KELMORA")}, r);
    form.show();
    ASSERT_TRUE(input::waitForWindowExposed(&form));
    auto* d1 = child<QDateEdit>(&form, "D1");
    struct Case {
        const char* typed;
        QDate date;        // the date afterwards
        const char* said;  // the message, if any
    };
    // The cases run in order and the date carries over. A refused entry keeps the last accepted
    // date, 15.03.2017, and the field shows that date again.
    const Case cases[] = {
        {"15.03.2017", {2017, 3, 15}, nullptr},
        {"31.02.2017", {2017, 3, 15}, "Der Stichtag \"31.02.2017\" ist kein gültiges Datum."},
        {"01.01.2016",
         {2017, 3, 15},
         "Der Stichtag \"01.01.2016\" liegt außerhalb des erlaubten Bereichs vom 30.06.2016 "
         "bis zum 31.12.3000."},
        {"30.06.2016", {2016, 6, 30}, nullptr},
    };
    // The window is made active, so that setFocus and the Tab keys take effect.
    QApplication::setActiveWindow(&form);
    for (const auto& c : cases) {
        r.messages.clear();
        // Entered with Tab (the date edit would select only the day), typed, left with Tab.
        child<QLineEdit>(&form, "E1")->setFocus();
        // Backtab from E1 must land on D1, so D1 comes directly before E1 in the tab order.
        input::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), d1) << c.typed;
        input::keyClicks(d1, c.typed);
        input::keyClick(d1, Qt::Key_Tab);
        // Leaving with Tab is when the typed text is checked, and the focus moves on even after a
        // refusal.
        EXPECT_NE(QApplication::focusWidget(), d1) << c.typed;
        EXPECT_EQ(d1->date(), c.date) << c.typed;
        EXPECT_EQ(d1->text(), c.date.toString("dd.MM.yyyy")) << c.typed;
        if (c.said)
            EXPECT_EQ(r.messages, (std::vector<Message>{{Severity::Error, c.said}})) << c.typed;
        else
            EXPECT_TRUE(r.messages.empty()) << c.typed;
    }
    // After a refusal the next typing starts cleanly, also without the dots; Enter takes it
    // too (and goes on to "weiter").
    r.messages.clear();
    d1->setFocus();
    // The same impossible date without dots is refused with one message, and the typing after it
    // is still taken whole.
    input::keyClicks(d1, "31022017");
    input::keyClick(d1, Qt::Key_Tab);
    ASSERT_EQ(r.messages.size(), 1u);
    d1->setFocus();
    input::keyClicks(d1, "01042017");
    input::keyClick(d1, Qt::Key_Tab);
    EXPECT_EQ(d1->date(), QDate(2017, 4, 1));
    EXPECT_EQ(d1->text(), "01.04.2017");
    d1->setFocus();
    input::keyClicks(d1, "02052017");
    input::keyClick(d1, Qt::Key_Return);
    EXPECT_EQ(d1->date(), QDate(2017, 5, 2));
}

TEST_F(CarePathTest, AtItsMinimumSizeEveryTextOfEveryPageIsVisible) {
    form_->show();
    ASSERT_TRUE(input::waitForWindowExposed(form_.get()));
    form_->resize(form_->minimumSize());
    QApplication::processEvents();
    // Each page is made current in turn, since only the current page's widgets are visible.
    for (int page = 0; page < form_->pages()->count(); ++page) {
        form_->pages()->setCurrentIndex(page);
        QApplication::processEvents();
        QWidget* shown = form_->pages()->widget(page);
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            // Only labels and buttons are checked, the widgets that carry text.
            const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
            if (!text) continue;
            const QString name = w->objectName() + " on page " + QString::number(page + 1);
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name.toStdString();
            // Inside the page, not cut off by its edge; where the screen is too small for the
            // page, inside the part that scrolls.
            QWidget* frame = shown;
            // Walks up to the page. Each scroll area found replaces frame, so it ends as the
            // content widget of the outermost scroll area between the widget and the page.
            for (QWidget* p = w->parentWidget(); p && p != shown; p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p)) frame = area->widget();
            // The widget's rectangle in frame's coordinates must lie wholly inside frame.
            const QRect inPage(w->mapTo(frame, QPoint(0, 0)), w->size());
            EXPECT_TRUE(frame->rect().contains(inPage)) << name.toStdString();
        }
    }
}

TEST(WizardStart, QtsOwnButtonsSpeakGerman) {
    // speakGerman must install Qt's German translations in the application; without them the
    // standard buttons below would not carry the German texts.
    ASSERT_TRUE(speakGerman(*QCoreApplication::instance()))
        << "Qt's German translations (qt6-translations-l10n) are missing";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Ja");
}

TEST(ReportPreview, ThePrintsFileNameIsAValidFileName) {
    const QString name = printDocumentName("Umstellung PS in PG (KMV.curo/KMV.velbo)");
    EXPECT_EQ(name, "Umstellung PS in PG (KMV.curo-KMV.velbo)");
    EXPECT_EQ(printDocumentName("a\\b:c*d?e\"f<g>h|i"), "a-b-c-d-e-f-g-h-i");
    test::TempDir dir;
    // The converted name is then used as a file name, to show that such a file can be created.
    const std::string path = dir.path() + "/" + name.toStdString() + ".pdf";
    std::ofstream(path) << "%PDF";
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(CarePathTest, ThePreviewShowsWhatTheRunWouldChangeAndWritesNothing) {
    const auto before = test::snapshotFiles(suite_.programDir() + "9999");
    child<QAction>(form_.get(), "Vorschau1")->trigger();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].kind, ReportKind::Preview);
    EXPECT_EQ(reports_[0].previewTitle, "Vorschau der Umstellung");
    ASSERT_GT(reports_[0].previewLines.size(), 3u);
    EXPECT_EQ(reports_[0].previewLines[0],
              "Vorschau der Umstellung der Pflegestufen für Mandant 9999 zum Stichtag 01.01.2017");
    // The preview writes nothing: the client's files are unchanged and no message comes.
    EXPECT_TRUE(test::snapshotFiles(suite_.programDir() + "9999") == before);
    EXPECT_TRUE(recorder_.messages.empty());
    // The appendix of every changed record only when its check box in the menu is set.
    const std::string appendix = "Anhang: alle Änderungen Datensatz für Datensatz";
    auto hasAppendix = [&](const ReportRequest& r) {
        return std::find(r.previewLines.begin(), r.previewLines.end(), appendix) !=
               r.previewLines.end();
    };
    EXPECT_FALSE(hasAppendix(reports_[0]));
    // A checkable action, so triggering it switches it on, and the next preview includes the
    // appendix line.
    auto* detail = child<QAction>(form_.get(), "VorschauAnhang1");
    ASSERT_TRUE(detail->isCheckable());
    detail->trigger();
    child<QAction>(form_.get(), "Vorschau1")->trigger();
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_TRUE(hasAppendix(reports_[1]));
    // Removed, so the check list's request lands at index 1 again.
    reports_.pop_back();
    child<QAction>(form_.get(), "Pruefliste1")->trigger();
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1].previewTitle, "Prüfliste zur Umstellung");
    EXPECT_EQ(reports_[1].previewLines[0],
              "Prüfliste zur Umstellung für Mandant 9999 zum Stichtag 01.01.2017");
    // After the run there is nothing left to foresee.
    child<QPushButton>(form_.get(), "WB2")->click();
    // After the run both preview actions are off.
    EXPECT_FALSE(child<QAction>(form_.get(), "Vorschau1")->isEnabled());
    EXPECT_FALSE(detail->isEnabled());
}

TEST_F(CarePathTest, TheRunStartsOnlyAfterTheUserConfirmedIt) {
    const std::string clientDir = suite_.programDir() + "9999";
    const std::string backups = suite_.programDir() + "Kelmora-Sicherung";
    // The question is refused: no backup and no log are written, and WB2 stays on.
    answerYes = false;
    child<QPushButton>(form_.get(), "WB2")->click();
    ASSERT_EQ(questions.size(), 1u);
    int marked = 0;
    for (const auto& m : marks()) marked += m == "Y";
    // The question gives the number of marked rows and the backup directory; 30 marks would read
    // "30 Betreute werden umgestellt. …".
    EXPECT_EQ(questions[0], std::to_string(marked) +
                                " Betreute werden umgestellt. Vorher wird eine Sicherung nach " +
                                platform::joinPath(backups, "9999") +
                                " geschrieben. Umstellung jetzt starten?");
    EXPECT_FALSE(std::filesystem::exists(backups));
    EXPECT_FALSE(std::filesystem::exists(suite_.programDir() + "9999_Kelmora.log"));
    EXPECT_TRUE(child<QPushButton>(form_.get(), "WB2")->isEnabled());

    // The suite's lock files: asked first; going on is written to the log.
    touch(clientDir + "/PDOXUSRS.LCK");
    answerYes = true;
    questions.clear();
    child<QPushButton>(form_.get(), "WB2")->click();
    // Two questions now, the lock file's first and then the one before the run, both answered yes.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].rfind("Die Tabellen von Mandant 9999 scheinen geöffnet zu sein "
                                 "(PDOXUSRS.LCK gefunden). Bitte KMV.curo und KMV.velbo auf allen "
                                 "Arbeitsplätzen schließen.",
                                 0),
              0u)
        << questions[0];
    EXPECT_TRUE(std::filesystem::exists(backups));
    std::ifstream log(suite_.programDir() + "9999_Kelmora.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("Sperrdateien der Suite (PDOXUSRS.LCK)"), std::string::npos);
}

TEST_F(CarePathTest, TheQuestionBeforeTheRunOffersThePreview) {
    // "Vorschau anzeigen" first, then "Abbrechen": the preview is shown, the question comes
    // again, and nothing is written.
    const std::string backups = suite_.programDir() + "Kelmora-Sicherung";
    answerYes = false;
    previewsWanted = 1;
    reports_.clear();
    child<QPushButton>(form_.get(), "WB2")->click();
    // Two questions: the first answered with the preview, the second cancelled.
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].kind, ReportKind::Preview);
    ASSERT_FALSE(reports_[0].previewLines.empty());
    EXPECT_EQ(reports_[0].previewLines[0].rfind("Vorschau der Umstellung der Pflegestufen", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(backups));
    EXPECT_TRUE(child<QPushButton>(form_.get(), "WB2")->isEnabled());
    // Set back, so a later test in the same process is not left with a refusal.
    answerYes = true;
}

TEST(WizardStart, ADoubleClickOnWeiterStartsNoRun) {
    DemoSuite suite;
    Recorder recorder;
    MainForm form(test::disk(), MainFormOptions{suite.programDir(), suite.tempDir()}, recorder);
    questions.clear();
    answerYes = true;
    form.setAsk(answer);
    form.setAskBeforeRun(answerRun);
    // With a 400 ms interval the two clicks, which come at once, form a double click; main sets 0
    // otherwise.
    QApplication::setDoubleClickInterval(400);
    // Both halves of the double click land on "weiter": page 1's, then page 2's at its place.
    child<QPushButton>(&form, "W1")->click();
    ASSERT_EQ(form.pages()->currentWidget()->objectName(), "TabSheet2");
    child<QPushButton>(&form, "WB2")->click();
    // Set back to main's value before the checks, so other tests keep clicks apart.
    QApplication::setDoubleClickInterval(0);
    // No question was asked, so the second click was not taken as the start of a run.
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(std::filesystem::exists(suite.programDir() + "Kelmora-Sicherung"));
    EXPECT_TRUE(child<QPushButton>(&form, "WB2")->isEnabled());
}

TEST(WizardStart, ASecondWindowOnTheSameClientIsRefused) {
    DemoSuite suite;
    Recorder first, second;
    MainForm one(test::disk(), MainFormOptions{suite.programDir(), suite.tempDir()}, first);
    // Both windows are built on the same suite. The refusal comes when the second one opens the
    // client with W1, not when it is built.
    MainForm two(test::disk(), MainFormOptions{suite.programDir(), suite.tempDir()}, second);
    child<QPushButton>(&one, "W1")->click();
    ASSERT_EQ(one.pages()->currentWidget()->objectName(), "TabSheet2");
    child<QPushButton>(&two, "W1")->click();
    // The second window stays on page 1 with one error.
    EXPECT_EQ(two.pages()->currentWidget()->objectName(), "TabSheet1");
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0].severity, Severity::Error);
    EXPECT_NE(second.messages[0].text.find("Mandant wird bereits bearbeitet"), std::string::npos)
        << second.messages[0].text;
}

// ---------------------------------------------------------------------------------------
// Putting a backup back from page 1

// What the user picks in the backup list: the first entry, or cancel.
std::vector<std::string> offeredBackups;
// Records each offered backup as its kind and state text, then picks the first entry's name. The
// list must not be empty, since front() is taken.
std::optional<std::string> pickFirst(QWidget*, const std::string&,
                                     const std::vector<app::Backup>& backups) {
    offeredBackups.clear();
    for (const auto& b : backups) offeredBackups.push_back(b.kind + " " + app::stateText(b.state));
    return backups.front().name;
}
std::optional<std::string> cancel(QWidget*, const std::string&, const std::vector<app::Backup>&) {
    return std::nullopt;
}

TEST_F(CarePathTest, PageOneRestoresTheBackupOfARun) {
    const std::string clientDir = suite_.programDir() + "9999";
    const auto before = test::snapshotFiles(clientDir);
    child<QPushButton>(form_.get(), "WB2")->click();
    const auto converted = test::snapshotFiles(clientDir);
    // The run changed the client's files.
    ASSERT_NE(converted, before);

    // A new program start, as the user would make it.
    Recorder second;
    form_.reset();  // the first window holds the client until it closes
    MainForm again(test::disk(), MainFormOptions{suite_.programDir(), suite_.tempDir()}, second);
    again.setAsk(answer);
    again.setAskBeforeRun(answerRun);
    ASSERT_EQ(child<QPushButton>(&again, "RestoreBackup")->text(), "&Sicherung zurückspielen…");
    // Cancelling the choice changes no file and says nothing.
    again.setBackupChooser(cancel);
    child<QPushButton>(&again, "RestoreBackup")->click();
    EXPECT_EQ(test::snapshotFiles(clientDir), converted);
    EXPECT_TRUE(second.messages.empty());

    again.setBackupChooser(pickFirst);
    child<QPushButton>(&again, "RestoreBackup")->click();
    // Exactly one backup is offered, the one the run wrote before converting.
    EXPECT_EQ(offeredBackups, std::vector<std::string>{"Pflegestufen abgeschlossen"});
    // Restored: the directory matches the snapshot from before the run.
    EXPECT_EQ(test::snapshotFiles(clientDir), before);
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0].severity, Severity::Information);
    EXPECT_EQ(second.messages[0].text.rfind("Die Sicherung vom ", 0), 0u)
        << second.messages[0].text;
}

// ---------------------------------------------------------------------------------------
// Parts on their own

TEST(ProgressDisplay, CountsToTheTotalAndShowsThePercentageOnlyWhileCounting) {
    struct Case {
        int total;
        std::vector<int> advances;
        int value;  // after the advances, out of max(total, 1)
    };
    // Advances are counts reached, not increments, and stop at the maximum: {2, {5}} ends at 2. A
    // total of 0 gives a maximum of 1, and an advance of 0 then shows 1.
    const Case cases[] = {
        {3, {1}, 1}, {3, {1, 2, 3}, 3}, {10, {4}, 4}, {0, {}, 0}, {0, {0}, 1}, {2, {5}, 2},
    };
    for (const auto& c : cases) {
        ProgressDisplay bar;
        EXPECT_FALSE(bar.isTextVisible());
        bar.started(c.total);
        EXPECT_TRUE(bar.isTextVisible());
        EXPECT_EQ(bar.value(), 0);
        for (int a : c.advances) bar.advanced(a);
        EXPECT_EQ(bar.value(), c.value) << c.total;
        EXPECT_EQ(bar.maximum(), std::max(c.total, 1));
        bar.finished();
        EXPECT_FALSE(bar.isTextVisible());
        EXPECT_EQ(bar.value(), c.value);  // stays where the loop left it
    }
}

TEST(MemTableModel, FollowsTheTableAndCatchesUpAfterSuspension) {
    data::MemTable table("T");
    table.addField("KBZ", paradox::FieldType::Alpha, 10);
    table.addField("X", paradox::FieldType::Alpha, 1);
    ASSERT_TRUE(table.open().isOk());
    ASSERT_TRUE(table.setOrder("KBZ").isOk());
    // The second column is a check column that writes "J" when checked and "N" when not.
    MemTableModel model(
        table,
        {{"KBZ", "Kurz"}, {"X", "Mark", Qt::AlignCenter, GridColumn::Kind::Check, true, "J", "N"}});
    auto add = [&](const char* kbz, const char* x) {
        table.append();
        ASSERT_TRUE(table.setText("KBZ", kbz).isOk());
        ASSERT_TRUE(table.setText("X", x).isOk());
        ASSERT_TRUE(table.post().isOk());
    };
    int inserted = 0, resets = 0;
    // Counters for row inserts and resets, to tell the two ways the model can catch up apart.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    add("B", "J");
    add("A", "N");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted, 2);
    // Rows come in the table's KBZ order: "A", appended second, is row 0.
    EXPECT_EQ(model.text(0, 0), "A");  // the table's order
    // While suspended, appended rows are neither shown nor signalled. resume shows them with a
    // single model reset rather than row inserts.
    model.suspend();
    add("C", "J");
    add("D", "N");
    EXPECT_EQ(model.rowCount(), 2);
    model.resume();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(resets, 1);
    // A check box writes the value it stands for.
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    table.moveTo(0);
    EXPECT_EQ(table.text("X").value(), "J");
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    table.moveTo(0);
    EXPECT_EQ(table.text("X").value(), "N");
    EXPECT_FALSE(model.setData(model.index(0, 0), "Z", Qt::EditRole));  // read-only column
    // Closing the table empties the model.
    table.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(LACopyForm, ControlsOfANewDialog) {
    Recorder r;
    // The fourth value, true, comes back in CopyChecksTheInputFirst as the request's kalpos.
    LACopyForm form({12, "ANW", "Anwesend", true}, "9999", r);
    EXPECT_EQ(form.windowTitle(), "Leistungsart kopieren ...");
    // The label shows "(#", the number, ") ", the short name, " - " and the name.
    EXPECT_EQ(child<QLabel>(&form, "RzLabel2")->text(), "(#12) ANW - Anwesend");
    EXPECT_EQ(child<QLabel>(&form, "Label1")->text(), "zu kopierende Leistungsart:");
    for (const char* box : {"CB1", "CB2", "CB3", "CB4"}) {
        EXPECT_TRUE(child<QCheckBox>(&form, box)->isChecked()) << box;
        EXPECT_TRUE(child<QCheckBox>(&form, box)->isEnabled()) << box;
    }
    for (const char* edit : {"CBX1", "E1", "E2"})
        EXPECT_TRUE(child<QLineEdit>(&form, edit)->text().isEmpty()) << edit;
    EXPECT_EQ(child<QLineEdit>(&form, "E1")->maxLength(), 4);
    EXPECT_EQ(child<QLineEdit>(&form, "E2")->maxLength(), 40);
    EXPECT_EQ(child<QProgressBar>(&form, "P1")->value(), 0);
    EXPECT_EQ(child<QPushButton>(&form, "BitBtn1")->text(), "Kopieren");
    EXPECT_EQ(child<QPushButton>(&form, "BitBtn2")->text(), "Abbruch");
    // Built but never shown.
    EXPECT_FALSE(form.isVisible());
}

TEST(LACopyForm, DependentOptionBoxes) {
    Recorder r;
    LACopyForm form({1, "ANW", "Anwesend", false}, "9999", r);
    struct State {
        bool checked, enabled;
        bool operator==(const State&) const = default;
    };
    auto state = [&](const char* name) {
        auto* b = child<QCheckBox>(&form, name);
        return State{b->isChecked(), b->isEnabled()};
    };
    struct Step {
        const char* click;
        State cb2, cb3, cb4;
    };
    // The steps run in order on one dialog. CB1 governs CB2, and CB2 governs CB3 and CB4;
    // switching a governing box off also clears and disables the boxes under it, and switching it
    // back on only enables them.
    const Step steps[] = {
        {"CB1", {false, false}, {false, false}, {false, false}},  // CB1 off: all follow
        {"CB1", {false, true}, {false, false}, {false, false}},   // back on: CB2 free again
        {"CB2", {true, true}, {false, true}, {false, true}},      // CB2 on: CB3, CB4 free
        {"CB3", {true, true}, {true, true}, {false, true}},       // plain box
        {"CB2", {false, true}, {false, false}, {false, false}},   // CB2 off: CB3, CB4 follow
    };
    for (const auto& s : steps) {
        child<QCheckBox>(&form, s.click)->click();
        EXPECT_TRUE(state("CB2") == s.cb2) << s.click;
        EXPECT_TRUE(state("CB3") == s.cb3) << s.click;
        EXPECT_TRUE(state("CB4") == s.cb4) << s.click;
    }
}

TEST(LACopyForm, CopyChecksTheInputFirst) {
    struct Case {
        const char* target;
        const char* shortName;
        std::optional<Message> said;  // none: copied
    };
    const Case cases[] = {
        {"", "PG_A", Message{Severity::Information, kNoTargetClient}},
        {"9999", "", Message{Severity::Information, kSameClientNeedsShortName}},
        {"9999", "ANW", Message{Severity::Information, kSameClientNeedsShortName}},
        {"9999", "anw", std::nullopt},  // another letter case is another short name
        {"8888", "", std::nullopt},     // another client may keep the short name
    };
    for (const auto& c : cases) {
        Recorder r;
        std::vector<billing::CopyRequest> copies;
        LACopyForm form({7, "ANW", "Anwesend", true}, "9999", r,
                        [&](const billing::CopyRequest& req) { copies.push_back(req); });
        child<QLineEdit>(&form, "CBX1")->setText(c.target);
        child<QLineEdit>(&form, "E1")->setText(c.shortName);
        child<QLineEdit>(&form, "E2")->setText("Anwesenheit neu");
        // CB1 stays untouched, so options stay on.
        child<QCheckBox>(&form, "CB2")->click();  // without positions
        child<QPushButton>(&form, "BitBtn1")->click();
        if (c.said) {
            EXPECT_EQ(r.messages, std::vector<Message>{*c.said}) << c.target << c.shortName;
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(form.result(), QDialog::Rejected);  // still open for correction
            continue;
        }
        EXPECT_TRUE(r.messages.empty());
        ASSERT_EQ(copies.size(), 1u);
        const auto& req = copies[0];
        EXPECT_EQ(req.number, 7);
        EXPECT_EQ(req.kbz, "ANW");
        // kalpos follows the fourth value given to the dialog, true here.
        EXPECT_TRUE(req.kalpos);
        EXPECT_EQ(req.targetClient, c.target);
        EXPECT_EQ(req.newKbz, c.shortName);
        EXPECT_EQ(req.newName, "Anwesenheit neu");
        // With CB2 off, positions, prices and accounts are all off, while options stay on.
        EXPECT_TRUE(req.withOptions);
        EXPECT_FALSE(req.withPositions);
        EXPECT_FALSE(req.withPrices);
        EXPECT_FALSE(req.withAccounts);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace kelmora::gui

int main(int argc, char** argv) {
    // Set before the application exists: a window system must not be needed, and a modal box
    // would wait for a user.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before any widget or the translation check exists.
    QApplication app(argc, argv);
    kelmora::gui::addReportFont();  // the fallback of the wizard's font, as in the program
    // Clicks in tests follow each other at once; the test of the double click sets its own.
    QApplication::setDoubleClickInterval(0);
    ::testing::InitGoogleTest(&argc, argv);
    // The process's result is gtest's: zero only if every test passed.
    return RUN_ALL_TESTS();
}

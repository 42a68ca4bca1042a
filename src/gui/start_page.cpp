/*
 * Builds page 1 of the wizard: a plain-text explanation, the key-date editor with a calendar
 * popup, the four-character client field, a group box of exclusive radio buttons for the program
 * areas, the restore button and a bottom bar holding "beenden" and "weiter". The constructor lays
 * out the fixed widgets once. setProgramAreas later fills the group box and rebuilds the keyboard
 * tab order around the new radios. Each radio's id in the button group equals its position in the
 * list passed in, and selectArea and selectedArea rely on that.
 */
#include "gui/start_page.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "gui/button_bar.h"
#include "gui/page_keys.h"
#include "gui/page_scroll_area.h"
#include "gui/wizard_texts.h"

namespace kelmora::gui {

namespace {

// Copies the label's own font and changes only its weight, so the size and family stay the ones
// the label inherits.
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Radio buttons per row in the area grid; with 3, area 4 lands in row 1, column 1.
constexpr int kAreaColumns = 3;

}  // namespace

QString germanDateText(const QDate& date) {
    return date.toString("dd.MM.yyyy");
}

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabSheet1");
    auto* explanation = new QLabel(texts::kStartExplanation, this);
    explanation->setObjectName("StartExplanation");
    explanation->setTextFormat(Qt::PlainText);

    keyDate_ = new KeyDateEdit(this);
    keyDate_->setObjectName("D1");
    keyDate_->setCalendarPopup(true);
    // The editor refuses dates before the lower bound; the initial date, 1 January 2017, lies
    // inside the range.
    keyDate_->setDateRange(QDate(2016, 6, 30), QDate(3000, 12, 31));
    keyDate_->setDate(QDate(2017, 1, 1));
    QCalendarWidget* calendar = keyDate_->calendarWidget();
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setGridVisible(true);
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setForeground(QColor(0xC0, 0x00, 0x00));
    // Only the date that is current when the page is built gets the bold red format; the highlight
    // does not move if the program runs past midnight.
    calendar->setDateTextFormat(QDate::currentDate(), today);

    // Starts with "9999"; setMaxLength(4) cuts typed input at four characters, but nothing here
    // restricts it to digits.
    client_ = new QLineEdit("9999", this);
    client_->setObjectName("E1");
    client_->setMaxLength(4);
    client_->setMaximumWidth(120);

    areaBox_ = new QGroupBox(this);
    areaBox_->setObjectName("RG1");
    areaBox_->setLayout(new QGridLayout);
    areas_ = new QButtonGroup(this);
    areas_->setObjectName("RG1Items");
    // Exclusive, so checking one area unchecks the others, and selectedArea reports at most one
    // id.
    areas_->setExclusive(true);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(16);
    QLabel* keyDateLabel = boldLabel(withMnemonic("Stichtag", 't'), this);
    keyDateLabel->setBuddy(keyDate_);
    fields->addWidget(keyDateLabel, 0, 0);
    fields->addWidget(keyDate_, 0, 1, Qt::AlignLeft);
    QLabel* clientLabel = boldLabel(withMnemonic("Mandant", 'M'), this);
    clientLabel->setBuddy(client_);
    fields->addWidget(clientLabel, 1, 0);
    fields->addWidget(client_, 1, 1, Qt::AlignLeft);
    fields->addWidget(boldLabel("Programmbereich(e)", this), 2, 0, Qt::AlignTop);
    fields->addWidget(areaBox_, 2, 1);
    restore_ = new QPushButton(withMnemonic("Sicherung zurückspielen…", 'S'), this);
    restore_->setObjectName("RestoreBackup");
    restore_->setToolTip(
        "Setzt die Tabellen des Mandanten auf den Stand einer Sicherung zurück, die vor einer "
        "Umstellung geschrieben wurde.");
    fields->addWidget(restore_, 3, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);

    next_ = new QPushButton(withMnemonic(texts::kNext, 'w'));
    next_->setObjectName("W1");
    bar_ = new ButtonBar(this);
    bar_->setObjectName("StartBar");
    // A way out where there is nothing to convert (no program area, a client not found).
    quit_ = new QPushButton(withMnemonic(texts::kQuit, 'b'));
    quit_->setObjectName("StartQuit");
    bar_->setButtons(quit_, nullptr, next_);
    answerPageKeys(this, next_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->addWidget(explanation);
    body->addSpacing(12);
    body->addLayout(fields);
    body->addStretch(1);
    auto* content = new QWidget;
    content->setObjectName("PageBody");
    content->setLayout(body);
    // The page body scrolls and takes all the stretch, while the button bar added after it stays
    // visible at the bottom.
    layout->addWidget(new PageScrollArea(content, this), 1);
    layout->addWidget(bar_);
}

void StartPage::setProgramAreas(const std::vector<app::ProgramArea>& areas) {
    // Old buttons are taken out of the group before they are deleted, so repeated calls leave no
    // stale radios or ids behind.
    for (QAbstractButton* b : areas_->buttons()) {
        areas_->removeButton(b);
        delete b;
    }
    auto* grid = static_cast<QGridLayout*>(areaBox_->layout());
    int i = 0;
    for (const auto& area : areas) {
        auto* radio = new QRadioButton(QString::fromStdString(area.text), areaBox_);
        radio->setObjectName(QString("RG1_%1").arg(i));
        areas_->addButton(radio, i);
        // Fills the grid row by row: with three columns, i = 5 goes to row 1, column 2.
        grid->addWidget(radio, i / kAreaColumns, i % kAreaColumns);
        ++i;
    }
    // Top to bottom: key date, client, the areas, the restore, then the bar left to right.
    QWidget* previous = client_;
    QWidget::setTabOrder(keyDate_, client_);
    for (QAbstractButton* radio : areas_->buttons()) {
        // Each area gets its own first letter as its mnemonic, so two areas that start with the
        // same letter get the same mnemonic letter.
        radio->setText(withMnemonic(radio->text(), radio->text().at(0)));
        QWidget::setTabOrder(previous, radio);
        previous = radio;
    }
    QWidget::setTabOrder(previous, restore_);
    QWidget::setTabOrder(restore_, quit_);
    QWidget::setTabOrder(quit_, next_);
}

void StartPage::selectArea(int index) {
    // An index with no button makes button() return null, and the call then does nothing.
    if (QAbstractButton* b = areas_->button(index)) b->setChecked(true);
}

int StartPage::selectedArea() const {
    // Returns the id of the checked radio, which is its position in the last list given to
    // setProgramAreas, or -1 while none is checked.
    return areas_->checkedId();
}

}  // namespace kelmora::gui

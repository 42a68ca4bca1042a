/*
 * Builds page 3 of the wizard inside a scroll area above a button bar. The page holds a bold
 * heading and an explanation, a prefix field preset to "PG_", two text options that start checked,
 * and back and next buttons. The widgets are only created and laid out here. The accessors hand
 * them to the code that reacts to them, and answerPageKeys lets Return press the next button.
 */
#include "gui/prefix_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/button_bar.h"
#include "gui/page_keys.h"
#include "gui/page_scroll_area.h"
#include "gui/wizard_texts.h"

namespace kelmora::gui {

namespace {

// Copies the widget's font, turns on bold and puts the font back. It returns the same pointer so
// the call can wrap label().
template <typename W>
W* bold(W* widget) {
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
    return widget;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Plain text stops ampersands or markup in the texts from being interpreted. The prefix
    // caption switches back below so it can show its mnemonic.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

PrefixPage::PrefixPage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabSheet3");
    QLabel* heading = bold(label("RzLabel9", texts::kBillingHeading, this));
    QLabel* explanation = label("RzLabel6", texts::kBillingExplanation, this);
    QLabel* caption = bold(label("RzLabel8", texts::kPrefixCaption, this));

    pfEdit_ = new QLineEdit("PG_", this);
    pfEdit_->setObjectName("PFEdit");
    // Longer entries are refused with a message on "weiter", not cut silently.
    pfEdit_->setMaxLength(32);
    // Up to 32 characters are accepted, but the field is at most 100 pixels wide, so longer text
    // scrolls inside it.
    pfEdit_->setMaximumWidth(100);
    QLabel* hint = label("RzLabel11", texts::kPrefixHint, this);

    caption->setText(withMnemonic(caption->text(), 'P'));
    caption->setTextFormat(Qt::AutoText);  // the shortcut's letter is underlined
    // The buddy makes Alt+P put the focus in the prefix field.
    caption->setBuddy(pfEdit_);
    cbTexte_ = bold(new QCheckBox(withMnemonic(texts::kKeepTexts, 'T'), this));
    cbTexte_->setObjectName("CB_Texte");
    cbTexte_->setChecked(true);
    cbTextChange_ = bold(new QCheckBox(withMnemonic(texts::kAdjustTexts, 'a'), this));
    cbTextChange_->setObjectName("CB_TextChange");
    cbTextChange_->setChecked(true);

    next_ = new QPushButton(withMnemonic(texts::kNext, 'w'));
    next_->setObjectName("W3");
    bar_ = new ButtonBar(this);
    bar_->setObjectName("PrefixBar");
    back_ = new QPushButton(withMnemonic(texts::kBack, 'z'));
    back_->setObjectName("PrefixBack");
    bar_->setButtons(back_, nullptr, next_);
    // The tab chain runs field, both boxes, back, next. This follows the visual order, not the
    // order of creation, since next_ is created before back_.
    QWidget::setTabOrder(pfEdit_, cbTexte_);
    QWidget::setTabOrder(cbTexte_, cbTextChange_);
    QWidget::setTabOrder(cbTextChange_, back_);
    QWidget::setTabOrder(back_, next_);
    answerPageKeys(this, next_);

    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(caption);
    prefixRow->addSpacing(8);
    prefixRow->addWidget(pfEdit_);
    prefixRow->addWidget(hint);
    prefixRow->addStretch(1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->addWidget(heading);
    body->addSpacing(12);
    body->addWidget(explanation);
    body->addSpacing(12);
    body->addLayout(prefixRow);
    body->addSpacing(8);
    body->addWidget(cbTexte_);
    body->addWidget(cbTextChange_);
    body->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The body widget gets no parent here. The scroll area's setWidget makes it the content and
    // reparents it.
    auto* content = new QWidget;
    content->setObjectName("PageBody");
    content->setLayout(body);
    layout->addWidget(new PageScrollArea(content, this), 1);
    layout->addWidget(bar_);
}

}  // namespace kelmora::gui

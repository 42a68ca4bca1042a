/*
 * A modal dialog that asks how the source service type is to be copied: which parts come along,
 * the target client, and an optional new short name and name. updateOptionBoxes keeps the option
 * boxes in a chain, and request gathers the fields into a billing::CopyRequest. copy checks that
 * request, reports refusals through Feedback, and hands an accepted request to the CopyAction
 * before closing.
 */
#include "gui/la_copy_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kelmora::gui {

namespace {

constexpr int kIndent = 24;

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QCheckBox* optionBox(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // Every option starts checked and enabled, which fits the chain that updateOptionBoxes keeps.
    box->setChecked(true);
    return box;
}

QLineEdit* edit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // A maxLength of 0 leaves QLineEdit's own default limit; the target client field uses that.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

}  // namespace

// Example: number 7, kbz "AB" and name "Care" give "(#7) AB - Care".
QString LACopyForm::sourceCaption(const SourceServiceType& source) {
    return QString("(#%1) ").arg(source.number) + QString::fromStdString(source.kbz) + " - " +
           QString::fromStdString(source.name);
}

LACopyForm::LACopyForm(SourceServiceType source, std::string currentClient, Feedback& feedback,
                       CopyAction copy, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      currentClient_(std::move(currentClient)),
      feedback_(feedback),
      copy_(std::move(copy)) {
    setObjectName("LACopyForm");
    setWindowTitle("Leistungsart kopieren ...");
    setModal(true);

    QLabel* sourceLabel = label("RzLabel2", sourceCaption(source_), this);
    QFont bold = sourceLabel->font();
    bold.setBold(true);
    sourceLabel->setFont(bold);
    copyOptions_ = optionBox("CB1", "Einstellungen der Leistungsart mit kopieren", this);
    copyPositions_ = optionBox("CB2", "zugeordnete Berechnungsposition/en mit kopieren", this);
    copyPrices_ = optionBox("CB3", "Preise/Formeln der Berechnungsposition/en mit kopieren", this);
    copyAccounts_ = optionBox("CB4", "Kontierung der Berechnungsposition/en mit kopieren", this);
    targetClient_ = edit("CBX1", 0, this);
    newShortName_ = edit("E1", 4, this);
    newName_ = edit("E2", 40, this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("P1");
    progress_->setRange(0, 15);
    progress_->setValue(0);

    auto* copyButton = new QPushButton("Kopieren", this);
    copyButton->setObjectName("BitBtn1");
    copyButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    copyButton->setDefault(true);
    auto* abortButton = new QPushButton("Abbruch", this);
    abortButton->setObjectName("BitBtn2");
    abortButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(copyButton, &QPushButton::clicked, this, &LACopyForm::copy);
    connect(abortButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked fires only on user clicks, not on the setChecked calls inside updateOptionBoxes, so
    // the update never re-enters itself; only the two upper boxes drive the chain.
    connect(copyOptions_, &QCheckBox::clicked, this, &LACopyForm::updateOptionBoxes);
    connect(copyPositions_, &QCheckBox::clicked, this, &LACopyForm::updateOptionBoxes);

    auto* form = new QGridLayout;
    form->addWidget(label("Label1", "zu kopierende Leistungsart:", this), 0, 0, 1, 2);
    form->addWidget(sourceLabel, 1, 0, 1, 2);
    form->addWidget(copyOptions_, 2, 0, 1, 2);
    form->addWidget(copyPositions_, 3, 0, 1, 2);
    auto* dependent = new QVBoxLayout;
    // The price and account boxes are indented under the positions box they depend on.
    dependent->setContentsMargins(kIndent, 0, 0, 0);
    dependent->addWidget(copyPrices_);
    dependent->addWidget(copyAccounts_);
    form->addLayout(dependent, 4, 0, 1, 2);
    form->addWidget(label("RzLabel1", "Zielmandant:", this), 5, 0);
    form->addWidget(targetClient_, 5, 1);
    form->addWidget(label("RzLabel3", "Kurzbezeichnung der Leistungsart im Ziel:*", this), 6, 0);
    form->addWidget(newShortName_, 6, 1);
    form->addWidget(label("RzLabel5", "Bezeichnung der Leistungsart im Ziel: *", this), 7, 0);
    form->addWidget(newName_, 7, 1);
    form->addWidget(label("RzLabel4", "* keine Angabe = unverändert", this), 8, 0, 1, 2);
    form->addWidget(progress_, 9, 0, 1, 2);

    auto* buttons = new QVBoxLayout;  // the panel on the right
    buttons->addWidget(copyButton);
    buttons->addWidget(abortButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    // Sized to its contents first, so rect() is final when the dialog is centred on the primary
    // screen; without a screen the dialog stays where it is.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Keeps the chain: without options nothing below them can be chosen, and without positions neither
// prices nor accounts can. Disabled boxes are also unchecked, so request never reports a part
// whose parent is off. A box that is enabled again stays unchecked.
void LACopyForm::updateOptionBoxes() {
    auto off = [](QCheckBox* box) {
        box->setChecked(false);
        box->setEnabled(false);
    };
    if (!copyOptions_->isChecked()) {
        off(copyPositions_);
        off(copyPrices_);
        off(copyAccounts_);
        return;
    }
    copyPositions_->setEnabled(true);
    if (copyPositions_->isChecked()) {
        copyPrices_->setEnabled(true);
        copyAccounts_->setEnabled(true);
    } else {
        off(copyPrices_);
        off(copyAccounts_);
    }
}

// Reads the fields as they stand, with the text untrimmed; an empty newKbz or newName means
// unchanged, as the form's footnote says.
billing::CopyRequest LACopyForm::request() const {
    billing::CopyRequest r;
    r.number = source_.number;
    r.kbz = source_.kbz;
    r.name = source_.name;
    r.kalpos = source_.kalpos;
    r.targetClient = targetClient_->text().toStdString();
    r.newKbz = newShortName_->text().toStdString();
    r.newName = newName_->text().toStdString();
    r.withOptions = copyOptions_->isChecked();
    r.withPositions = copyPositions_->isChecked();
    r.withPrices = copyPrices_->isChecked();
    r.withAccounts = copyAccounts_->isChecked();
    return r;
}

void LACopyForm::copy() {
    const billing::CopyRequest r = request();
    // An empty target client is refused with an information message, and the dialog stays open.
    if (r.targetClient.empty()) {
        feedback_.message(Severity::Information, kNoTargetClient);
        return;
    }
    // Within one client the copy needs a short name of its own (letter case counts).
    if (r.targetClient == currentClient_ && (r.newKbz.empty() || r.newKbz == source_.kbz)) {
        // Example: with current client "M1" and target "M1", an empty short name or one equal to
        // the source's is refused; "m1" as the target counts as another client.
        feedback_.message(Severity::Information, kSameClientNeedsShortName);
        return;
    }
    // Without a CopyAction the dialog still closes as accepted.
    if (copy_) copy_(r);
    accept();
}

}  // namespace kelmora::gui

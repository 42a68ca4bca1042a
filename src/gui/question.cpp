/*
 * Asks a question in a modal Qt box with custom buttons and turns the clicked button into the
 * answer. In each box, Abbrechen is both the default and the escape button.
 */
#include "gui/question.h"

#include <QMessageBox>
#include <QPushButton>

namespace kelmora::gui {

bool askToGoOn(QWidget* parent, const std::string& title, const std::string& text,
               const std::string& goOnText) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::NoButton, parent);
    QPushButton* goOn = box.addButton(QString::fromStdString(goOnText), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Abbrechen", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Closing the window counts as the escape button, so any way out other than goOn returns
    // false.
    return box.clickedButton() == goOn;
}

RunAnswer askBeforeRun(QWidget* parent, const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::NoButton, parent);
    QPushButton* run = box.addButton("&Umstellen", QMessageBox::AcceptRole);
    QPushButton* preview = box.addButton("&Vorschau anzeigen", QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton("&Abbrechen", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == run) return RunAnswer::Run;
    // Anything other than the run or preview button, closing the window included, ends as Cancel.
    return box.clickedButton() == preview ? RunAnswer::Preview : RunAnswer::Cancel;
}

}  // namespace kelmora::gui

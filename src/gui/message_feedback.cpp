/*
 * Shows each message as a modal Qt box, with caption and icon chosen by the severity, and blocks
 * until OK is pressed.
 */
#include "gui/message_feedback.h"

#include <QMessageBox>

namespace kelmora::gui {

QString messageCaption(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "Fehler";
        case Severity::Warning:
            return "Warnung";
        case Severity::Information:
            break;
    }
    // Reached for Information and for any value outside the enum, so every severity gets a
    // caption.
    return "Information";
}

void MessageFeedback::message(Severity severity, const std::string& germanText) {
    const QMessageBox::Icon icon = severity == Severity::Error     ? QMessageBox::Critical
                                   : severity == Severity::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    // parent_.data() is null once the parent window is gone, so the box then centres on the
    // screen.
    QMessageBox box(icon, messageCaption(severity), QString::fromStdString(germanText),
                    QMessageBox::Ok, parent_.data());
    box.setObjectName("MessageBox");
    box.exec();
}

}  // namespace kelmora::gui

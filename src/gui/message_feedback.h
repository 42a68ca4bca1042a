#pragma once
// Messages as the wizard shows them: a modal box with a German text, one OK button and the
// icon of its kind. Progress and log lines are the main window's business and are ignored.
// Tests put a recording Feedback in its place: a modal box would block them.

#include <QPointer>
#include <QWidget>

#include "core/feedback.h"

namespace kelmora::gui {

class MessageFeedback final : public Feedback {
  public:
    // The window the boxes are centred on; none: the screen.
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    void message(Severity severity, const std::string& germanText) override;
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}

  private:
    QPointer<QWidget> parent_;
};

// The caption of a message box of the given kind: "Fehler", "Warnung", "Information".
QString messageCaption(Severity severity);

}  // namespace kelmora::gui

#pragma once
// A yes-or-no question before something that cannot be taken back: a message box with the
// German text, the button that goes on, and "Abbrechen", which is the default (Enter and
// Escape cancel). Tests put an answer in its place, as a modal box would block them.

#include <QWidget>
#include <string>

namespace kelmora::gui {

bool askToGoOn(QWidget* parent, const std::string& title, const std::string& text,
               const std::string& goOnText);

using AskFn = bool (*)(QWidget*, const std::string&, const std::string&, const std::string&);

// The question before a run, where the decision is made: "Umstellen" goes on, "Vorschau
// anzeigen" shows what the run would change (and the question comes again), "Abbrechen", the
// default, leaves everything as it is.
enum class RunAnswer { Run, Preview, Cancel };
RunAnswer askBeforeRun(QWidget* parent, const std::string& title, const std::string& text);

using AskRunFn = RunAnswer (*)(QWidget*, const std::string&, const std::string&);

}  // namespace kelmora::gui

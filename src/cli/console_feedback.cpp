/*
 * Prints each message to the error stream with a German severity prefix. Only an error sets the
 * flag that errorShown() reports afterwards.
 */
#include "cli/console_feedback.h"

namespace kelmora::cli {

void ConsoleFeedback::message(Severity severity, const std::string& text) {
    switch (severity) {
        case Severity::Error:
            errorShown_ = true;
            err_ << "Fehler: " << text << "\n";
            break;
        case Severity::Warning:
            err_ << "Warnung: " << text << "\n";
            break;
        case Severity::Information:
            err_ << "Information: " << text << "\n";
            break;
    }
}

}  // namespace kelmora::cli

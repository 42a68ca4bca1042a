#pragma once
// Feedback on a console: log lines to stdout as they are written, messages to stderr as
// "Fehler: ...", "Warnung: ...", "Information: ...". Remembers whether an error was shown,
// which makes the command end with exit code 1.

#include <ostream>

#include "core/feedback.h"

namespace kelmora::cli {

class ConsoleFeedback final : public Feedback {
  public:
    ConsoleFeedback(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    void message(Severity severity, const std::string& text) override;
    void progressStarted(int) override {}
    void progressAdvanced(int) override {}
    void progressFinished() override {}
    void logLineWritten(const std::string& line) override { out_ << line << "\n"; }
    bool errorShown() const { return errorShown_; }

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool errorShown_ = false;
};

}  // namespace kelmora::cli

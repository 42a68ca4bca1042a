#pragma once
// A conversion's user and log in tests: records the log lines, the messages (prefixed "I:",
// "W:" or "E:" by severity) and the progress reported.

#include <algorithm>
#include <string>
#include <vector>

#include "core/feedback.h"
#include "core/line_log.h"

namespace kelmora::test {

struct Recorder : LineLog, Feedback {
    std::vector<std::string> lines, messages;
    int progressTotal = -1, progressLast = -1;

    bool write(const std::string& m) override {
        lines.push_back(m);
        return true;
    }
    void message(Severity s, const std::string& t) override {
        messages.push_back((s == Severity::Error     ? "E:"
                            : s == Severity::Warning ? "W:"
                                                     : "I:") +
                           t);
    }
    void progressStarted(int total) override { progressTotal = total; }
    void progressAdvanced(int done) override { progressLast = done; }
    void progressFinished() override {}
    void logLineWritten(const std::string&) override {}
    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

}  // namespace kelmora::test

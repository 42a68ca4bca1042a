#pragma once
// How a conversion step reaches the user: modal messages of three kinds, a progress display
// and the lines it writes to the conversion log. The wizard, the command line and the tests
// each implement it; the domain never talks to a user any other way.

#include <string>

namespace kelmora {

enum class Severity { Information, Warning, Error };

class Feedback {
  public:
    virtual ~Feedback() = default;
    virtual void message(Severity severity, const std::string& germanText) = 0;
    virtual void progressStarted(int total) = 0;
    virtual void progressAdvanced(int done) = 0;
    virtual void progressFinished() = 0;
    virtual void logLineWritten(const std::string& line) = 0;
};

}  // namespace kelmora

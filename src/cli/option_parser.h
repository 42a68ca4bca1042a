#pragma once
// The command line of kelmora-cli read without Qt, so that the same front end builds where
// Qt is not at hand (the Windows build). Options are long only: "--name value" or
// "--name=value" for an option that takes a value, "--name" for a switch; "--" ends the
// options; everything else is a positional argument. A complaint comes back in German.

#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace kelmora::cli {

struct OptionSpec {
    std::string name;  // without the dashes
    bool takesValue = false;
    std::string defaultValue;  // what value() gives when the option was not given
};

class OptionParser {
  public:
    explicit OptionParser(std::vector<OptionSpec> specs);

    // Reads the arguments after the program name. On error the message names the option:
    // "unbekannte Option --x", "nach --x fehlt ein Wert", "nach --x ist kein Wert erlaubt".
    Status parse(const std::vector<std::string>& arguments);

    bool isSet(std::string_view name) const;
    // The value given last, else the option's default.
    std::string value(std::string_view name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }
    // The first option given that is not among `allowed` ("" when all are): a command takes
    // its own options only.
    std::string firstNotAmong(const std::vector<std::string_view>& allowed) const;

  private:
    const OptionSpec* find(std::string_view name) const;

    std::vector<OptionSpec> specs_;
    std::vector<std::pair<std::string, std::string>> given_;  // name, value, in order
    std::vector<std::string> positionals_;
};

}  // namespace kelmora::cli

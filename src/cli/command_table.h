#pragma once
// The commands of kelmora-cli and their options, each written down once with its help text:
// the option parser, the check that a command takes only its own options, and the usage text
// are made from these tables.

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_parser.h"

namespace kelmora::cli {

struct OptionHelp {
    std::string_view name;          // without the dashes
    std::string_view value;         // the value's placeholder ("DIR"); empty for a switch
    std::string_view defaultValue;  // what the command takes when the option is not given
    std::string_view help;          // one line, German
};

struct CommandHelp {
    std::string_view name;
    std::string_view arguments;  // the positional arguments ("VERZEICHNIS"), may be empty
    std::string_view help;
    std::vector<std::string_view> options;  // the options the command takes, in this order
};

// Every option, once.
const std::vector<OptionHelp>& allOptions();
// Every command with its own options.
const std::vector<CommandHelp>& allCommands();
// The command of that name, or nullptr.
const CommandHelp* findCommand(std::string_view name);
// What the parser needs to know of the options.
std::vector<OptionSpec> optionSpecs();
// The usage text: every command with its arguments and options, made from the tables.
std::string usageText();

}  // namespace kelmora::cli

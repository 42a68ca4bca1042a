// The command line as kelmora-cli reads it: values in both spellings, switches, the end of the
// options, the last of a repeated option, and German complaints naming the option.

#include "cli/option_parser.h"
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelmora::cli {
namespace {

OptionParser parser() {
    return OptionParser({{"client", true, "9999"}, {"list", false, ""}, {"pdf", true, ""}});
}

TEST(OptionParser, ReadsValuesSwitchesAndPositionals) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> positionals;
        std::string client;
        bool list;
    };
    const std::vector<Case> cases = {
        {{"care"}, {"care"}, "9999", false},
        {{"care", "--client", "0001", "--list"}, {"care"}, "0001", true},
        {{"--client=12", "care"}, {"care"}, "12", false},
        {{"care", "--client", "1", "--client", "2"}, {"care"}, "2", false},
        // A value may begin with a dash; "--client=" gives an empty one.
        {{"care", "--client", "-5"}, {"care"}, "-5", false},
        {{"care", "--client="}, {"care"}, "", false},
        // After "--" everything is positional, and a lone "-" always is.
        {{"dump", "--", "--list", "-"}, {"dump", "--list", "-"}, "9999", false},
        {{"check", "Pflegeheim Süd/9999"}, {"check", "Pflegeheim Süd/9999"}, "9999", false},
    };
    for (const Case& c : cases) {
        OptionParser p = parser();
        const Status s = p.parse(c.args);
        ASSERT_TRUE(s.isOk()) << s.message();
        EXPECT_EQ(p.positionals(), c.positionals) << c.args.front();
        EXPECT_EQ(p.value("client"), c.client) << c.args.front();
        EXPECT_EQ(p.isSet("list"), c.list) << c.args.front();
        EXPECT_FALSE(p.isSet("pdf"));
    }
}

TEST(OptionParser, ComplainsInGermanNamingTheOption) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"care", "--bogus"}, "unbekannte Option --bogus"},
        {{"care", "--bogus=1"}, "unbekannte Option --bogus"},
        {{"care", "-x"}, "unbekannte Option -x"},
        {{"care", "--client"}, "nach --client fehlt ein Wert"},
        {{"care", "--list=3"}, "nach --list ist kein Wert erlaubt"},
    };
    for (const auto& [args, message] : cases) {
        OptionParser p = parser();
        const Status s = p.parse(args);
        EXPECT_FALSE(s.isOk()) << message;
        EXPECT_EQ(s.message(), message);
    }
}

}  // namespace
}  // namespace kelmora::cli

namespace kelmora::cli {
namespace {

// The usage is made from the tables: every option a command takes is one the parser knows,
// with its help text, and shows under its command.
TEST(CommandTable, EveryCommandsOptionsAreKnownAndInItsUsage) {
    const std::string usage = usageText();
    for (const auto& command : allCommands()) {
        const auto at = usage.find("kelmora-cli " + std::string(command.name));
        ASSERT_NE(at, std::string::npos) << command.name;
        const auto next = usage.find("\n  kelmora-cli ", at + 1);
        const std::string section = usage.substr(at, next - at);
        for (const auto name : command.options) {
            const auto& all = allOptions();
            const bool known = std::any_of(all.begin(), all.end(), [&](const OptionHelp& o) {
                return o.name == name && !o.help.empty();
            });
            EXPECT_TRUE(known) << command.name << " --" << name;
            EXPECT_NE(section.find("--" + std::string(name)), std::string::npos)
                << command.name << " --" << name;
        }
    }
    EXPECT_EQ(findCommand("nichts"), nullptr);
}

}  // namespace
}  // namespace kelmora::cli

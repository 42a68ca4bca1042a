// The command line as kelmora-cli reads it: values in both spellings, switches, the end of the
// options, the last of a repeated option, and German complaints naming the option.

#include "cli/option_parser.h"

#include <gtest/gtest.h>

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

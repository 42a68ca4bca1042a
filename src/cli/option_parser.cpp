/*
 * Parses long options against a fixed list of specs. The result is an ordered list of name/value
 * pairs plus the positional arguments, and the query methods search that list. parse must run
 * before the queries; each call starts again from empty lists.
 */
#include "cli/option_parser.h"

#include <utility>

namespace kelmora::cli {

OptionParser::OptionParser(std::vector<OptionSpec> specs) : specs_(std::move(specs)) {}

// Linear search: the first spec with that name wins, and null means the option is unknown.
const OptionSpec* OptionParser::find(std::string_view name) const {
    for (const OptionSpec& spec : specs_)
        if (spec.name == name) return &spec;
    return nullptr;
}

Status OptionParser::parse(const std::vector<std::string>& arguments) {
    given_.clear();
    positionals_.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Everything after "--", a lone "-", and any text not starting with a dash is positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A single dash would be a short option; there are none.
        if (arg[1] != '-') return Status::error("unbekannte Option " + arg);
        const std::size_t equals = arg.find('=');
        // For "--client=all", equals is 8, so the name is the 6 characters from index 2, "client".
        // Without an equals sign, the name is the whole rest after the dashes.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionSpec* spec = find(name);
        if (!spec) return Status::error("unbekannte Option --" + name);
        if (!spec->takesValue) {
            if (equals != std::string::npos)
                return Status::error("nach --" + name + " ist kein Wert erlaubt");
            // A switch is stored with an empty value. Repeating any option appends a further pair.
            given_.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            given_.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value even if it starts with dashes: "--pdf
            // --text" gives pdf the value "--text".
            given_.emplace_back(name, arguments[++i]);
        } else {
            return Status::error("nach --" + name + " fehlt ein Wert");
        }
    }
    return Status::ok();
}

bool OptionParser::isSet(std::string_view name) const {
    for (const auto& [given, value] : given_)
        if (given == name) return true;
    return false;
}

std::string OptionParser::value(std::string_view name) const {
    // The search runs backwards, so the last occurrence wins: "--client a --client b" gives b.
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (it->first == name) return it->second;
    const OptionSpec* spec = find(name);
    // An unknown name gives an empty string.
    return spec ? spec->defaultValue : std::string();
}

// Checks every occurrence in the order given, so a repeated allowed option passes.
std::string OptionParser::firstNotAmong(const std::vector<std::string_view>& allowed) const {
    for (const auto& [name, value] : given_) {
        bool ok = false;
        for (std::string_view a : allowed) ok = ok || a == name;
        if (!ok) return name;
    }
    return {};
}

}  // namespace kelmora::cli

#include "data/filter.h"

#include <cctype>

#include "core/text_case.h"
#include "data/field_text.h"

namespace kelmora::data {
namespace {

using paradox::Value;

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Splits at " and " (any case) outside quotes.
std::vector<std::string> splitConditions(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(c)) && i + 5 <= text.size() &&
            equalsIgnoringCase(text.substr(i + 1, 3), "and") && i + 4 < text.size() &&
            std::isspace(static_cast<unsigned char>(text[i + 4]))) {
            parts.push_back(current);
            current.clear();
            i += 4;
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    return parts;
}

int findField(const std::vector<paradox::FieldDef>& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalsIgnoringCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

int compareValues(const Value& a, const Value& b) {
    if (a.is<std::string>() && b.is<std::string>()) {
        const int c = a.as<std::string>().compare(b.as<std::string>());
        return c < 0 ? -1 : c > 0;
    }
    if (a.is<paradox::Date>() && b.is<paradox::Date>()) {
        const auto x = a.as<paradox::Date>().day, y = b.as<paradox::Date>().day;
        return x < y ? -1 : x > y;
    }
    if (a.is<bool>() && b.is<bool>())
        return static_cast<int>(a.as<bool>()) - static_cast<int>(b.as<bool>());
    const double x = valueAsFloat(a), y = valueAsFloat(b);
    return x < y ? -1 : x > y;
}

}  // namespace

bool conditionHolds(const FilterCondition& c, const Value& v) {
    switch (c.kind) {
        case FilterCondition::Kind::IsTrue:
            return valueAsBool(v);
        case FilterCondition::Kind::IsNotTrue:
            return !valueAsBool(v);
        case FilterCondition::Kind::Compare:
            break;
    }
    if (v.isNull() || c.literal.isNull()) {
        if (c.op == FilterCondition::Op::Eq) return v.isNull() && c.literal.isNull();
        if (c.op == FilterCondition::Op::Ne) return v.isNull() != c.literal.isNull();
        return false;
    }
    const int d = compareValues(v, c.literal);
    switch (c.op) {
        case FilterCondition::Op::Eq:
            return d == 0;
        case FilterCondition::Op::Ne:
            return d != 0;
        case FilterCondition::Op::Lt:
            return d < 0;
        case FilterCondition::Op::Le:
            return d <= 0;
        case FilterCondition::Op::Gt:
            return d > 0;
        case FilterCondition::Op::Ge:
            return d >= 0;
    }
    return false;
}

Result<Filter> parseFilter(const std::string& text, const std::vector<paradox::FieldDef>& fields) {
    Filter filter;
    auto bad = [&](const std::string& why) {
        return Status::invalidArgument("Filter \"" + text + "\": " + why);
    };
    if (trim(text).empty()) return filter;
    for (const std::string& raw : splitConditions(text)) {
        const std::string cond = trim(raw);
        FilterCondition c;
        std::size_t opPos = std::string::npos;
        for (std::size_t i = 0; i < cond.size(); ++i) {
            if (cond[i] == '\'') break;
            if (cond[i] == '=' || cond[i] == '<' || cond[i] == '>') {
                opPos = i;
                break;
            }
        }
        if (opPos == std::string::npos) {
            std::string name = cond;
            c.kind = FilterCondition::Kind::IsTrue;
            if (name.size() > 4 && equalsIgnoringCase(name.substr(0, 4), "not ")) {
                c.kind = FilterCondition::Kind::IsNotTrue;
                name = trim(name.substr(4));
            }
            c.field = findField(fields, name);
            if (c.field < 0) return bad("Feld \"" + name + "\" nicht gefunden");
            filter.conditions.push_back(std::move(c));
            continue;
        }
        const std::string name = trim(cond.substr(0, opPos));
        std::size_t litPos = opPos + 1;
        const char o1 = cond[opPos];
        const char o2 = litPos < cond.size() ? cond[litPos] : '\0';
        if (o1 == '<' && o2 == '=')
            c.op = FilterCondition::Op::Le, ++litPos;
        else if (o1 == '>' && o2 == '=')
            c.op = FilterCondition::Op::Ge, ++litPos;
        else if (o1 == '<' && o2 == '>')
            c.op = FilterCondition::Op::Ne, ++litPos;
        else if (o1 == '<')
            c.op = FilterCondition::Op::Lt;
        else if (o1 == '>')
            c.op = FilterCondition::Op::Gt;
        else
            c.op = FilterCondition::Op::Eq;
        c.field = findField(fields, name);
        if (c.field < 0) return bad("Feld \"" + name + "\" nicht gefunden");
        std::string lit = trim(cond.substr(litPos));
        std::string literalText;
        if (!lit.empty() && lit.front() == '\'') {
            if (lit.size() < 2 || lit.back() != '\'')
                return bad("Text ohne schließendes Hochkomma");
            const std::string inner = lit.substr(1, lit.size() - 2);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                if (inner[i] == '\'') {
                    if (i + 1 < inner.size() && inner[i + 1] == '\'')
                        ++i;
                    else
                        return bad("einzelnes Hochkomma im Text");
                }
                literalText += inner[i];
            }
        } else {
            if (lit.empty()) return bad("Wert fehlt");
            for (char ch : lit)
                if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '-' && ch != '+' &&
                    ch != '.' && ch != ',')
                    return bad("\"" + lit + "\" ist keine Zahl");
            literalText = lit;
        }
        const auto type = fields[static_cast<std::size_t>(c.field)].type;
        auto literal = valueFromText(type, literalText);
        if (!literal.isOk()) return bad(literal.status().message());
        c.literal = std::move(literal).value();
        filter.conditions.push_back(std::move(c));
    }
    return filter;
}

}  // namespace kelmora::data

/*
 * Parses the cursor filter language into a Filter of field conditions and tests one condition
 * against a field value. parseFilter splits the text at unquoted "and", finds each condition's
 * field and operator, and converts the literal once with valueFromText to the field's type.
 * conditionHolds then compares values of matching kinds through compareValues. BCD values and
 * literals are first brought to a canonical decimal text, so equal numbers compare and key alike.
 */
#include "data/filter.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/text_case.h"
#include "data/field_text.h"

namespace kelmora::data {
namespace {

using paradox::Value;

std::string trim(const std::string& s) {
    // The casts to unsigned char keep isspace defined for bytes above 127.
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
        // Each quote toggles the state, so a doubled quote inside a literal leaves it unchanged
        // and an "and" inside quotes never splits.
        if (c == '\'') quoted = !quoted;
        // A split needs whitespace, "and" in any case, then whitespace again: "a = 1 and b" gives
        // "a = 1" and "b", while "x andy" is not split.
        if (!quoted && std::isspace(static_cast<unsigned char>(c)) && i + 5 <= text.size() &&
            equalsIgnoringCase(text.substr(i + 1, 3), "and") && i + 4 < text.size() &&
            std::isspace(static_cast<unsigned char>(text[i + 4]))) {
            parts.push_back(current);
            current.clear();
            // Skips "and" and the whitespace after it; the loop's increment then moves past them.
            i += 4;
            continue;
        }
        current += c;
    }
    // The last part is always pushed, so text without "and" yields a single part.
    parts.push_back(current);
    return parts;
}

int findField(const std::vector<paradox::FieldDef>& fields, const std::string& name) {
    // Names match without regard to case, and the first matching field wins.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalsIgnoringCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A decimal number as text in one form ("-12.5"): no "+", no leading zeros, no zeros at the end
// of the fraction, zero without a sign; nullopt when the text is not a decimal number. Equal
// numbers then have equal texts, as the lookups of equality filters need.
std::optional<std::string> canonicalDecimal(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
    // A lone sign, "" or "." has no digits and is rejected.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // Exponents, spaces and a second point fail here, so "1e5" and "1.2.3" give nullopt.
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    // "+007,50" becomes whole "7" and fraction "5", giving "7.5"; "-0,0" becomes "0" with no sign.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = whole.empty() ? "0" : whole;
    if (!fraction.empty()) out += "." + fraction;
    if (negative && out != "0") out = "-" + out;
    return out;
}

// Exact order of two decimal numbers in canonical form (BCD values have up to 32 digits, more
// than a double keeps).
int compareDecimals(const std::string& a, const std::string& b) {
    // Both inputs must be canonical; leading zeros or a trailing point would break the digit-count
    // rule below.
    const bool negA = !a.empty() && a[0] == '-', negB = !b.empty() && b[0] == '-';
    if (negA != negB) return negA ? -1 : 1;
    const std::string x = negA ? a.substr(1) : a, y = negB ? b.substr(1) : b;
    const std::size_t wholeX = x.find('.') == std::string::npos ? x.size() : x.find('.');
    const std::size_t wholeY = y.find('.') == std::string::npos ? y.size() : y.find('.');
    // More digits before the point is larger; with as many, the texts compare like the numbers.
    int c = wholeX != wholeY ? (wholeX < wholeY ? -1 : 1) : x.compare(y);
    // Example: "12.5" against "12.45" has two whole digits each and compares as text, '5' above
    // '4', giving 1; "12" against "12.5" is a prefix and gives -1.
    c = c < 0 ? -1 : c > 0;
    // For negatives the order of magnitudes reverses: "-3" against "-12" has fewer digits, gives
    // -1, and becomes 1.
    return negA ? -c : c;
}

int compareValues(const Value& a, const Value& b) {
    if (a.is<paradox::Bcd>() && b.is<paradox::Bcd>()) {
        const auto x = canonicalDecimal(a.as<paradox::Bcd>().text);
        const auto y = canonicalDecimal(b.as<paradox::Bcd>().text);
        // A BCD text that is not a decimal falls through to the float comparison at the end.
        if (x && y) return compareDecimals(*x, *y);
    }
    if (a.is<std::string>() && b.is<std::string>()) {
        // Plain byte order, so letter case matters and "Z" sorts before "a".
        const int c = a.as<std::string>().compare(b.as<std::string>());
        return c < 0 ? -1 : c > 0;
    }
    if (a.is<paradox::Date>() && b.is<paradox::Date>()) {
        const auto x = a.as<paradox::Date>().day, y = b.as<paradox::Date>().day;
        return x < y ? -1 : x > y;
    }
    if (a.is<bool>() && b.is<bool>())
        return static_cast<int>(a.as<bool>()) - static_cast<int>(b.as<bool>());
    // Times, timestamps and bytes have no number valueAsFloat could give (it gives 0 for each,
    // which made every two of them equal).
    if (a.is<paradox::Time>() && b.is<paradox::Time>()) {
        const auto x = a.as<paradox::Time>().ms, y = b.as<paradox::Time>().ms;
        return x < y ? -1 : x > y;
    }
    if (a.is<paradox::Timestamp>() && b.is<paradox::Timestamp>()) {
        const auto x = a.as<paradox::Timestamp>().ms, y = b.as<paradox::Timestamp>().ms;
        return x < y ? -1 : x > y;
    }
    if (a.is<paradox::Bytes>() && b.is<paradox::Bytes>()) {
        const auto& x = a.as<paradox::Bytes>();
        const auto& y = b.as<paradox::Bytes>();
        return x < y ? -1 : y < x;
    }
    // Mixed kinds meet here as numbers: integer 3 against 2.5 compares 3.0 with 2.5 and gives 1.
    const double x = valueAsFloat(a), y = valueAsFloat(b);
    return x < y ? -1 : x > y;
}

}  // namespace

bool conditionHolds(const FilterCondition& c, const Value& v) {
    switch (c.kind) {
        // A blank field reads false, so it fails IsTrue and passes IsNotTrue.
        case FilterCondition::Kind::IsTrue:
            return valueAsBool(v);
        case FilterCondition::Kind::IsNotTrue:
            return !valueAsBool(v);
        case FilterCondition::Kind::Compare:
            break;
    }
    // With a blank side only = and <> can hold: "x = ''" parses to a blank literal and matches
    // exactly the blank fields, <> holds when one side alone is blank, and the ordering operators
    // fail.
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
    // Reached for an operator value the switch does not list.
    return false;
}

Result<Filter> parseFilter(const std::string& text, const std::vector<paradox::FieldDef>& fields) {
    Filter filter;
    auto bad = [&](const std::string& why) {
        return Status::invalidArgument("Filter \"" + text + "\": " + why);
    };
    // A blank or whitespace-only text yields a filter with no conditions.
    if (trim(text).empty()) return filter;
    for (const std::string& raw : splitConditions(text)) {
        const std::string cond = trim(raw);
        FilterCondition c;
        std::size_t opPos = std::string::npos;
        for (std::size_t i = 0; i < cond.size(); ++i) {
            // The operator is searched only up to the first quote, so =, < or > inside a text
            // literal is never taken as the operator.
            if (cond[i] == '\'') break;
            if (cond[i] == '=' || cond[i] == '<' || cond[i] == '>') {
                opPos = i;
                break;
            }
        }
        // Without an operator the condition is a logical field, optionally after "not " in any
        // case: "not Aktiv" tests that Aktiv is not true.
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
        // Two-character operators are tried first; "=<" is not one and reads as = with a literal
        // starting "<", which the literal rules then reject.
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
        // Inside quotes a doubled quote stands for one, so 'O''Neil' gives O'Neil; a single quote
        // inside is rejected.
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
            // Unquoted literals may hold only digits, signs, points and commas, so dates and text
            // must be quoted; "12,5" passes here and the field type decides later.
            if (lit.empty()) return bad("Wert fehlt");
            for (char ch : lit)
                if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '-' && ch != '+' &&
                    ch != '.' && ch != ',')
                    return bad("\"" + lit + "\" ist keine Zahl");
            literalText = lit;
        }
        const auto type = fields[static_cast<std::size_t>(c.field)].type;
        // No text reads as a timestamp (it would become bytes, which every timestamp equalled).
        if (type == paradox::FieldType::Timestamp)
            return bad("Feld \"" + name + "\": Zeitstempel lassen sich nicht mit einem Wert " +
                       "vergleichen");
        // An empty quoted literal skips this and becomes a blank value below.
        if (type == paradox::FieldType::Bcd && !literalText.empty()) {
            // As the table's BCD values read: "12,50" finds 12.5 through the lookups too.
            const auto canonical = canonicalDecimal(literalText);
            if (!canonical) return bad("\"" + literalText + "\" ist keine Zahl");
            literalText = *canonical;
        }
        // The literal takes the field's type here; a quoted date that does not parse, for example,
        // fails with valueFromText's message wrapped in the filter text.
        auto literal = valueFromText(type, literalText);
        if (!literal.isOk()) return bad(literal.status().message());
        c.literal = std::move(literal).value();
        filter.conditions.push_back(std::move(c));
    }
    return filter;
}

}  // namespace kelmora::data

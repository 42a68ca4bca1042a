#include <charconv>

#include "app/preview_words.h"
#include "care/grade_mapping.h"
#include "core/german_number.h"

namespace kelmora::app {

namespace {
// A "bis" of this date counts as open-ended.
constexpr const char* kOpenEnd = "31.12.3000";  // the suite's "no end"
}

std::string periodText(const std::string& von, const std::string& bis) {
    // "ab" followed by the start date, or "" when the start date is empty too.
    if (bis.empty() || bis == kOpenEnd) return von.empty() ? std::string() : "ab " + von;
    if (von.empty()) return "bis " + bis;
    // "03.01.2017" and "08.01.2017" read as "03.01.-08.01.2017".
    if (von.size() == 10 && bis.size() == 10 && von.substr(6) == bis.substr(6))
        return von.substr(0, 6) + "-" + bis;
    return von + "-" + bis;
}

std::string amountText(const std::string& stored) {
    double amount = 0;
    const char* end = stored.data() + stored.size();
    auto [at, error] = std::from_chars(stored.data(), end, amount);
    // Text that does not parse as a whole number is returned unchanged: "12.5" is reformatted, but
    // "12,5" stops at the comma and stays as it is.
    if (error != std::errc() || at != end) return stored;
    return germanAmount(amount);
}

std::string gradeText(const std::string& code) {
    // An unknown code is shown quoted after the word "Pflegegrad".
    return care::isCareGrade(code) ? care::gradeInWords(code) : "Pflegegrad \"" + code + "\"";
}

}  // namespace kelmora::app

// What the code pages of both platforms share: one instance per name, ASCII passed through,
// single-byte pages decoded through their table; the rest is per platform.

#include "core/code_page.h"

#include <map>

namespace kelmora {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string CodePage::nameForNumber(int number) {
    return "CP" + std::to_string(number);
}

Result<std::shared_ptr<const CodePage>> CodePage::open(const std::string& name) {
    // Code pages are immutable once built, so one instance per name serves every table.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const CodePage>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    KELMORA_ASSIGN_OR_RETURN(std::shared_ptr<CodePage> built, build(name));
    cache[name] = built;
    return std::shared_ptr<const CodePage>(std::move(built));
}

std::string CodePage::decode(std::string_view bytes) const {
    if (isAscii(bytes)) return std::string(bytes);
    if (!singleByte_) return decodeMultiByte(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) out += decodeTable_[c];
    return out;
}

Result<std::string> CodePage::encode(std::string_view utf8) const {
    if (isAscii(utf8)) return std::string(utf8);
    return encodeNonAscii(utf8);
}

Status CodePage::cannotEncode(std::string_view utf8) const {
    return Status::invalidArgument("Der Text \"" + std::string(utf8) +
                                   "\" lässt sich in der Codepage " + name_ + " nicht darstellen.");
}

}  // namespace kelmora

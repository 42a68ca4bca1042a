#include "core/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace kelmora {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

iconv_t handleOf(void* p) {
    return static_cast<iconv_t>(p);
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

    std::shared_ptr<CodePage> cp(new CodePage(name));
    iconv_t to = iconv_open("UTF-8", name.c_str());
    if (to == reinterpret_cast<iconv_t>(-1))
        return Status::unsupported("Die Codepage " + name + " wird nicht unterstützt.");
    iconv_t from = iconv_open(name.c_str(), "UTF-8");
    if (from == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(to);
        return Status::unsupported("Die Codepage " + name + " wird nicht unterstützt.");
    }
    cp->toUtf8_ = to;
    cp->fromUtf8_ = from;

    bool single = true;
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        if (b < 0x80) {
            cp->decodeTable_[b] = std::string(1, c);
            continue;
        }
        bool ok = false;
        std::string s = cp->iconvConvert(to, std::string_view(&c, 1), &ok, false);
        if (!ok || s.empty()) {
            single = false;
            break;
        }
        cp->decodeTable_[b] = s;
    }
    cp->singleByte_ = single;
    cache[name] = cp;
    return std::shared_ptr<const CodePage>(cp);
}

CodePage::~CodePage() {
    if (toUtf8_) iconv_close(handleOf(toUtf8_));
    if (fromUtf8_) iconv_close(handleOf(fromUtf8_));
}

std::string CodePage::iconvConvert(void* handle, std::string_view in, bool* ok,
                                   bool replaceInvalid) const {
    iconv_t cd = handleOf(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    *ok = true;
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG || (replaceInvalid && outLeft < 8)) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        *ok = false;
        if (!replaceInvalid) break;
        // Show the byte that does not convert as U+FFFD and go on after it.
        static const char kReplacement[] = "\xEF\xBF\xBD";
        std::memcpy(outPtr, kReplacement, 3);
        outPtr += 3;
        outLeft -= 3;
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string CodePage::decode(std::string_view bytes) const {
    if (isAscii(bytes)) return std::string(bytes);
    if (singleByte_) {
        std::string out;
        out.reserve(bytes.size() * 2);
        for (unsigned char c : bytes) out += decodeTable_[c];
        return out;
    }
    // Multi-byte code pages: what does not convert ends in U+FFFD rather than failing a read.
    bool ok = false;
    std::lock_guard lock(mutex_);
    return iconvConvert(toUtf8_, bytes, &ok, true);
}

Result<std::string> CodePage::encode(std::string_view utf8) const {
    if (isAscii(utf8)) return std::string(utf8);
    bool ok = false;
    std::lock_guard lock(mutex_);
    std::string out = iconvConvert(fromUtf8_, utf8, &ok, false);
    if (!ok)
        return Status::invalidArgument("Der Text \"" + std::string(utf8) +
                                       "\" lässt sich in der Codepage " + name_ +
                                       " nicht darstellen.");
    return out;
}

}  // namespace kelmora

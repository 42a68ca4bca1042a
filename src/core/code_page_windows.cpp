// Code pages on Windows, where there is no iconv: the single-byte pages the suite uses come
// from the built-in tables (the same as iconv's on Linux); others, such as the multi-byte
// 936, go through MultiByteToWideChar and WideCharToMultiByte.

#include <windows.h>

#include "core/code_page.h"
#include "core/code_page_tables.h"

namespace kelmora {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// A private-use character: Windows maps some user-defined byte ranges of its multi-byte
// code pages there; glibc's iconv (the Linux build) reads them as not convertible.
bool privateUse(const std::wstring& text) {
    for (wchar_t c : text)
        if (c >= 0xE000 && c <= 0xF8FF) return true;
    return false;
}

std::wstring wide(std::string_view text, UINT page, bool* ok) {
    *ok = true;
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) {
        *ok = false;
        return {};
    }
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          out.data(), n);
    if (page != CP_UTF8 && privateUse(out)) *ok = false;
    return out;
}

std::string narrow(const std::wstring& text, UINT page, bool* ok) {
    *ok = true;
    if (text.empty()) return {};
    BOOL usedDefault = FALSE;
    const bool utf8 = page == CP_UTF8;
    const int n = ::WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        utf8 ? nullptr : &usedDefault);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(),
                          static_cast<int>(text.size()), out.data(), n, nullptr,
                          utf8 ? nullptr : &usedDefault);
    if (n <= 0 || usedDefault) *ok = false;
    return out;
}

// "CP850" -> 850; 0 for a name that is no number.
unsigned pageNumber(const std::string& name) {
    if (name.size() < 3 || (name[0] != 'C' && name[0] != 'c') || (name[1] != 'P' && name[1] != 'p'))
        return 0;
    unsigned n = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return n;
}

}  // namespace

Result<std::shared_ptr<CodePage>> CodePage::build(const std::string& name) {
    std::shared_ptr<CodePage> cp(new CodePage(name));
    for (int b = 0; b < 0x80; ++b) cp->decodeTable_[b] = std::string(1, static_cast<char>(b));
    const CodePageTable* table = nullptr;
    for (const auto& t : codePageTables())
        if (name == t.name) table = &t;
    if (table) {
        cp->singleByte_ = true;
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string text = table->high[static_cast<std::size_t>(b - 0x80)];
            // A byte the page does not define reads as U+FFFD, as iconv's replacement does.
            cp->decodeTable_[b] = text.empty() ? std::string(kReplacement) : text;
            if (!text.empty()) cp->encodeTable_.emplace(text, static_cast<char>(b));
        }
    } else {
        const unsigned number = pageNumber(name);
        CPINFOEXW info{};
        if (number == 0 || !::GetCPInfoExW(number, 0, &info))
            return Status::unsupported("Die Codepage " + name + " wird nicht unterstützt.");
        cp->windowsCodePage_ = number;
        cp->singleByte_ = info.MaxCharSize == 1;
        for (int b = 0x80; b < 0x100 && cp->singleByte_; ++b) {
            bool ok = false;
            const char c = static_cast<char>(b);
            const std::wstring w = wide(std::string_view(&c, 1), number, &ok);
            const std::string text = ok ? narrow(w, CP_UTF8, &ok) : std::string();
            cp->decodeTable_[b] = ok && !text.empty() ? text : std::string(kReplacement);
        }
    }
    return cp;
}

CodePage::~CodePage() = default;

std::string CodePage::decodeMultiByte(std::string_view bytes) const {
    bool ok = false;
    const std::wstring w = wide(bytes, windowsCodePage_, &ok);
    if (ok) return narrow(w, CP_UTF8, &ok);
    // Character by character, as iconv goes on after a byte it cannot read: a lead byte with
    // its trail byte, or one byte; what does not convert becomes U+FFFD for its first byte.
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<BYTE>(bytes[i]);
        const std::size_t len =
            ::IsDBCSLeadByteEx(windowsCodePage_, lead) && i + 1 < bytes.size() ? 2 : 1;
        const std::wstring one = wide(bytes.substr(i, len), windowsCodePage_, &ok);
        if (ok) {
            out += narrow(one, CP_UTF8, &ok);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

Result<std::string> CodePage::encodeNonAscii(std::string_view utf8) const {
    auto refuse = [&] { return cannotEncode(utf8); };
    if (!encodeTable_.empty()) {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[i]);
            const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (len == 1) {
                out += utf8[i++];
                continue;
            }
            auto it = encodeTable_.find(std::string(utf8.substr(i, len)));
            if (it == encodeTable_.end()) return refuse();
            out += it->second;
            i += len;
        }
        return out;
    }
    bool ok = false;
    const std::wstring w = wide(utf8, CP_UTF8, &ok);
    if (!ok) return refuse();
    std::string out = narrow(w, windowsCodePage_, &ok);
    if (!ok) return refuse();
    return out;
}

}  // namespace kelmora

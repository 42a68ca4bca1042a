// Code pages through glibc's iconv (Linux).

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "core/code_page.h"

namespace kelmora {
namespace {

iconv_t handleOf(void* p) {
    return static_cast<iconv_t>(p);
}

// Converts `in` with the iconv handle. ok: everything converted. With replaceInvalid a byte
// that does not convert becomes U+FFFD and the conversion goes on after it; without, it stops.
std::string convert(iconv_t cd, std::string_view in, bool* ok, bool replaceInvalid) {
    // Resets the handle's shift state so that nothing from an earlier call carries over, since
    // each handle is reused for every conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Starts with room for four output bytes per input byte plus 16. The buffer doubles whenever
    // it runs short.
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    *ok = true;
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Any result other than -1 means the whole input was consumed.
        if (r != static_cast<size_t>(-1)) break;
        // When replacing, the buffer also grows while fewer than 8 bytes are left, so the 3-byte
        // U+FFFD always fits. The offset already written is kept because resize may move the
        // buffer.
        if (errno == E2BIG || (replaceInvalid && outLeft < 8)) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        *ok = false;
        // Without replacement, output stops at the first byte that fails, and ok stays false.
        if (!replaceInvalid) break;
        static const char kReplacement[] = "\xEF\xBF\xBD";
        std::memcpy(outPtr, kReplacement, 3);
        outPtr += 3;
        outLeft -= 3;
        // Skips exactly one input byte, then resets the state, so the conversion resumes cleanly
        // on the next byte.
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Cuts the buffer down to the bytes actually written.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

Result<std::shared_ptr<CodePage>> CodePage::build(const std::string& name) {
    std::shared_ptr<CodePage> cp(new CodePage(name));
    iconv_t to = iconv_open("UTF-8", name.c_str());
    if (to == reinterpret_cast<iconv_t>(-1))
        return Status::unsupported("Die Codepage " + name + " wird nicht unterstützt.");
    // If the second direction cannot open, the first handle is closed before returning, so nothing
    // leaks.
    iconv_t from = iconv_open(name.c_str(), "UTF-8");
    if (from == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(to);
        return Status::unsupported("Die Codepage " + name + " wird nicht unterstützt.");
    }
    cp->toUtf8_ = to;
    cp->fromUtf8_ = from;
    // Single-byte when every byte converts on its own.
    bool single = true;
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // Bytes below 0x80 map to themselves without asking iconv.
        if (b < 0x80) {
            cp->decodeTable_[b] = std::string(1, c);
            continue;
        }
        bool ok = false;
        std::string s = convert(to, std::string_view(&c, 1), &ok, false);
        // A high byte that fails, or gives nothing, on its own makes the page multi-byte. The
        // table then stays partly filled, and decode never reads it because singleByte_ is false.
        if (!ok || s.empty()) {
            single = false;
            break;
        }
        cp->decodeTable_[b] = s;
    }
    cp->singleByte_ = single;
    return cp;
}

CodePage::~CodePage() {
    if (toUtf8_) iconv_close(handleOf(toUtf8_));
    if (fromUtf8_) iconv_close(handleOf(fromUtf8_));
}

std::string CodePage::decodeMultiByte(std::string_view bytes) const {
    bool ok = false;
    // The handles belong to the one cached instance per name and convert changes their state, so
    // concurrent calls must not share them unguarded.
    std::lock_guard lock(mutex_);
    return convert(handleOf(toUtf8_), bytes, &ok, true);
}

Result<std::string> CodePage::encodeNonAscii(std::string_view utf8) const {
    bool ok = false;
    std::lock_guard lock(mutex_);
    std::string out = convert(handleOf(fromUtf8_), utf8, &ok, false);
    // One character that does not convert fails the whole text; partial output is never returned.
    if (!ok) return cannotEncode(utf8);
    return out;
}

}  // namespace kelmora

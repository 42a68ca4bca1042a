#pragma once
// Text conversion between a table's code page and UTF-8: through iconv on Linux, through the
// built-in tables (code_page_tables.h) and the Windows API on Windows, with the same results.
// Single-byte code pages decode through a 256-entry table built once, so reading a large
// table costs no conversion call per field; pure ASCII passes through untouched both ways.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"

namespace kelmora {

class CodePage {
  public:
    // name: an iconv encoding name ("CP850", "HP-ROMAN8").
    static Result<std::shared_ptr<const CodePage>> open(const std::string& name);
    // The iconv name for a DOS/Windows code page number (437 -> "CP437").
    static std::string nameForNumber(int number);

    const std::string& name() const { return name_; }
    std::string decode(std::string_view bytes) const;
    // Fails when a character has no representation in this code page.
    Result<std::string> encode(std::string_view utf8) const;

    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

  private:
    explicit CodePage(std::string name) : name_(std::move(name)) {}
    // Per platform (code_page_iconv.cpp, code_page_windows.cpp): a code page built for the
    // name, with its decode table and, where it is single-byte, singleByte_ set.
    static Result<std::shared_ptr<CodePage>> build(const std::string& name);
    // Per platform: text that is neither ASCII nor in a single-byte page; what does not
    // convert reads as U+FFFD rather than failing a read.
    std::string decodeMultiByte(std::string_view bytes) const;
    // Per platform: UTF-8 that is not ASCII; cannotEncode() when a character has no place.
    Result<std::string> encodeNonAscii(std::string_view utf8) const;
    Status cannotEncode(std::string_view utf8) const;

    std::string name_;
    bool singleByte_ = false;
    std::array<std::string, 256> decodeTable_;
    void* toUtf8_ = nullptr;  // iconv handles (Linux)
    void* fromUtf8_ = nullptr;
    std::unordered_map<std::string, char> encodeTable_;  // UTF-8 character -> byte (tables)
    unsigned windowsCodePage_ = 0;  // a multi-byte page through the Windows API (Windows)
    mutable std::mutex mutex_;      // iconv handles keep state between calls
};

}  // namespace kelmora

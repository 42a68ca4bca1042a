#pragma once
// Built-in tables of the single-byte code pages the suite's tables use, generated from glibc's
// iconv (scripts/gen-code-page-tables.sh). Where there is no iconv (Windows), text is decoded
// and encoded through them, with the same results as on Linux.

#include <array>
#include <string>
#include <vector>

namespace kelmora {

struct CodePageTable {
    const char* name;                   // as CodePage::open takes it: "CP850", "HP-ROMAN8"
    std::array<const char*, 128> high;  // UTF-8 of the bytes 0x80..0xFF; "" for none
};

const std::vector<CodePageTable>& codePageTables();

}  // namespace kelmora

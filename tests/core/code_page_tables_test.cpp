// The built-in code page tables (what the Windows build converts with) against the code
// pages as this platform converts them: every byte of every table the same.

#include <gtest/gtest.h>

#include "core/code_page.h"
#include "core/code_page_tables.h"

namespace kelmora {
namespace {

TEST(CodePageTables, DecodeAndEncodeAsThePlatformDoes) {
    ASSERT_GE(codePageTables().size(), 10u);
    for (const auto& table : codePageTables()) {
        auto cp = CodePage::open(table.name);
        ASSERT_TRUE(cp.isOk()) << table.name;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const std::string text = table.high[static_cast<std::size_t>(b - 0x80)];
            const std::string expected = text.empty() ? "\xEF\xBF\xBD" : text;
            EXPECT_EQ(cp.value()->decode(std::string_view(&byte, 1)), expected)
                << table.name << " byte " << b;
            if (text.empty()) continue;
            auto back = cp.value()->encode(text);
            ASSERT_TRUE(back.isOk()) << table.name << " byte " << b;
            // Two bytes may read as one character; encoding gives the one the page prefers.
            EXPECT_EQ(cp.value()->decode(back.value()), text) << table.name << " byte " << b;
        }
        EXPECT_FALSE(cp.value()->encode("\xE2\x98\x83").isOk()) << table.name;  // a snowman
    }
}

}  // namespace
}  // namespace kelmora

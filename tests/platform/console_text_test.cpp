// UTF-8 handed to a console in pieces: only whole characters go out, the rest waits.

#include <gtest/gtest.h>

#include "platform/console_text.h"

namespace kelmora::platform {
namespace {

TEST(Utf8Pieces, CharactersCutBetweenWritesWaitForTheirRest) {
    // Each text written in two pieces, cut at every byte: what goes out after the first piece
    // ends with a whole character, and both together are the text.
    for (const std::string text : {"Grüße", "€ 5", "a😀b", "Straße Nr. 3"}) {
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            Utf8Pieces pieces;
            const std::string first = pieces.take(text.substr(0, cut));
            EXPECT_LE(first.size(), cut);
            EXPECT_LT(cut - first.size(), 4u);  // at most an incomplete character waits
            EXPECT_EQ(first + pieces.take(text.substr(cut)), text) << text << " / " << cut;
            EXPECT_TRUE(pieces.rest().empty());
        }
    }
    // A stray continuation byte is no character to wait for: it goes out as it is.
    Utf8Pieces pieces;
    EXPECT_EQ(pieces.take(std::string("x\x80")), std::string("x\x80"));
}

}  // namespace
}  // namespace kelmora::platform

// SHA-256 of backup manifests: the published test vectors, and the processor's rounds giving
// the same digests as the portable ones for every length and split of the input.

#include <gtest/gtest.h>

#include <random>

#include "core/sha256.h"

namespace kelmora {
namespace {

// Hashes the whole string in one update with the chosen rounds and returns the digest as hex.
std::string digest(const std::string& text, Sha256::Rounds rounds) {
    Sha256 h(rounds);
    h.update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return h.finishHex();
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string input, hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Each vector is checked with both round implementations, including the empty input and one
    // million 'a's.
    for (const auto& c : cases)
        for (auto rounds : {Sha256::Rounds::Fastest, Sha256::Rounds::Portable})
            EXPECT_EQ(digest(c.input, rounds), c.hex) << c.input.size();
}

TEST(Sha256, ProcessorAndPortableRoundsAgreeForAnySplit) {
    // A fixed seed makes the data and the piece sizes the same on every run.
    std::mt19937 rng(11);
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    // The lengths sit around the 64-byte block edges. 55 bytes leave room for the padding byte and
    // the 8-byte length in one block; 56 bytes need a second block.
    for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 4999u}) {
        const std::string part = data.substr(0, length);
        // Uses the default rounds, fed in random pieces, and compares the result against the
        // portable rounds fed in one piece.
        Sha256 pieces;
        for (std::size_t at = 0; at < part.size();) {
            // Pieces are 1 to 70 bytes, cut short at the end of the input; a length of 0 means
            // update is never called.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 70, part.size() - at);
            pieces.update({reinterpret_cast<const std::uint8_t*>(part.data()) + at, n});
            at += n;
        }
        EXPECT_EQ(pieces.finishHex(), digest(part, Sha256::Rounds::Portable)) << length;
    }
}

}  // namespace
}  // namespace kelmora

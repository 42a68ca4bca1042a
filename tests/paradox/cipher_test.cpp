// The Paradox table cipher: its constant tables, password checksums, known cipher bytes and
// the blocks of the real encrypted sample tables (password "123").

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/cipher_tables.h"
#include "support/byte_text.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

using Buffer = std::vector<std::uint8_t>;

// Computes the standard reflected CRC-32 (polynomial 0xEDB88320) one bit at a time. The register
// starts at all ones and is inverted at the end. It serves only to fingerprint the 256-byte
// constant tables, so speed does not matter.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1u) is all ones when the low bit is set and zero when it is clear, so the
        // polynomial is XORed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Opening at the end (ios::ate) lets tellg report the file size before seeking back to read. A
// file that cannot be opened yields an empty buffer, which each caller's size assertion then turns
// into a failure.
Buffer readSample(const std::string& relative) {
    std::ifstream in(test::samplePath(relative), std::ios::binary | std::ios::ate);
    if (!in) return {};
    Buffer bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The same seed always gives the same bytes, so a failing case can be reproduced. Each byte keeps
// only the low 8 bits of a 32-bit Mersenne Twister draw.
Buffer randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Buffer b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

// Gives the fixed-extent span that the chunk functions take, starting at byte 256*j; for example j
// = 2 starts at offset 512. Nothing checks bounds, so the buffer must hold at least 256*(j+1)
// bytes.
std::span<std::uint8_t, 256> chunkAt(Buffer& b, std::size_t j) {
    return std::span<std::uint8_t, 256>(b.data() + 256 * j, 256);
}

// Pins each table by CRC, its first 8 and last 4 bytes, its byte sum, and whether it is a
// permutation of 0..255. A permutation always sums to 255*256/2 = 32640, which is why B and C
// share that sum while A, with repeated values, does not.
TEST(Cipher, ConstantTables) {
    struct TableCase {
        const char* name;
        const std::array<std::uint8_t, 256>& table;
        std::uint32_t crc;
        std::string first8, last4;
        int sum;
        bool permutation;
    };
    const TableCase cases[] = {
        {"A", kCipherTableA, 0x311C2CE1u, "B2 A5 0C DD 38 FE CB 5B", "CB 21 09 FA", 31995, false},
        {"B", kCipherTableB, 0xBA8FEEFAu, "61 A7 79 02 37 34 6F 81", "E3 E8 57 D7", 32640, true},
        {"C", kCipherTableC, 0x67F57ABDu, "F9 08 03 0F AD 52 10 D8", "E5 64 5F 3F", 32640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crc32(c.table.data(), 256), c.crc);
        EXPECT_EQ(test::hexBytes(c.table.data(), 8), c.first8);
        EXPECT_EQ(test::hexBytes(c.table.data() + 252, 4), c.last4);
        // The initial value 0 is an int, so the bytes are summed as ints and never wrap at 8 bits.
        EXPECT_EQ(std::accumulate(c.table.begin(), c.table.end(), 0), c.sum);
        // A set drops duplicates, so its size is 256 exactly when every byte value occurs once.
        EXPECT_EQ(std::set<std::uint8_t>(c.table.begin(), c.table.end()).size() == 256,
                  c.permutation);
    }
}

TEST(Cipher, PasswordKeys) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0u},
        {"123", 0x0A25E09Au},
        {"test", 0x20E26198u},
        {"password", 0x73BC0DF9u},
        {"Paradox", 0x06D1CC58u},
        {"x", 0x3C81B221u},
    };
    for (const auto& [password, key] : cases) {
        SCOPED_TRACE(password);
        EXPECT_EQ(passwordKey(password), key);
    }
    // The two passwords differ only in the case of one letter, so the checksum must not fold case.
    EXPECT_NE(passwordKey("paradox"), passwordKey("Paradox")) << "passwords are case-sensitive";
}

// The key stored in each real sample must equal the checksum of the sample password "123". Two
// header levels are covered, and the key sits at a different offset in each.
TEST(Cipher, PasswordKeyMatchesTheRealEncryptedTables) {
    KELMORA_REQUIRE_SAMPLES();
    // Level 4+ tables keep the key at 0x5C, level 3.5 ones at 0x25.
    const std::pair<const char*, int> cases[] = {
        {"leonhad__paradoxdriver/encrypt/encrypted.db", 0x5C},
        {"leonhad__paradoxdriver/encrypt/encryptedmemo.db", 0x5C},
        {"leonhad__paradoxdriver/encrypt/encrypted35.db", 0x25},
    };
    for (const auto& [file, at] : cases) {
        SCOPED_TRACE(file);
        const Buffer b = readSample(file);
        // 0x60 reaches past 0x5C + 4, so le32 stays inside the buffer for both offsets.
        ASSERT_GE(b.size(), 0x60u);
        EXPECT_EQ(le32(b.data() + at), passwordKey("123"));
    }
}

// Encrypting 2048 zero bytes with the key of "123" as block 1 gives fixed bytes for chunk 0 and
// for chunk 1. Decrypting must then give back all zeros.
TEST(Cipher, KnownCipherBytesOfAZeroBlock) {
    Buffer block(2048, 0);
    encryptDataBlock(block, 0x0A25E09Au, 1);
    // Chunks 0 and 1 are pinned separately, so a wrong chunk number in the parameters shows up
    // here.
    EXPECT_EQ(test::hexBytes(block.data(), 16), "48 0D 53 72 2B 8D 7C DA 2B E2 E7 74 03 2A F3 74");
    EXPECT_EQ(test::hexBytes(block.data() + 256, 16),
              "B9 06 5F D0 D4 CF B4 3B 95 95 FE 4A 68 04 FB F6");
    decryptDataBlock(block, 0x0A25E09Au, 1);
    EXPECT_EQ(block, Buffer(2048, 0));
}

// Takes data block 1 straight from the file: the header size is the 16-bit value at offset 2 and
// the block size is byte 5 times 1024. A code of 2, for example, would give 2048 bytes.
TEST(Cipher, DecryptsBlockOneOfARealTable) {
    KELMORA_REQUIRE_SAMPLES();
    const Buffer file = readSample("leonhad__paradoxdriver/encrypt/encrypted.db");
    const std::size_t headerSize = le16(file.data() + 2);
    const std::size_t blockSize = file[5] * 1024u;
    ASSERT_GE(file.size(), headerSize + blockSize);
    const Buffer cipher(file.begin() + static_cast<std::ptrdiff_t>(headerSize),
                        file.begin() + static_cast<std::ptrdiff_t>(headerSize + blockSize));
    // Pinning the raw bytes first shows a changed sample as a changed sample, before decryption is
    // blamed.
    EXPECT_EQ(test::hexBytes(cipher.data(), 8), "48 0D 53 72 2B 89 7C DA");

    Buffer plain = cipher;
    // Uses the key stored in the file rather than the password checksum; the previous test shows
    // that the two are equal.
    decryptDataBlock(plain, le32(file.data() + 0x5C), 1);
    // next 0, prev 0, last-record offset 0x66 (three records of 34 bytes), then record 1.
    EXPECT_EQ(test::hexBytes(plain.data(), 10), "00 00 00 00 66 00 80 00 00 01");
    // The 6-byte block header ends at byte 6, so the text checked here lies at bytes 10 to 16 of
    // the first record.
    EXPECT_EQ(std::string(plain.begin() + 10, plain.begin() + 17), "Value 1");

    Buffer again = plain;
    encryptDataBlock(again, passwordKey("123"), 1);
    // Re-encrypting real plaintext must reproduce the stored ciphertext byte for byte. This shows
    // that encryption matches the file format, and not merely that it inverts this code's own
    // decryption.
    EXPECT_EQ(again, cipher) << "re-encrypting must give the stored bytes back";
    Buffer wrongBlock = cipher;
    // Decrypting with block number 2 must give a different block header, which shows that the
    // block number feeds into the cipher.
    decryptDataBlock(wrongBlock, passwordKey("123"), 2);
    EXPECT_NE(test::hexBytes(wrongBlock.data(), 10), test::hexBytes(plain.data(), 10));
}

// The blob file is handled in 4096-byte blocks, and only the first two are decrypted. The fixed
// values at header offsets pin the decryption, and the byte at 0x1000 is the type of the second
// block.
TEST(Cipher, DecryptsTheWholeBlobFileOfARealTable) {
    KELMORA_REQUIRE_SAMPLES();
    const Buffer file = readSample("leonhad__paradoxdriver/encrypt/encryptedmemo.mb");
    ASSERT_GE(file.size(), 8192u);
    ASSERT_EQ(file.size() % 4096, 0u);
    Buffer head(file.begin(), file.begin() + 8192);
    decryptBlobChunks(head, passwordKey("123"));
    EXPECT_EQ(head[0], 0) << "header block type";
    EXPECT_EQ(le16(&head[1]), 1) << "header chunks";
    EXPECT_EQ(test::hexBytes(&head[5], 6), "82 73 02 00 29 00");
    EXPECT_EQ(le16(&head[0x0B]), 0x1000);
    EXPECT_EQ(le16(&head[0x13]), 0x0800);
    EXPECT_EQ(le16(&head[0x29]), 0x02A1);
    EXPECT_EQ(head[0x1000], 2) << "the first blob block is a single-blob block";

    Buffer again = head;
    encryptBlobChunks(again, passwordKey("123"));
    // Compares only the first 8192 bytes of the file, since that is all that again holds.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), file.begin()));
}

// Every parameter set, including all zeros and all 0xFF, must change each input and be undone
// exactly by decryptChunk.
TEST(Cipher, ChunkRoundTrips) {
    const ChunkParams params[] = {
        {0, 0, 0, 0},         {255, 255, 255, 255},     {1, 2, 3, 4},      {0x9A, 0xE0, 0, 1},
        {0x9A, 0xE0, 7, 255}, {0x80, 0x7F, 0x80, 0x7F}, {17, 0, 200, 128},
    };
    const Buffer inputs[] = {Buffer(256, 0), Buffer(256, 0xFF), randomBytes(256, 1),
                             randomBytes(256, 2)};
    for (const auto& p : params) {
        for (std::size_t i = 0; i < std::size(inputs); ++i) {
            SCOPED_TRACE("params " + std::to_string(p.a) + "," + std::to_string(p.b) + "," +
                         std::to_string(p.c) + "," + std::to_string(p.d) + " input " +
                         std::to_string(i));
            Buffer b = inputs[i];
            encryptChunk(chunkAt(b, 0), p);
            // The chunk must change even for zero input with zero parameters, so a cipher that
            // does nothing cannot pass the round trip.
            EXPECT_NE(b, inputs[i]) << "encryption changed nothing";
            decryptChunk(chunkAt(b, 0), p);
            EXPECT_EQ(b, inputs[i]);
        }
    }
    // Every parameter matters.
    const ChunkParams base{10, 20, 30, 40};
    Buffer ref = randomBytes(256, 3);
    Buffer encBase = ref;
    encryptChunk(chunkAt(encBase, 0), base);
    const ChunkParams changed[] = {
        {11, 20, 30, 40}, {10, 21, 30, 40}, {10, 20, 31, 40}, {10, 20, 30, 41}};
    for (const auto& p : changed) {
        Buffer b = ref;
        encryptChunk(chunkAt(b, 0), p);
        EXPECT_NE(b, encBase);
    }
}

// Covers block sizes from 1 KiB to 32 KiB and block numbers across the 8-bit wrap (255, 256,
// 65535). Each data block is checked as a run of independent 256-byte chunks.
TEST(Cipher, DataBlockRoundTrips) {
    struct BlockCase {
        std::size_t size;
        std::uint32_t key;
        std::uint32_t blockNo;
    };
    const BlockCase cases[] = {
        {1024, 0x0A25E09Au, 1},   {2048, 0x0A25E09Au, 2},     {4096, 0x20E26198u, 255},
        {4096, 0x20E26198u, 256}, {16384, 0x73BC0DF9u, 1000}, {32768, 0x3C81B221u, 65535},
        {2048, 0x00000001u, 7},   {2048, 0xFFFFFFFFu, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " key " + std::to_string(c.key) +
                     " block " + std::to_string(c.blockNo));
        // Seeding with the block number gives each case its own plaintext.
        const Buffer plain = randomBytes(c.size, c.blockNo);
        Buffer b = plain;
        encryptDataBlock(b, c.key, c.blockNo);
        EXPECT_NE(b, plain);
        // Chunk j uses (key byte 0, key byte 1, j, block number mod 256).
        for (std::size_t j = 0; j < c.size / 256; ++j) {
            Buffer one(plain.begin() + static_cast<std::ptrdiff_t>(256 * j),
                       plain.begin() + static_cast<std::ptrdiff_t>(256 * (j + 1)));
            // The casts keep single bytes. Key 0x0A25E09A gives 0x9A and 0xE0, the same pair used
            // in ChunkRoundTrips, and block 256 gives 0.
            encryptChunk(chunkAt(one, 0),
                         {static_cast<std::uint8_t>(c.key), static_cast<std::uint8_t>(c.key >> 8),
                          static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(c.blockNo)});
            ASSERT_TRUE(std::equal(one.begin(), one.end(),
                                   b.begin() + static_cast<std::ptrdiff_t>(256 * j)))
                << "chunk " << j;
        }
        // Only the low 16 bits of the key and the low 8 bits of the block number count.
        Buffer low = plain;
        // Masking keeps key bytes 0 and 1, and adding 256 keeps the low byte of the block number,
        // so the output must be identical. For example, 255 becomes 511, and both have low byte
        // 0xFF.
        encryptDataBlock(low, c.key & 0xFFFFu, c.blockNo + 256);
        EXPECT_EQ(low, b);

        Buffer wrong = b;
        // blockNo + 1 always has a different low byte, even at 65535, where 65536 has low byte 0
        // instead of 0xFF.
        decryptDataBlock(wrong, c.key, c.blockNo + 1);
        EXPECT_NE(wrong, plain);
        decryptDataBlock(b, c.key, c.blockNo);
        EXPECT_EQ(b, plain);
    }
}

// In a blob file every chunk uses (a, b, a+1, b+1), taken from the two low key bytes with 8-bit
// wraparound. For example, key 0x0000FFFF gives a = b = 0xFF, so a+1 and b+1 wrap to 0.
TEST(Cipher, BlobFileRoundTrips) {
    const std::uint32_t keys[] = {0x0A25E09Au, 0x06D1CC58u, 0x0000FFFFu, 0xFFFF0000u};
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        Buffer plain = randomBytes(3 * 4096, key);
        // Two equal chunks: every chunk of a .MB uses the same parameters.
        std::copy(plain.begin(), plain.begin() + 256, plain.begin() + 4096);
        Buffer b = plain;
        encryptBlobChunks(b, key);
        EXPECT_NE(b, plain);
        const std::uint8_t a = static_cast<std::uint8_t>(key),
                           bb = static_cast<std::uint8_t>(key >> 8);
        Buffer first(plain.begin(), plain.begin() + 256);
        encryptChunk(chunkAt(first, 0),
                     {a, bb, static_cast<std::uint8_t>(a + 1), static_cast<std::uint8_t>(bb + 1)});
        EXPECT_TRUE(std::equal(first.begin(), first.end(), b.begin()));
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + 256, b.begin() + 4096));
        decryptBlobChunks(b, key);
        EXPECT_EQ(b, plain);
    }
}

}  // namespace
}  // namespace kelmora::paradox

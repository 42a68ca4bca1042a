/*
 * Implements the table cipher as a keyed byte permutation combined with an XOR mask over 256-byte
 * chunks. Data blocks get parameters that depend on the chunk and the block, and blob files get
 * one fixed set of parameters. A 32-bit key is derived from a password by running the same chunk
 * transform over two buffers filled from the password. encryptChunk and decryptChunk undo each
 * other for the same ChunkParams, which relies on table C being a permutation.
 */
#include "paradox/cipher.h"

#include <array>

#include "paradox/cipher_tables.h"

namespace kelmora::paradox {
namespace {

using Chunk = std::array<std::uint8_t, 256>;
inline std::uint8_t idx(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

// Visits only whole 256-byte chunks, numbering them from 0; a trailing remainder shorter than 256
// bytes is left as it is.
void forEachChunk(std::span<std::uint8_t> bytes, auto&& fn) {
    for (std::size_t off = 0, j = 0; off + 256 <= bytes.size(); off += 256, ++j)
        fn(std::span<std::uint8_t, 256>(bytes.data() + off, 256), j);
}

}  // namespace

void encryptChunk(std::span<std::uint8_t, 256> chunk, ChunkParams p) {
    const auto& A = kCipherTableA;
    const auto& B = kCipherTableB;
    const auto& C = kCipherTableC;
    Chunk out{};
    for (int x = 0; x < 256; ++x) {
        // Byte x moves to position y = C[x] - d. Because C is a permutation, every output slot
        // receives exactly one input. The mask depends only on x, y and the parameters, so
        // decryption can rebuild it from x alone.
        std::uint8_t y = idx(C[x] - p.d);
        out[y] = chunk[x] ^ A[idx(x + p.a)] ^ B[idx(y + p.b)] ^ C[idx(y + p.c)];
    }
    std::copy(out.begin(), out.end(), chunk.begin());
}

void decryptChunk(std::span<std::uint8_t, 256> chunk, ChunkParams p) {
    const auto& A = kCipherTableA;
    const auto& B = kCipherTableB;
    const auto& C = kCipherTableC;
    Chunk out{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t y = idx(C[x] - p.d);
        // Recomputes the same y from x, fetches the byte stored at y and XORs off the identical
        // mask.
        out[x] = chunk[y] ^ A[idx(x + p.a)] ^ B[idx(y + p.b)] ^ C[idx(y + p.c)];
    }
    std::copy(out.begin(), out.end(), chunk.begin());
}

void encryptDataBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNo) {
    forEachChunk(block, [&](std::span<std::uint8_t, 256> c, std::size_t j) {
        // The parameters are the key's low byte, its second byte, the chunk index mod 256 and the
        // block number mod 256, so equal plaintext encrypts differently in each chunk and block.
        encryptChunk(c, {idx(static_cast<int>(key)), idx(static_cast<int>(key >> 8)),
                         idx(static_cast<int>(j)), idx(static_cast<int>(blockNo))});
    });
}

void decryptDataBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNo) {
    forEachChunk(block, [&](std::span<std::uint8_t, 256> c, std::size_t j) {
        decryptChunk(c, {idx(static_cast<int>(key)), idx(static_cast<int>(key >> 8)),
                         idx(static_cast<int>(j)), idx(static_cast<int>(blockNo))});
    });
}

static ChunkParams blobParams(std::uint32_t key) {
    std::uint8_t a = idx(static_cast<int>(key));
    std::uint8_t b = idx(static_cast<int>(key >> 8));
    // For example, key 0x1234 gives a = 0x34, b = 0x12, c = 0x35, d = 0x13; only the key's low 16
    // bits matter here.
    return {a, b, idx(a + 1), idx(b + 1)};
}

void encryptBlobChunks(std::span<std::uint8_t> bytes, std::uint32_t key) {
    forEachChunk(bytes, [&](auto c, std::size_t) { encryptChunk(c, blobParams(key)); });
}

void decryptBlobChunks(std::span<std::uint8_t> bytes, std::uint32_t key) {
    forEachChunk(bytes, [&](auto c, std::size_t) { decryptChunk(c, blobParams(key)); });
}

std::uint32_t passwordKey(std::string_view password) {
    if (password.empty()) return 0;
    const auto& A = kCipherTableA;
    // A password longer than 255 characters contributes only its first 255.
    const std::size_t len = password.size() > 255 ? 255 : password.size();

    Chunk s1{};
    // The password is repeated cyclically to fill 256 bytes, and its first four bytes also serve
    // as the chunk parameters.
    for (std::size_t i = 0; i < 256; ++i) s1[i] = static_cast<std::uint8_t>(password[i % len]);
    ChunkParams p1{s1[0], s1[1], s1[2], s1[3]};
    encryptChunk(s1, p1);
    std::uint32_t low = s1[0] + 256u * s1[1];

    Chunk s2{};
    for (std::size_t i = 0; i < len; ++i) s2[i] = static_cast<std::uint8_t>(password[i]);
    // Past the password, each byte is derived from the byte len positions earlier, looked up in
    // table A and XORed with its own position.
    for (std::size_t i = len; i < 256; ++i)
        s2[i] = static_cast<std::uint8_t>(A[s2[i - len]] ^ static_cast<std::uint8_t>(i));
    ChunkParams p2{s2[0], s2[20], s2[40], s2[255]};
    encryptChunk(s2, p2);
    std::uint8_t x = 0, z = 0;
    for (int i = 0; i < 256; i += 2) {
        x ^= s2[i];
        z ^= s2[i + 1];
    }
    std::uint32_t high = x + 256u * z;
    // Forcing high to be nonzero means a nonempty password never yields key 0, which stands for no
    // encryption.
    if (high == 0) high = 1;
    return (high << 16) | low;
}

}  // namespace kelmora::paradox

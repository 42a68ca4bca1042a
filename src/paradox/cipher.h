#pragma once
// The Paradox table cipher: 256-byte chunks scrambled with four byte parameters, and the
// checksum that turns a password into the 32-bit key stored in the header.

#include <cstdint>
#include <span>
#include <string_view>

namespace kelmora::paradox {

struct ChunkParams {
    std::uint8_t a, b, c, d;
};

void encryptChunk(std::span<std::uint8_t, 256> chunk, ChunkParams p);
void decryptChunk(std::span<std::uint8_t, 256> chunk, ChunkParams p);

// Data block k (1-based) of a .DB/.X file: chunk j uses (key0, key1, j, k mod 256).
void encryptDataBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNo);
void decryptDataBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNo);
// A .MB file is encrypted whole, every chunk with (key0, key1, key0+1, key1+1).
void encryptBlobChunks(std::span<std::uint8_t> bytes, std::uint32_t key);
void decryptBlobChunks(std::span<std::uint8_t> bytes, std::uint32_t key);

// The key a password yields; 0 for the empty password (no encryption).
std::uint32_t passwordKey(std::string_view password);

}  // namespace kelmora::paradox

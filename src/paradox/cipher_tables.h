/*
 * Declares the three 256-byte lookup tables that the chunk cipher indexes by byte value.
 */
#pragma once
#include <array>
#include <cstdint>

namespace kelmora::paradox {

extern const std::array<std::uint8_t, 256> kCipherTableA;
extern const std::array<std::uint8_t, 256> kCipherTableB;
extern const std::array<std::uint8_t, 256> kCipherTableC;  // a permutation of 0..255

}  // namespace kelmora::paradox

#pragma once
// SHA-256 (FIPS 180-4) for the manifests of backups: a file's digest proves that a copy, or a
// file put back from one, holds exactly the bytes that were saved. Uses the processor's SHA
// instructions where it has them; the portable rounds give the same digests everywhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kelmora {

class Sha256 {
  public:
    // Fastest: the processor's SHA instructions where it has them. Portable: always the plain
    // rounds (tests compare the two).
    enum class Rounds { Fastest, Portable };
    explicit Sha256(Rounds rounds = Rounds::Fastest);
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything passed to update(); the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hex digits.
    std::string finishHex();

    static std::string hex(std::span<const std::uint8_t> bytes);

  private:
    void compress(const std::uint8_t* blocks, std::size_t count);
    Rounds rounds_;
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace kelmora

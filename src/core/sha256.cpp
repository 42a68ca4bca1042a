/*
 * Computes SHA-256 incrementally: update() gathers bytes into 64-byte blocks and passes whole
 * blocks to compress(), and finish() sends the padding and bit length through update() before
 * writing out the eight state words big-endian. compress() chooses between the portable rounds
 * and, on x86-64 builds with GCC or Clang, the SHA-extension rounds. That choice is made once per
 * process by a cpuid check. Both compressors take the same state array and any number of
 * consecutive blocks, so the buffering code works the same whichever one runs.
 */
#include "core/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KELMORA_SHA_NI 1
#endif

namespace kelmora {
namespace {

// The 64 round constants, one per round; compressShaNi reads them four at a time from consecutive
// entries.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Runs count 64-byte blocks in order, each starting from the state the previous block left; a
// count of 0 leaves the state unchanged.
void compressPortable(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                      std::size_t count) {
    for (std::size_t b = 0; b < count; ++b, blocks += 64) {
        std::uint32_t w[64];
        // The first 16 schedule words read the block big-endian: bytes 01 02 03 04 give 0x01020304
        // on any host.
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(blocks[4 * i]) << 24 | std::uint32_t(blocks[4 * i + 1]) << 16 |
                   std::uint32_t(blocks[4 * i + 2]) << 8 | std::uint32_t(blocks[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b2 = state[1], c = state[2], d = state[3], e = state[4],
                      f = state[5], g = state[6], h = state[7];
        // The eight assignments below shift each working word down one place, so their order
        // matters: each one reads its neighbour before that neighbour is overwritten.
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                                     ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b2) ^ (a & c) ^ (b2 & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b2;
            b2 = a;
            a = t1 + t2;
        }
        // The block's result is added rather than assigned, wrapping modulo 2^32, so the next
        // block chains from this sum.
        state[0] += a;
        state[1] += b2;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef KELMORA_SHA_NI
// All three features are needed because compressShaNi is compiled for SHA, SSE4.1 and SSSE3; a
// failed cpuid query yields false.
bool processorHasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx >> 29) & 1;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool sse41 = (ecx >> 19) & 1, ssse3 = (ecx >> 9) & 1;
    return sha && sse41 && ssse3;
}

// The same rounds with the SHA extensions: four rounds per pair of sha256rnds2, the message
// schedule with sha256msg1/msg2.
__attribute__((target("sha,sse4.1,ssse3"))) void compressShaNi(std::array<std::uint32_t, 8>& state,
                                                               const std::uint8_t* blocks,
                                                               std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // sha256rnds2 wants the words split as ABEF and CDGH, so the lanes are rearranged once before
    // all blocks and put back once after them.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));     // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));  // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                             // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                       // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                               // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                    // CDGH

    for (std::size_t b = 0; b < count; ++b, blocks += 64) {
        const __m128i abefSave = state0, cdghSave = state1;
        __m128i msg[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);
            // Unrolled, so that the four message groups stay in registers.
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
            // Rounds 4r..4r+3 with the words of group r.
            __m128i m = _mm_add_epi32(
                msg[r & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * r])));
            // Each sha256rnds2 does two rounds with the low two words of m; the shuffle moves the
            // high two words down for the next pair.
            state1 = _mm_sha256rnds2_epu32(state1, state0, m);
            m = _mm_shuffle_epi32(m, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, m);
            // Group r+1 (its slot holds the first half of its schedule) gets its second half;
            // then the slot of group r-1 starts the schedule of group r+3.
            if (r >= 3 && r < 15) {
                __m128i& next = msg[(r + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(msg[r & 3], msg[(r - 1) & 3], 4));
                next = _mm_sha256msg2_epu32(next, msg[r & 3]);
            }
            // With msg1 running for r from 1 to 12 and msg2 for r from 3 to 14, exactly groups 4
            // to 15 are scheduled, which completes the sixteen groups the 64 rounds need.
            if (r >= 1 && r < 13)
                msg[(r - 1) & 3] = _mm_sha256msg1_epu32(msg[(r - 1) & 3], msg[r & 3]);
        }
        // Adds back the state the block started from, as the portable loop does.
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#endif

using CompressFn = void (*)(std::array<std::uint32_t, 8>&, const std::uint8_t*, std::size_t);

CompressFn chooseCompress() {
#ifdef KELMORA_SHA_NI
    if (processorHasShaInstructions()) return compressShaNi;
#endif
    return compressPortable;
}

}  // namespace

// rounds_ only selects the compressor, so both settings give equal digests for equal input.
Sha256::Sha256(Rounds rounds)
    : rounds_(rounds), state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::compress(const std::uint8_t* blocks, std::size_t count) {
    // Initialised once, on the first compress() of any Sha256 object, thread-safely under the
    // language's rules for static locals.
    static const CompressFn fastest = chooseCompress();
    (rounds_ == Rounds::Portable ? compressPortable : fastest)(state_, blocks, count);
}

// Bytes first top up a pending partial block, then whole blocks go straight from the caller's
// memory to compress, and the rest is kept. Example: with 10 pending and 100 given, 54 complete a
// block and the other 46 are kept.
void Sha256::update(std::span<const std::uint8_t> bytes) {
    totalBytes_ += bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    if (pendingSize_) {
        const std::size_t take = std::min(n, 64 - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        n -= take;
        if (pendingSize_ < 64) return;
        compress(pending_.data(), 1);
        pendingSize_ = 0;
    }
    if (n >= 64) {
        compress(p, n / 64);
        p += n / 64 * 64;
        n %= 64;
    }
    std::memcpy(pending_.data(), p, n);
    pendingSize_ = n;
}

std::array<std::uint8_t, 32> Sha256::finish() {
    // Read before the update() below adds the padding bytes to totalBytes_.
    const std::uint64_t bits = totalBytes_ * 8;
    std::uint8_t tail[72] = {0x80};
    // The bit count must end a block. With 20 pending, padding is 36 and 20+36+8 = 64; with 60
    // pending, padding is 60 and 60+60+8 = 128. At most 64 padding bytes plus 8 fit tail's 72.
    const std::size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; ++i) tail[padding + i] = std::uint8_t(bits >> (56 - 8 * i));
    update({tail, padding + 8});
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = std::uint8_t(state_[i] >> (24 - 8 * j));
    return out;
}

std::string Sha256::finishHex() {
    const auto digest = finish();
    return hex(digest);
}

// Two lower-case digits per byte, high nibble first; an empty span gives an empty string.
std::string Sha256::hex(std::span<const std::uint8_t> bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace kelmora

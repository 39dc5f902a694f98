/*
 * Computes SipHash-2-4 over ASCII-folded text, so texts that differ only in letter case hash
 * alike. FoldedSipHash packs the text into little-endian 8-byte words, absorbs each one with two
 * rounds and finishes with four; FoldedKeyedHash supplies a per-process random key.
 */
#include "util/KeyedHash.h"

#include "util/StringUtil.h"

#include <random>

namespace {

uint64_t Rotated(uint64_t x, int bits) {
    // bits must lie between 1 and 63; the callers pass 13 to 32, so no shift reaches 64.
    return (x << bits) | (x >> (64 - bits));
}

struct TSipState {
    uint64_t v0, v1, v2, v3;

    void Rounds(int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = Rotated(v1, 13) ^ v0;
            v0 = Rotated(v0, 32);
            v2 += v3;
            v3 = Rotated(v3, 16) ^ v2;
            v0 += v3;
            v3 = Rotated(v3, 21) ^ v0;
            v2 += v1;
            v1 = Rotated(v1, 17) ^ v2;
            v2 = Rotated(v2, 32);
        }
    }
    void Absorb(uint64_t word) {
        v3 ^= word;
        Rounds(2);
        v0 ^= word;
    }
};

// Bytes from the text, folded, as a little-endian word.
uint64_t FoldedWord(std::string_view bytes) {
    uint64_t word = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        word |= uint64_t{AsciiLower(static_cast<unsigned char>(bytes[i]))} << (8 * i);
    return word;
}

} // namespace

uint64_t FoldedSipHash(std::string_view text, const THashKey& key) {
    TSipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
                key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8)
        s.Absorb(FoldedWord(text.substr(at, 8)));
    // The last word holds the bytes left over and the length's lowest byte.
    s.Absorb(FoldedWord(text.substr(at)) | (uint64_t{text.size() & 0xff} << 56));
    s.v2 ^= 0xff;
    s.Rounds(4);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

THashKey RandomHashKey() {
    std::random_device random;
    // random_device yields 32 bits per call, so two calls fill each 64-bit word.
    const auto word = [&] { return (uint64_t{random()} << 32) | random(); };
    return {word(), word()};
}

uint64_t FoldedKeyedHash(std::string_view text) {
    // The static is drawn once, on first use, so every hash in a process shares one key.
    static const THashKey key = RandomHashKey();
    return FoldedSipHash(text, key);
}

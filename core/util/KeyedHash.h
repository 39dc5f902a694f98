#pragma once

#include <cstdint>
#include <string_view>

// The 128-bit key of the hash.
struct THashKey {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};
// SipHash-2-4 of the text with its letters folded as SameText compares them (AsciiLower), under the key.
uint64_t FoldedSipHash(std::string_view text, const THashKey& key);
// A key drawn from the system's source of random numbers.
THashKey RandomHashKey();
// The same under a key drawn at random once in each process: names a user chooses cannot be made to meet
// in a table, since the user never learns the key.
uint64_t FoldedKeyedHash(std::string_view text);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fixed hash that the index of section names and keys once used: 64-bit FNV-1a of the bytes with the
// letters A to Z lower-cased.
uint64_t FixedFoldedFnvHash(std::string_view name);
// Distinct names of lower-case letters and digits, all of one length, whose fixed hashes share their
// lowest bits (all zero): in a table of up to 2^bits slots every one of them starts at the same slot.
std::vector<std::string> NamesWithSharedFnvLowBits(size_t count, int bits = 20);
// As many distinct names of the same lengths, of the same letters at random.
std::vector<std::string> RandomNamesLike(const std::vector<std::string>& names);

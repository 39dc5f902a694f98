#include "tests/support/CollidingNames.h"

#include <algorithm>
#include <random>
#include <utility>

namespace {

constexpr uint64_t cFnvOffset = 14695981039346656037ull;
constexpr uint64_t cFnvPrime = 1099511628211ull;
constexpr std::string_view cLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
// Letters chosen on each side of the point where the hash's states meet.
constexpr int cFreeLetters = 3;

uint64_t FnvStep(uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * cFnvPrime;
}

// The inverse of an odd number modulo 2^64 (Newton's iteration doubles the correct bits each time).
uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// The n-th text of cFreeLetters letters.
std::string LettersNumbered(size_t n) {
    std::string text;
    for (int i = 0; i < cFreeLetters; ++i) {
        text += cLetters[n % cLetters.size()];
        n /= cLetters.size();
    }
    return text;
}

std::string Numbered(char first, size_t n) {
    std::string digits = std::to_string(n);
    return first + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

} // namespace

uint64_t FixedFoldedFnvHash(std::string_view name) {
    uint64_t hash = cFnvOffset;
    for (const char c : name)
        hash = FnvStep(hash, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return hash;
}

std::vector<std::string> NamesWithSharedFnvLowBits(size_t count, int bits) {
    // The low bits of each step depend only on the low bits before it, and a step can be undone (the prime
    // is odd): a name is a stem, a middle whose state is looked up, and an ending that leads from that
    // state to zero.
    const uint64_t mask = (uint64_t{1} << bits) - 1, inverse = Inverse(cFnvPrime);
    size_t texts = 1;
    for (int i = 0; i < cFreeLetters; ++i)
        texts *= cLetters.size();
    std::vector<std::pair<uint64_t, size_t>> endings; // the state that leads to zero, the ending's number
    for (size_t n = 0; n < texts; ++n) {
        const std::string ending = LettersNumbered(n);
        uint64_t state = 0;
        for (auto c = ending.rbegin(); c != ending.rend(); ++c)
            state = ((state * inverse) & mask) ^ static_cast<unsigned char>(*c);
        endings.emplace_back(state, n);
    }
    std::sort(endings.begin(), endings.end());
    std::vector<std::string> names;
    for (size_t stem = 0; names.size() < count; ++stem) {
        const std::string head = Numbered('n', stem);
        uint64_t atHead = cFnvOffset;
        for (const char c : head)
            atHead = FnvStep(atHead, c);
        for (size_t n = 0; n < texts && names.size() < count; ++n) {
            const std::string middle = LettersNumbered(n);
            uint64_t state = atHead;
            for (const char c : middle)
                state = FnvStep(state, c);
            const auto first = std::lower_bound(endings.begin(), endings.end(),
                                                std::pair<uint64_t, size_t>(state & mask, 0));
            for (auto e = first; e != endings.end() && e->first == (state & mask) && names.size() < count;
                 ++e)
                names.push_back(head + middle + LettersNumbered(e->second));
        }
    }
    return names;
}

std::vector<std::string> RandomNamesLike(const std::vector<std::string>& names) {
    std::mt19937 random(7);
    std::vector<std::string> others;
    for (size_t i = 0; i < names.size(); ++i) {
        // A number of its own keeps each name apart from the others.
        std::string name = Numbered('r', i);
        while (name.size() < names[i].size())
            name += cLetters[random() % cLetters.size()];
        others.push_back(name);
    }
    return others;
}

#pragma once

#include "util/KeyedHash.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Numbers found by a text key without regard to letter case; the first number added for a key stays. The
// keys are not held: keyOf(number) gives a number's key, from the text that holds it. A slot is four
// bytes and at least three eighths of them are in use, so that many short keys cost a few bytes each. The
// keys come from users' files: a key's slot follows from a hash keyed at random in each process, so that
// no choice of names gathers them into one long run of slots.
class TFoldedIndex {
public:
    // Adds the number unless one with the same key is in already.
    template <class TKeyOf> void Add(uint32_t number, TKeyOf&& keyOf) {
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            Grow(keyOf);
        uint32_t& slot = m_slots[SlotOf(keyOf(number), keyOf)];
        if (slot != 0)
            return;
        slot = number + 1;
        ++m_used;
    }
    template <class TKeyOf> std::optional<uint32_t> Find(std::string_view key, TKeyOf&& keyOf) const {
        if (m_slots.empty())
            return std::nullopt;
        const uint32_t slot = m_slots[SlotOf(key, keyOf)];
        if (slot == 0)
            return std::nullopt;
        return slot - 1;
    }
    void Clear() {
        std::vector<uint32_t>().swap(m_slots);
        m_used = 0;
    }

private:
    // The slot that holds the key, or the empty one where it belongs.
    template <class TKeyOf> size_t SlotOf(std::string_view key, TKeyOf& keyOf) const {
        const size_t mask = m_slots.size() - 1;
        size_t slot = static_cast<size_t>(FoldedKeyedHash(key)) & mask;
        while (m_slots[slot] != 0 && !SameText(keyOf(m_slots[slot] - 1), key))
            slot = (slot + 1) & mask;
        return slot;
    }
    template <class TKeyOf> void Grow(TKeyOf& keyOf) {
        std::vector<uint32_t> old(std::max<size_t>(16, m_slots.size() * 2), 0);
        old.swap(m_slots);
        for (const uint32_t slot : old)
            if (slot != 0)
                m_slots[SlotOf(keyOf(slot - 1), keyOf)] = slot;
    }

    std::vector<uint32_t> m_slots; // a number + 1, 0 for an empty slot; a power of two of them
    size_t m_used = 0;
};

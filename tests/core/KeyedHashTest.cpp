#include "util/KeyedHash.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

// Key 00 01 .. 0f and message 00 01 .. (n - 1), as the vectors its authors publish.
TEST(KeyedHashTest, GivesThePublishedValues) {
    const THashKey key{0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull};
    const struct {
        size_t length;
        uint64_t expected;
    } cases[] = {{0, 0x726FDB47DD0E0E31ull},
                 {1, 0x74F839C593DC67FDull},
                 {8, 0x93F5F5799A932462ull},
                 {15, 0xA129CA6149BE45E5ull}};
    for (const auto& c : cases) {
        std::string message;
        for (size_t i = 0; i < c.length; ++i)
            message += static_cast<char>(i);
        EXPECT_EQ(FoldedSipHash(message, key), c.expected) << c.length;
    }
}

// Only the letters A to Z are folded, the same way as SameText compares them.
TEST(KeyedHashTest, FoldsTheLettersAToZOnly) {
    const THashKey key{1, 2};
    EXPECT_EQ(FoldedSipHash("DisplayName.Of-A-Machine", key), FoldedSipHash("displayname.of-a-machine", key));
    EXPECT_NE(FoldedSipHash("\xC3\x84", key), FoldedSipHash("\xC3\xA4", key));
    EXPECT_NE(FoldedSipHash("[", key), FoldedSipHash("{", key));
}

// Keys are drawn at random, and the hash under the process's key folds letter case too.
TEST(KeyedHashTest, KeysAreDrawnAtRandom) {
    const THashKey first = RandomHashKey(), second = RandomHashKey();
    EXPECT_FALSE(first.k0 == second.k0 && first.k1 == second.k1);
    EXPECT_FALSE(first.k0 == 0 && first.k1 == 0);
    EXPECT_EQ(FoldedKeyedHash("displayName"), FoldedKeyedHash("DISPLAYNAME"));
    EXPECT_NE(FoldedKeyedHash("displayName"), FoldedKeyedHash("displayName2"));
}

// Each process draws its own key: this test run again in a process of its own (the death test's
// "threadsafe" style starts the program anew) hashes a name otherwise, so names chosen against one run of the
// worker do not meet in the next.
TEST(KeyedHashTest, EachProcessHashesUnderAKeyOfItsOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string own = "hash " + std::to_string(FoldedKeyedHash("displayName")) + ";";
    EXPECT_EXIT((std::cerr << own << std::flush, std::_Exit(0)), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr("hash "), ::testing::Not(::testing::HasSubstr(own))));
}

} // namespace

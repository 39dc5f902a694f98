/*
 * Checks that EncodeBase64 and DecodeBase64 match a table of known pairs and round-trip arbitrary
 * bytes, and that DecodeBase64 refuses malformed text without touching its output argument.
 */
#include "util/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const struct {
        const char* data;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xff\xfe?", "//4/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.data), c.text);
        // Seeded with text so that the empty case proves the decode overwrites the target rather
        // than leaving it as it was.
        std::string back = "unchanged";
        ASSERT_TRUE(DecodeBase64(c.text, back)) << c.text;
        EXPECT_EQ(back, c.data);
    }
    // The length argument keeps the leading zero byte, where the C-string constructor would stop.
    const std::string binary("\0\x01\x80\xff", 4);
    std::string back;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(binary), back));
    EXPECT_EQ(back, binary);
}

TEST(Base64Test, RejectsMalformedText) {
    for (const char* text :
         {"Zg=", "Z===", "====", "Zg==Zg==", "Zm9v!A==", "=Zm9", "Zm=v", "Zm9v\n", " Zm9v"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(DecodeBase64(text, out)) << text;
        EXPECT_EQ(out, "unchanged");
    }
}

} // namespace

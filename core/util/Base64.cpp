/*
 * Encodes and strictly decodes standard base64, turning each 3 bytes into 4 alphabet characters
 * and back.
 */
#include "util/Base64.h"

#include <algorithm>
#include <cstdint>

namespace {

const char* const cBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string EncodeBase64(const std::string& sData) {
    std::string out;
    out.reserve((sData.size() + 2) / 3 * 4);
    for (size_t i = 0; i < sData.size(); i += 3) {
        const size_t n = std::min<size_t>(3, sData.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(sData[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? cBase64Alphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

bool DecodeBase64(const std::string& sText, std::string& sData) {
    if (sText.size() % 4 != 0)
        return false;
    std::string out;
    out.reserve(sText.size() / 4 * 3);
    for (size_t i = 0; i < sText.size(); i += 4) {
        const bool last = i + 4 == sText.size();
        // Padding only at the end: "xx==" or "xxx=".
        const size_t pad = last ? (sText[i + 3] == '=') + (sText[i + 2] == '=' && sText[i + 3] == '=') : 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Padded places add zero bits so the byte shifts below stay aligned.
            const int d = k < 4 - pad ? Base64Value(sText[i + k]) : 0;
            if (d < 0)
                return false;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        for (size_t k = 0; k < 3 - pad; ++k)
            out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    }
    // sData is written only on success; empty text decodes to empty data.
    sData = std::move(out);
    return true;
}

#include "ini/IniScanner.h"

#include "util/Utf8.h"

#include <cstdint>

namespace {

std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace

std::string_view IniText(const std::string& sBytes, std::string& storage) {
    const std::string_view bytes = sBytes;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE"))
        return storage = Utf16ToUtf8(sBytes, 2, false);
    if (bytes.starts_with("\xFE\xFF"))
        return storage = Utf16ToUtf8(sBytes, 2, true);
    return bytes;
}

std::string TakeIniText(std::string sBytes) {
    std::string storage;
    const std::string_view text = IniText(sBytes, storage);
    if (text.data() == storage.data())
        return storage;
    // Erasing the mark moves the text within its own buffer.
    sBytes.erase(0, static_cast<size_t>(text.data() - sBytes.data()));
    return sBytes;
}

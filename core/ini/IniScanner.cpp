/*
 * Turns a settings file's raw bytes into UTF-8 text for the line scanner: a UTF-8 byte-order mark
 * is cut off, and text after a UTF-16 mark is converted.
 */
#include "ini/IniScanner.h"

#include "util/Utf8.h"

std::string_view IniText(const std::string& sBytes, std::string& storage) {
    const std::string_view bytes = sBytes;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE"))
        return storage = Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return storage = Utf16ToUtf8(bytes.substr(2), true);
    return bytes;
}

std::string TakeIniText(std::string sBytes) {
    std::string storage;
    const std::string_view text = IniText(sBytes, storage);
    // The view points into storage only after a UTF-16 conversion, so the converted text is
    // returned; otherwise sBytes itself is kept.
    if (text.data() == storage.data())
        return storage;
    // Erasing the mark moves the text within its own buffer.
    sBytes.erase(0, static_cast<size_t>(text.data() - sBytes.data()));
    return sBytes;
}

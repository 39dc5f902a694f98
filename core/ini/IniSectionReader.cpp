#include "ini/IniSectionReader.h"

#include "ini/IniFile.h"
#include "ini/IniScanner.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

namespace {

constexpr size_t cBlockBytes = 64 * 1024;

// Collects the lines of the first section of a name from a text given in pieces. A line outside that
// section that is longer than a block is passed over without being held: no section line is that long.
class TSectionLines {
public:
    explicit TSectionLines(std::string_view section, std::string& text) : m_section(section), m_text(text) {}

    // Takes the next piece of the text; false once the section has ended.
    bool Take(std::string_view piece) {
        while (!m_ended && !piece.empty()) {
            const size_t end = piece.find('\n');
            Hold(piece.substr(0, end));
            if (end == std::string_view::npos)
                return true;
            EndLine();
            piece.remove_prefix(end + 1);
        }
        return !m_ended;
    }
    // The last line, when the text does not end with a line break.
    void Finish() {
        if (!m_ended && !m_line.empty())
            EndLine();
    }

private:
    void Hold(std::string_view part) {
        m_overlong = m_overlong || (!m_inSection && m_line.size() + part.size() > cBlockBytes);
        if (!m_overlong)
            m_line += part;
    }
    void EndLine() {
        if (!m_overlong)
            ScanIniLine(
                m_line, m_begun,
                [&](std::string_view name) {
                    m_ended = m_inSection;
                    m_inSection = m_inSection || SameText(name, m_section);
                },
                [](std::string_view, std::string_view) {});
        if (m_inSection && !m_ended)
            m_text += m_line + '\n';
        m_line.clear();
        m_overlong = false;
    }

    std::string_view m_section;
    std::string& m_text;
    std::string m_line;
    bool m_overlong = false;
    bool m_begun = false;
    bool m_inSection = false;
    bool m_ended = false;
};

bool StartsWithUtf16Mark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

} // namespace

bool ReadFirstIniSection(const std::string& sPath, std::string_view sSection, size_t maxBytes,
                         std::string& sText) {
    sText.clear();
    TSectionLines lines(sSection, sText);
    const TReadOnlyFile file(sPath, false);
    if (!file.IsOpen())
        return false;
    std::string block;
    for (uint64_t offset = 0;; offset += block.size()) {
        if (offset > maxBytes || (offset == 0 && file.IsLargerThan(maxBytes))) {
            LogFileTooLarge(sPath, maxBytes);
            sText.clear();
            return false;
        }
        if (!file.ReadUpTo(offset, cBlockBytes, block)) {
            sText.clear();
            return false;
        }
        if (block.empty())
            break;
        std::string_view piece = block;
        if (offset == 0 && StartsWithUtf16Mark(piece)) {
            // Text in UTF-16 is rare and converted whole, as every other reader does.
            std::string bytes;
            if (!ReadWholeFile(sPath, bytes, maxBytes))
                return false;
            lines.Take(TakeIniText(std::move(bytes)));
            break;
        }
        if (offset == 0 && piece.starts_with("\xEF\xBB\xBF"))
            piece.remove_prefix(3);
        if (!lines.Take(piece))
            return true;
    }
    lines.Finish();
    return true;
}

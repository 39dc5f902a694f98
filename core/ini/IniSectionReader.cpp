#include "ini/IniSectionReader.h"

#include "ini/IniFile.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"
#include "util/Utf8.h"

#include <optional>

namespace {

constexpr size_t cBlockBytes = 64 * 1024;

// The characters a line is trimmed of (TrimView's).
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// One line of a text given in pieces, held as far as the line rules need it. Blanks at its start are not
// held, and of a run of blanks inside it one byte more than the bound: a longer run takes the line past the
// bound all the same, and a section name padded with one inside its brackets stays the same name. Past
// three times the bound nothing more is held: its first and last characters that are no blanks tell a
// section line, and what is held starts the line as it stands.
class TBoundedLine {
public:
    explicit TBoundedLine(size_t bound) : m_bound(bound) {}

    // The next part of the line, which holds no line break.
    void Take(std::string_view part) {
        for (size_t i = 0, end = 0; i < part.size(); i = end) {
            const bool blank = IsBlank(part[i]);
            for (end = i; end < part.size() && IsBlank(part[end]) == blank;)
                ++end;
            const std::string_view run = part.substr(i, end - i);
            if (blank) {
                if (!m_held.empty() && !m_full)
                    m_blanks += run.substr(0, m_bound + 1 - m_blanks.size());
                continue;
            }
            m_first = m_first ? m_first : run.front();
            m_last = run.back();
            Hold(run);
        }
    }

    // Nothing but blanks.
    bool Empty() const { return m_first == 0; }
    // "[" and "]" around the trimmed line.
    bool IsSectionLine() const { return m_first == '[' && m_last == ']'; }
    // The trimmed name of a section line, as long as the whole line is held: a name that is longer is no
    // name a reader looks for.
    std::optional<std::string_view> SectionName() const {
        if (m_full)
            return std::nullopt;
        return TrimView(std::string_view(m_held).substr(1, m_held.size() - 2));
    }
    // The trimmed line, cut at the bound where it is longer: at the start of a character, its blanks at the
    // end dropped, as the line reads back once written so.
    std::string_view Kept() const {
        if (m_held.size() <= m_bound)
            return m_held;
        size_t end = m_bound;
        while (end > 0 && (static_cast<unsigned char>(m_held[end]) & 0xC0) == 0x80)
            --end;
        return TrimView(std::string_view(m_held).substr(0, end));
    }
    void Clear() {
        m_held.clear();
        m_blanks.clear();
        m_first = m_last = 0;
        m_full = false;
    }

private:
    // A line held up to the bound is the trimmed line itself; past it, what is held begins with the bound's
    // worth of the trimmed line, since only runs of blanks longer than that are shortened.
    void Hold(std::string_view run) {
        if (m_full)
            return;
        Append(m_blanks);
        m_blanks.clear();
        Append(run);
    }
    void Append(std::string_view text) {
        const size_t room = 3 * m_bound - m_held.size();
        m_full = m_full || text.size() > room;
        m_held.append(text.substr(0, room));
    }

    size_t m_bound;
    std::string m_held;
    std::string m_blanks; // the run of blanks after what is held, as far as it is held
    char m_first = 0;     // the first and last characters that are no blanks
    char m_last = 0;
    bool m_full = false;
};

// Collects the lines of the first section of a name from a text given in pieces, and tells why when that
// section is past its bounds.
class TSectionLines {
public:
    TSectionLines(std::string_view section, const TIniSectionBounds& bounds, std::string& text)
        : m_section(section), m_bounds(bounds), m_text(text), m_line(bounds.lineBytes) {}

    // Takes the next piece of the text; false once the section has ended or is past its bounds.
    bool Take(std::string_view piece) {
        while (!Done() && !piece.empty()) {
            const size_t end = piece.find('\n');
            m_line.Take(piece.substr(0, end));
            if (end == std::string_view::npos)
                return true;
            EndLine();
            piece.remove_prefix(end + 1);
        }
        return !Done();
    }
    // The last line, when the text does not end with a line break; why the section is past its bounds.
    const std::string& Finish() {
        if (!Done())
            EndLine();
        return m_why;
    }

private:
    bool Done() const { return m_ended || !m_why.empty(); }

    void EndLine() {
        if (m_line.IsSectionLine()) {
            const std::optional<std::string_view> name = m_line.SectionName();
            m_ended = m_inSection;
            if (!m_inSection && name && SameText(*name, m_section)) {
                m_inSection = true;
                m_text = "[" + std::string(*name) + "]\n";
            }
        } else if (m_inSection && !m_line.Empty()) {
            m_text += m_line.Kept();
            m_text += '\n';
            if (m_text.size() > m_bounds.sectionBytes)
                PastBound("holds more than " + std::to_string(m_bounds.sectionBytes) + " bytes in");
        }
        m_line.Clear();
    }
    void PastBound(const std::string& sWhat) {
        m_why = sWhat + " its [" + std::string(m_section) + "] section";
        m_text.clear();
    }

    std::string_view m_section;
    TIniSectionBounds m_bounds;
    std::string& m_text;
    TBoundedLine m_line;
    std::string m_why;
    bool m_inSection = false;
    bool m_ended = false;
};

// The decoder of a text that begins with a UTF-16 byte-order mark.
std::optional<TUtf16Decoder> Utf16DecoderFor(std::string_view start) {
    if (start.starts_with("\xFF\xFE"))
        return TUtf16Decoder(false);
    if (start.starts_with("\xFE\xFF"))
        return TUtf16Decoder(true);
    return std::nullopt;
}

} // namespace

std::string FirstIniSection(std::string_view text, std::string_view sSection, const TIniSectionBounds& bounds,
                            std::string& sText) {
    sText.clear();
    TSectionLines lines(sSection, bounds, sText);
    lines.Take(text);
    return lines.Finish();
}

bool ReadFirstIniSection(const std::string& sPath, std::string_view sSection, size_t maxBytes,
                         const TIniSectionBounds& bounds, std::string& sText) {
    sText.clear();
    TSectionLines lines(sSection, bounds, sText);
    const TReadOnlyFile file(sPath, false);
    if (!file.IsOpen())
        return false;
    std::optional<TUtf16Decoder> utf16;
    std::string block, decoded;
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
        if (offset == 0 && (utf16 = Utf16DecoderFor(piece)))
            piece.remove_prefix(2);
        else if (offset == 0 && piece.starts_with("\xEF\xBB\xBF"))
            piece.remove_prefix(3);
        if (utf16) {
            decoded.clear();
            utf16->Take(piece, decoded);
            piece = decoded;
        }
        if (!lines.Take(piece))
            break;
    }
    if (utf16) {
        decoded.clear();
        utf16->Finish(decoded);
        lines.Take(decoded);
    }
    if (const std::string& why = lines.Finish(); !why.empty()) {
        LogFileDamaged(sPath, why);
        return false;
    }
    return true;
}

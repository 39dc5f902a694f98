#include "vmware/vmdkReader.h"

#include "platform/Notifier.h"
#include "util/ReadOnlyFile.h"
#include "util/StringUtil.h"

namespace {

constexpr uint64_t cSectorBytes = 512;

uint64_t LittleEndian(const std::string& bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The magic number when the file starts with one of the two known ones, else 0.
uint32_t readmagicNumber(const TReadOnlyFile& file) {
    std::string head;
    if (!file.ReadAt(0, 4, head))
        return 0;
    const auto magic = static_cast<uint32_t>(LittleEndian(head, 0, 4));
    return magic == cMagicSparse || magic == cMagicCowd ? magic : 0;
}

// Lines end at each line feed; what follows the last one (the zeros padding the area) is dropped.
std::vector<std::string> LinesEndingInLineFeed(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// The descriptor embedded in a sparse extent; FileExists False when the header cannot be read whole, has
// no descriptor, or announces an area that is too large or does not lie inside the file.
TvmdkDiskDescriptor ExtractDescriptorFromSparseDisk(const TReadOnlyFile& file) {
    std::string header;
    if (!file.ReadAt(0, cSectorBytes, header))
        return {};
    const uint64_t offset = LittleEndian(header, 28, 8);
    const auto sectors = static_cast<uint32_t>(LittleEndian(header, 36, 8));
    if (offset == 0 || sectors > cMaxEmbeddedDescriptorSectors)
        return {};
    const uint64_t length = sectors * cSectorBytes;
    if (length > file.Size() || offset > (file.Size() - length) / cSectorBytes)
        return {};
    std::string area;
    if (!file.ReadAt(offset * cSectorBytes, length, area))
        return {};
    return ReadDescriptorStringList(LinesEndingInLineFeed(area));
}

TvmdkDiskDescriptor ReadDescriptorFile(const TReadOnlyFile& file) {
    std::string text;
    if (!file.ReadAll(cMaxTextDescriptorBytes - 1, text))
        return {};
    return ReadDescriptorStringList(SplitLines(text));
}

TvmdkDiskDescriptor OnlyFound() {
    TvmdkDiskDescriptor d;
    d.FileExists = true;
    return d;
}

} // namespace

namespace TvmdkHeader {

TvmdkDiskDescriptor Read(const std::string& sFileName) {
    const TReadOnlyFile file(sFileName);
    if (!file.IsOpen())
        return {};
    switch (readmagicNumber(file)) {
    case cMagicSparse:
        return ExtractDescriptorFromSparseDisk(file);
    case cMagicCowd:
        return OnlyFound();
    default:
        break;
    }
    // A large file without a magic number is never loaded as text.
    if (file.Size() / 1024 > 200) {
        TNotifier::Show(TNoticeKind::nkWarning,
                        "Virtual Disk File " + sFileName +
                            " is in an unknown format. Please contact support and email "
                            "the support bundle to resolve this.");
        return OnlyFound();
    }
    return ReadDescriptorFile(file);
}

} // namespace TvmdkHeader

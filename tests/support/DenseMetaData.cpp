/*
 * Produces job.metadata texts large enough to stress a reader, building them in pieces.
 * DenseJobMetaData joins the pieces into one string, while WriteDenseJobMetaData streams them to a
 * file so the whole text is never held. WriteJobMetaDataWithNotes writes one long notes value in 1
 * MiB chunks.
 */
#include "tests/support/DenseMetaData.h"

#include <algorithm>
#include <fstream>

namespace {

const char* const cJobValues = "\xEF\xBB\xBF[Job]\nconfig.version=1.2\njobType=Backup\nhotBackup=false\n"
                               "startDate=2024-05-17T09:30:00.000\n";

std::string Entry(const std::string& sName) {
    return "\n[VM]\nfile1.Name=" + sName + "\nfile1.Size=1\n";
}

std::string Head(const std::string& sName) {
    return cJobValues + Entry(sName);
}

// Hands the text out in pieces of about a mebibyte, so that a writer never needs all of it at once.
template <typename TTake> void ForEachPiece(size_t iEntries, const std::string& sName, TTake take) {
    constexpr size_t cPieceLines = 150'000;
    // The first piece carries the job values and the first entry. After it, odd i adds "file2."
    // and even i adds "file1.", so 3 entries add "file2.\n" then "file1.\n".
    std::string piece = Head(sName);
    for (size_t i = 1; i < iEntries; ++i) {
        piece += i % 2 ? "file2.\n" : "file1.\n";
        // Every 150,000 lines, about 1 MiB at seven bytes a line, the piece is handed on and
        // cleared. The last piece is always handed on, even when it is empty.
        if (i % cPieceLines == 0) {
            take(piece);
            piece.clear();
        }
    }
    take(piece);
}

} // namespace

std::string DenseJobMetaData(size_t iEntries, const std::string& sName) {
    std::string text;
    // Seven bytes per entry matches the length of "file2.\n".
    text.reserve(Head(sName).size() + 7 * iEntries);
    ForEachPiece(iEntries, sName, [&](const std::string& piece) { text += piece; });
    return text;
}

void WriteDenseJobMetaData(const std::string& sPath, size_t iEntries, const std::string& sName) {
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    ForEachPiece(iEntries, sName, [&](const std::string& piece) { file << piece; });
}

void WriteJobMetaDataWithNotes(const std::string& sPath, size_t iBytes) {
    constexpr size_t cPieceBytes = 1 << 20;
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    file << cJobValues << "notes=";
    const std::string piece(cPieceBytes, 'n');
    // The last chunk is cut short: 2.5 MiB goes out as 1, 1 and 0.5 MiB, and 0 bytes writes none.
    for (size_t written = 0; written < iBytes; written += cPieceBytes)
        file.write(piece.data(), static_cast<std::streamsize>(std::min(cPieceBytes, iBytes - written)));
    file << "\n" << Entry("a");
}

/*
 * Writes a file atomically; on failure the system log gets the full path and errno's text, while
 * the returned message names only the file; an empty result means the file was written.
 */
#include "metadata/ArchiveFileWriter.h"

#include "log/LogWriter.h"
#include "util/AtomicFile.h"
#include "util/FileSystem.h"

#include <cerrno>
#include <cstring>

std::string WriteArchiveFile(const std::string& sFile, const std::string& sBytes, const TFileIoSeam* pSeam) {
    if (WriteFileAtomically(sFile, sBytes, pSeam))
        return {};
    const std::string reason = std::strerror(errno);
    WriteSysLogLine("Unable to write " + sFile + ": " + reason);
    return "Unable to write " + ExtractFileName(sFile) + ": " + reason;
}

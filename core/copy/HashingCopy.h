#pragma once

#include "util/FileDescriptor.h"
#include "util/FileIoSeam.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Copies one file in a single pass: the source is read once, its MD5 digest is computed on the very bytes
// that are written, and the copy keeps the source's mode (never a setuid or setgid bit), owner and times
// (as `cp -p` does, as far as the rights the copy is made with allow) and is flushed
// to disk before it is reported. Reading, hashing and writing run on their own threads over a small ring
// of large buffers, so a large file copies at the speed of the slower of the disk and the digest. On
// request a further thread reads the copy back right behind the writer, while its pages are still in
// memory, and digests what the file holds, so a copy is checked without a second pass.

struct [[nodiscard]] TCopyOutcome {
    bool bOK = false;
    std::string sDigest; // of the bytes copied, as they were read from the source
    // With ccReadBack: of the copy as read back from the file written; empty when it could not be read
    // back whole.
    std::string sWrittenDigest;
    uint64_t iBytes = 0; // bytes copied
    std::string sError;  // why the copy failed
    // The source's size or modification time after the copy differ from before: something wrote to it
    // while it was read, so the copy may match neither its old nor its new contents.
    bool bSourceChanged = false;
};

enum TCopyCheck {
    ccNone,
    ccReadBack // the copy is read back and digested as it is written
};

// sDestination is the full path of the copy; an existing regular file there is overwritten, anything else
// there (a link, a pipe, a folder) is refused. The source must be a regular file: a link is not followed,
// and neither opening fails to return at once.
TCopyOutcome CopyFileWithDigest(const std::string& sSource, const std::string& sDestination,
                                const TFileIoSeam* pSeam = nullptr, TCopyCheck eCheck = ccNone);
// The same between files opened already (by walks through folder descriptors): iSource is a regular file
// whose fstat gave source, destination whatever was opened for writing at the copy's name (refused unless
// it is a regular file, then emptied; opened for reading too with ccReadBack), closed here; sDestination
// names it in error texts.
TCopyOutcome CopyOpenFileWithDigest(int iSource, const struct stat& source, TFileDescriptor destination,
                                    const std::string& sDestination, const TFileIoSeam* pSeam = nullptr,
                                    TCopyCheck eCheck = ccNone);

#pragma once

#include "worker/archive/ArchiveFolder.h"

#include <string>

// What one compression makes in the archive folder: the folder it works in (made anew, it holds the include
// list and zip's temporary file) and the zip. Both go with this object, the zip unless it was kept, so a
// compression that fails, or that an exception cuts short, leaves the archive folder as it found it. The
// work folder goes first: a zip still running can then no longer finish into its place.
class TZipWork {
public:
    TZipWork(const TArchiveFolder& folder, const std::string& sZipName);
    ~TZipWork();
    TZipWork(const TZipWork&) = delete;
    TZipWork& operator=(const TZipWork&) = delete;

    // False when the work folder could not be made.
    bool Created() const { return m_bCreated; }
    // The work folder's path, ending in "/".
    std::string Path() const;
    // The zip is the archive from now on: it stays.
    void KeepZip() { m_bKeepZip = true; }

private:
    const TArchiveFolder& m_folder;
    std::string m_zip;
    bool m_bCreated = false;
    bool m_bKeepZip = false;
};

/*
 * Creates the include list under a unique name beside the folder's "include.lst", appends lines
 * through its open descriptor, and closes and unlinks it when removed or destroyed.
 */
#include "worker/archivejobs/IncludeList.h"

#include "log/LogWriter.h"
#include "util/AtomicFile.h"
#include "util/FileSystem.h"

#include <unistd.h>

TIncludeList::TIncludeList(const std::string& sFolder) {
    m_fd = CreateUniqueFileBeside(sFolder + "include.lst", 0644, m_path);
    if (!Created())
        WriteSysLogLine("Error: unable to create an include list in " + sFolder);
}

TIncludeList::~TIncludeList() {
    Remove();
}

std::string TIncludeList::Name() const {
    return ExtractFileName(m_path);
}

bool TIncludeList::WriteLine(const std::string& sLine) {
    const std::string text = sLine + "\n";
    return m_fd.IsOpen() && WriteAllToFd(m_fd.Get(), text.data(), text.size());
}

void TIncludeList::Remove() {
    m_fd.Reset();
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    // Clearing the path makes Created false and turns a later call, such as the destructor's after
    // an explicit Remove, into a no-op.
    m_path.clear();
}

/*
 * Makes the work folder when constructed; when destroyed, removes its whole tree first and then
 * the zip, unless KeepZip was called. A work folder that could not be made leaves both alone.
 */
#include "worker/archivejobs/ZipWork.h"

#include "log/LogWriter.h"
#include "worker/archive/ArchiveLeftovers.h"

TZipWork::TZipWork(const TArchiveFolder& folder, const std::string& sZipName)
    : m_folder(folder), m_zip(sZipName), m_bCreated(folder.MakeFolder(cZipWorkFolder)) {
    if (!m_bCreated)
        WriteSysLogLine("Error: unable to create the folder " + Path());
}

TZipWork::~TZipWork() {
    if (!m_bCreated)
        return;
    m_folder.RemoveTree(cZipWorkFolder);
    if (!m_bKeepZip)
        m_folder.Remove(m_zip);
}

std::string TZipWork::Path() const {
    return m_folder.Path() + cZipWorkFolder + "/";
}

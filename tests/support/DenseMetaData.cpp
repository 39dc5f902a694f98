#include "tests/support/DenseMetaData.h"

std::string DenseJobMetaData(size_t iEntries, const std::string& sName) {
    std::string text = "\xEF\xBB\xBF[Job]\nconfig.version=1.2\njobType=Backup\nhotBackup=false\n"
                       "startDate=2024-05-17T09:30:00.000\n\n[VM]\nfile1.Name=" +
                       sName + "\nfile1.Size=1\n";
    text.reserve(text.size() + 7 * iEntries);
    for (size_t i = 1; i < iEntries; ++i)
        text += i % 2 ? "file2.\n" : "file1.\n";
    return text;
}

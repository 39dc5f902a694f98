#include "worker/common/JobLogSection.h"

#include "log/LogWriter.h"

namespace {

void WriteBanner() {
    WriteSysLogLine("|" + std::string(75, ' ') + "|");
    WriteSysLogLine("|" + std::string(75, '-') + "|");
}

} // namespace

void OpenJobLogSection(const std::string& sTitle) {
    WriteBanner();
    WriteSysLogLine(sTitle);
}

void CloseJobLogSection() {
    WriteBanner();
    WriteSysLogLine("");
}

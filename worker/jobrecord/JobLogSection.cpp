/*
 * Writes the banners around a job's worker-log lines, with a title built from the job type's text.
 */
#include "worker/jobrecord/JobLogSection.h"

#include "log/LogWriter.h"
#include "types/JobTypeText.h"

namespace {

void WriteBanner() {
    WriteSysLogLine("|" + std::string(75, ' ') + "|");
    WriteSysLogLine("|" + std::string(75, '-') + "|");
}

} // namespace

void OpenJobLogSection(TJobType eJobType) {
    WriteBanner();
    WriteSysLogLine(JobSectionTitle(eJobType));
}

// A type with no text gives "Starting Job"; otherwise the text goes between "Starting " and "
// Job".
std::string JobSectionTitle(TJobType eJobType) {
    const std::string word = JobTypeToString(eJobType);
    return word.empty() ? "Starting Job" : "Starting " + word + " Job";
}

void CloseJobLogSection() {
    WriteBanner();
    WriteSysLogLine("");
}

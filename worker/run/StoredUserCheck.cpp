/*
 * Refuses the jobs of a database whose stored user is not the folder's owner, and records each
 * such job as failed.
 */
#include "worker/run/StoredUserCheck.h"

#include "db/AppDBSystem.h"
#include "log/LogWriter.h"
#include "rights/ActingUser.h"
#include "util/StringUtil.h"
#include "worker/jobrecord/JobLogSection.h"
#include "worker/jobrecord/JobStatusTrail.h"

std::optional<std::string> StoredUserRefusal() {
    // Without an identified owner there is nothing to compare, so no job is refused.
    if (!TActingUser::IsIdentified())
        return std::nullopt;
    const std::string stored = TAppDB::SystemGetUserID();
    const TUserIdentity& owner = TActingUser::User();
    // An empty stored user passes, as a matching one does.
    if (stored.empty() || stored == owner.sName)
        return std::nullopt;
    // Line breaks are stripped from the stored name, so the reason stays on one line.
    return "Refused: the database names the user " + StripLineBreaks(stored) +
           ", but its folder belongs to " + TActingUser::ShownName(owner) + ".";
}

void RefuseJob(const TjobWorker& job, const std::string& sReason) {
    OpenJobLogSection(job.JobType);
    UpdateJobStatusStart(job);
    WriteSysLogLine(sReason);
    UpdateJobStatusEnds(job, bsFailed, sReason);
    CloseJobLogSection();
}

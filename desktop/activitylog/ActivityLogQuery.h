#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The activity log as its window lists it: the Log rows whose machine, process and status are known,
// newest first by their identifier, at the summary level (Level 0 only) or the detail level (every row).
enum TActivityLogLevel { allSummary = 0, allDetails = 1 };

struct TActivityLogRow {
    int64_t iID = 0;
    std::string sLogDate;
    std::string sName;
    std::string sProcess;
    std::string sStatus;
    std::string sDescription;
};

// Up to iLimit rows older than the row iBeforeID (the newest rows for INT64_MAX), read with a statement of
// their own that is finished before this returns, so no read lock outlives the call. A database error
// raises EDatabaseError.
std::vector<TActivityLogRow> ReadActivityLogPage(int eLevel, int64_t iBeforeID, int iLimit);

// "Date": the stored time in the clock time it states, in the locale's short date and long time forms (the
// stored text itself when it is not a date-time). "Activity": status, process and description.
std::string ActivityLogDateText(const std::string& sLogDate);
std::string ActivityLogActivityText(const TActivityLogRow& row);

/*
 * Counts every line of the trimmed answer but writes only the first cMaxAnswerLogLines to the
 * system log, then one note of the rest.
 */
#include "log/AnswerLog.h"

#include "log/LogWriter.h"
#include "util/StringUtil.h"

void WriteSysLogAnswer(const std::string& sAnswer) {
    size_t lines = 0;
    ForEachLine(TrimView(sAnswer), [&](std::string_view line) {
        if (++lines <= cMaxAnswerLogLines)
            WriteSysLogLine(std::string(line));
    });
    // For example, 250 lines log 200, then a note of 50 more.
    if (lines > cMaxAnswerLogLines)
        WriteSysLogLine("The answer has " + std::to_string(lines - cMaxAnswerLogLines) +
                        " more lines, not logged.");
}

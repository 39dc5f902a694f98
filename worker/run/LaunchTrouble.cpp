/*
 * Writes launch trouble, prefixed with the program name, to standard error and then to the log.
 */
#include "worker/run/LaunchTrouble.h"

#include "log/LogWriter.h"
#include "process/ProcessSettings.h"

#include <exception>
#include <iostream>

void ReportLaunchTrouble(const std::string& sLine) {
    const std::string line = sProgName + ": " + sLine;
    std::cerr << LogMessageText(line) << std::endl;
    // Exceptions from the log write are swallowed.
    try {
        WriteSysLogLine(line);
    } catch (const std::exception&) {
    }
}

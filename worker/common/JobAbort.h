#pragma once

#include "worker/common/JobWorker.h"

#include <exception>
#include <stdexcept>
#include <string>

// Every job records an outcome: an exception that escapes a job records it as failed ("Aborted: " + the
// message) and clears the current job, before the exception ends the launch.
void RecordAbortedJob(const TjobWorker& job, const std::exception& e);

// Raised by a job that has recorded its own abort (it knows its archive and its snapshot better than the
// dispatcher); the dispatcher lets it pass to end the launch without recording the job twice.
class EJobAborted : public std::runtime_error {
public:
    // The abort of a job that cause ended; it keeps whether that was a bound on the user's database.
    explicit EJobAborted(const std::exception& cause);
    // A bound on the user's database ended the job: the job failed, the launch goes on.
    bool CausedByBound() const { return m_bBound; }

private:
    bool m_bBound;
};

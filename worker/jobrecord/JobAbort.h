#pragma once

#include "db/SqlStatement.h"
#include "worker/jobrecord/JobWorker.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

// Every job records an outcome: an exception that escapes a job records it as failed ("Aborted: " + the
// message) and clears the current job, before the exception ends the launch (one of the user's database
// ends only the job). False when the database took no record: the current job then stays marked, for the
// recovery of interrupted jobs to record once it can.
bool RecordAbortedJob(const TjobWorker& job, const std::exception& e);

// Raised by a job that has recorded its own abort (it knows its archive and its snapshot better than the
// dispatcher); the dispatcher does not record the job twice, and lets it end the launch unless the user's
// database caused it.
class EJobAborted : public std::runtime_error {
public:
    // The abort of a job that cause ended; it keeps the cause when that was the user's database.
    explicit EJobAborted(const std::exception& cause);
    // The user's database ended the job: the job failed, the launch goes on. Null for any other cause.
    const EDatabaseError* DatabaseCause() const { return m_database ? &*m_database : nullptr; }

private:
    std::optional<EDatabaseError> m_database;
};

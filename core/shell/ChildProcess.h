#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct pollfd;

// What a started program gets as one of its standard streams.
enum class TStdStream {
    ssInherit,  // the caller's own
    ssPipe,     // a pipe that the caller reads or writes
    ssNull,     // /dev/null
    ssToOutput, // standard error only: the same pipe as standard output
};

struct TSpawnRequest {
    std::string sProgram;          // full path; never looked up, never given to a shell
    std::vector<std::string> args; // argv[1..], passed unchanged
    std::string sDirectory;        // working folder; empty keeps the caller's
    std::vector<std::pair<std::string, std::string>> extraEnvironment; // set on top of the caller's
    TStdStream input = TStdStream::ssInherit;
    TStdStream output = TStdStream::ssPipe;
    TStdStream error = TStdStream::ssInherit;
    bool bNewSession = false; // detached from the caller's session and terminal
};

// The exit status reported for a program that could not be started, as a shell reports it.
constexpr int cCannotStartStatus = 127;

using TSteadyTime = std::chrono::steady_clock::time_point;
// No deadline at all: only for a caller that trusts the program to end (the tests' own tools).
constexpr TSteadyTime cNoDeadline = TSteadyTime::max();

// How a wait for a program's output ended.
enum class TOutputWait {
    owData,   // some output was appended
    owClosed, // the program closed its output
    owTimeUp, // the deadline passed first
};

// One started program with its pipes. With trusted programs required, the program is checked at this
// start, with the rights of the calling thread (those of the user it will run as), and started from the
// descriptor the check looked at, so a path swapped in between changes nothing;
// a copy of the caller that cannot start the program ends at once and is reaped, and the program keeps no
// descriptor of the caller but the three standard streams. A thread that holds the acting user's rights
// starts the program as that user. The destructor ends and reaps a program still running, so none
// outlives its owner unless it was detached.
// The program leads a process group of its own (a session when detached); when it ends or is ended, its
// group is ended with it, so a program it started can neither live on nor hold its output open.
class TChildProcess {
public:
    explicit TChildProcess(const TSpawnRequest& request);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Reads standard output until the program closes it, without bound: only for a trusted program.
    std::string ReadOutputToEnd();
    // Waits until some output has arrived (appended to block), the output closes or the deadline passes;
    // never waits past the deadline, also for a program that was stopped. Once the program has ended, what
    // it left in the pipe is read and the output counts as closed.
    TOutputWait ReadOutputSome(std::string& block, TSteadyTime deadline);
    // Writes input to the program's standard input and closes it, while reading standard output and
    // standard error together until both are closed, so the program never blocks on a full pipe. A
    // program that stops reading early does not end the caller with SIGPIPE. Reading stops too once the
    // program has ended and what it left in the pipes is read, and, leaving the program to its owner, once
    // both outputs together hold more than maxBytes (false) or at the deadline (false).
    bool Communicate(const std::string& input, std::string& output, std::string& error,
                     size_t maxBytes = SIZE_MAX, TSteadyTime deadline = cNoDeadline);

    // Waits for the end: the exit code, 128 + the signal number for a program killed by a signal,
    // cCannotStartStatus when it never started.
    int Wait();
    // Waits for the end until the deadline; a program still running then is killed and reaped, and the
    // answer is false.
    bool WaitUntil(TSteadyTime deadline);
    // Ends the program at once, even a stopped one, and reaps it; a program reaped elsewhere is left alone.
    void Kill();
    // After Wait: the most memory the program held at once, in KiB (0 when unknown).
    long PeakResidentKiB() const { return m_peakKiB; }
    // After Wait: the processor time it took, its own and the system's for it, in milliseconds.
    long long CpuMilliseconds() const { return m_cpuMs; }
    // After Wait: the program was ended by a signal rather than exiting.
    bool EndedBySignal() const { return m_bSignaled; }
    // Lets the program run on without its owner; the caller reaps it later (or never needs to).
    void Detach();

private:
    void CloseAll();
    // Whether the program has ended, waiting for that when bWait; it is left unreaped. The first time its
    // end is seen, its process group is ended: nothing it started outlives it or holds its outputs open.
    // A program reaped elsewhere has ended too, and counts as reaped: its id is never used again.
    bool Ended(bool bWait);
    // poll on the program's pipes until one is ready, the deadline passes (0) or the program has ended;
    // after its end only what is already in the pipes counts (0 when nothing is).
    int PollOutputs(pollfd* fds, int count, TSteadyTime deadline);
    void Reap();
    void Reaped(int status, const struct rusage& usage);
    pid_t m_pid = -1;
    long m_peakKiB = 0;
    long long m_cpuMs = 0;
    bool m_bDone = false;  // reaped, here or elsewhere, or detached: its id is never used again
    bool m_bEnded = false; // seen to have ended (its group ended), or reaped elsewhere
    bool m_bSignaled = false;
    int m_status = cCannotStartStatus;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
};

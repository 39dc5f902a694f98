#pragma once

// How one step of a job came out: a file copied, restored, packed or unpacked, or a list of them. A caller
// cannot drop it unread, so no failure goes unnoticed.
enum [[nodiscard]] TStepResult{srDone, srFailed};

// Failed when either failed.
inline TStepResult operator|(TStepResult a, TStepResult b) {
    return a == srFailed || b == srFailed ? srFailed : srDone;
}

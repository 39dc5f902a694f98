#pragma once

#include "rights/ActingUser.h"

// File-system rights per thread. While a thread holds the acting user's rights, what it opens, creates,
// lists, renames or removes is checked against that user and its groups, and new files belong to that
// user; a file already open keeps working on any thread. A program that such a thread starts runs as the
// acting user, and so does a thread it starts. On Linux these are the thread's own file-system user and
// group ids and supplementary groups; other threads keep theirs.

// For its lifetime the calling thread holds the acting user's rights; with no user identified, or when
// that is the process's own user, nothing changes. Raises when the rights cannot be taken.
class TUserRights {
public:
    TUserRights();
    ~TUserRights();
    TUserRights(const TUserRights&) = delete;
    TUserRights& operator=(const TUserRights&) = delete;

private:
    const TUserIdentity* m_previous;
};

// For its lifetime the calling thread holds the process's own rights again: for what the program does as
// itself (its own log).
class TOwnRights {
public:
    TOwnRights();
    ~TOwnRights();
    TOwnRights(const TOwnRights&) = delete;
    TOwnRights& operator=(const TOwnRights&) = delete;

private:
    const TUserIdentity* m_previous;
};

// The user whose rights the calling thread holds, or nullptr when it holds the process's own.
const TUserIdentity* ThreadRightsUser();
// Who owns what the calling thread creates now.
uid_t ThreadFileOwner();

// For a child process just forked, before it starts its program: makes it the user for good (groups,
// group and user ids). Only async-signal-safe calls; 0, or the errno of the step that failed.
int BecomeUserForGood(const TUserIdentity& user) noexcept;

#pragma once

#include <string>

// A program that the root worker starts must be one that only root (or the worker's own user) could have
// put there: the file and every folder above it owned by root or the effective user and writable by
// neither group nor others, a sticky folder counting as safe. Checked both along the path as written and
// along the path with its links resolved.
bool IsTrustedProgramPath(const std::string& sPath, std::string& sReason);

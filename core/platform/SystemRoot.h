#pragma once

#include <string>

// Every fixed system folder ("/Library/...", "/Applications/...", "/tmp/") hangs below one prefix, read once
// from TOLVANE_ROOT, so tests and the demo never touch the real system folders.
namespace TSystemRoot {

// The prefix without a trailing "/"; empty for the real root.
const std::string& Prefix();

// The absolute system path (starting with "/") below the prefix.
std::string Path(const std::string& sAbsolute);

// Re-reads TOLVANE_ROOT; for tests that change it after start.
void Reload();

} // namespace TSystemRoot

#pragma once

// The name of the temporary snapshot that a backup of a running machine takes and removes again.
constexpr const char* cTemporarySnapshotName = "Tolvane temporary snapshot";

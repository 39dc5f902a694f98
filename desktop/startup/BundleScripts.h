#pragma once

// The scripts in the bundle's library folder that are run later are made executable at each start; a
// missing script is passed over.
void makeUninstallExecutable();
void makegetHostIDExecutable();
void makeDisplayLogExecutable();

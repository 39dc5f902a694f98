#pragma once

// The program TolvaneUninstall as main() runs it: the window, shown centred, and the event loop until the
// removal, a refused start or a close of the window ends it; the result is the exit code.
int RunTolvaneUninstall(int argc, char** argv);

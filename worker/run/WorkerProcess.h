#pragma once

// The worker's main body: start-up, database check, the cycles of one launch, exit. Returns the exit code.
int RunWorkerProcess(int argc, char** argv);

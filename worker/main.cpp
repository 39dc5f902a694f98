/*
 * Starts the worker process, whose result becomes the exit status.
 */
#include "worker/run/WorkerProcess.h"

int main(int argc, char** argv) {
    return RunWorkerProcess(argc, argv);
}

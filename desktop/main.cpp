/*
 * Starts the program; the whole run is RunTolvane's, and its result is the exit code.
 */
#include "desktop/app/ProgramBody.h"

int main(int argc, char** argv) {
    return RunTolvane(argc, argv);
}

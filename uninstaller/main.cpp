/*
 * Entry point of the uninstaller; the whole run and its exit code come from RunTolvaneUninstall.
 */
#include "uninstaller/UninstallProgram.h"

int main(int argc, char** argv) {
    return RunTolvaneUninstall(argc, argv);
}

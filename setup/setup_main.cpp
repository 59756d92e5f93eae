/*
 * Hands the arguments to RunSetupProcess and exits with the status it returns.
 */
#include "setup/setup_process.h"

int main(int argc, char** argv) { return RunSetupProcess(argc, argv); }

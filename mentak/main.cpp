/*
 * Passes the command line to RunLauncher and exits with its result.
 */
#include "Startup.h"

int main(int argc, char** argv) { return mentak::RunLauncher(argc, argv); }

/*
 * Runs the program, then closes the display before passing on its exit code.
 */
#include "platform/machine/Machine.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
    const int code = ploxen::ProgramEntry(argc, argv);
    platform::closeDisplay();
    return code;
}

// libFuzzer entry: every input goes through fuzzcheck::CheckDataFile.
#include <cstdio>
#include <cstdlib>

#include "FuzzChecks.h"

// Turns a non-empty fault text from the check into a crash; the exit handler registered at
// start-up removes work files on normal exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(fuzzcheck::RemoveWorkFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault =
        fuzzcheck::CheckDataFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
        // Dying here makes libFuzzer save the input; a return would count as a pass.
        std::abort();
    }
    return 0;
}

// Composes one screen FRAMES times with callgrind collecting only the
// compositions, so that the instruction total divided by FRAMES * 640 * 400
// is the cost per pixel. Run it under
//   valgrind --tool=callgrind --collect-atstart=no compose_count SCREEN FRAMES [PREFIX...]
// where SCREEN is one of the names compose_count lists without arguments.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchScreens.h"
#include "platform/displays/Compose.h"

int main(int argc, char** argv) {
    std::vector<std::string> prefixes(argv + (argc > 3 ? 3 : argc), argv + argc);
    const auto screens = bench::benchScreens(prefixes);
    if (argc < 3) {
        std::fprintf(stderr, "usage: compose_count SCREEN FRAMES [SNAPSHOT_PREFIX...]\nscreens:");
        for (const auto& s : screens) std::fprintf(stderr, " %s", s.name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const bench::Screen* screen = nullptr;
    for (const auto& s : screens)
        if (s.name == argv[1]) screen = &s;
    const int frames = std::atoi(argv[2]);
    if (!screen || frames < 1) {
        std::fprintf(stderr, "compose_count: no screen %s, or no frames\n", argv[1]);
        return 2;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(platform::kGraphicsWidth) *
                                platform::kGraphicsHeight);
    const auto& m = screen->machine;
    // The first composition loads the font; that is start-up, not a frame.
    platform::composeFrame(m.text, m.graphics, m.cursor, true, frame.data());
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < frames; ++i)
        platform::composeFrame(m.text, m.graphics, m.cursor, (i & 1) != 0, frame.data());
    CALLGRIND_TOGGLE_COLLECT;
    unsigned sum = 0;
    for (uint32_t p : frame) sum = sum * 31 + p;
    std::printf("%s %d frames checksum %08x\n", screen->name.c_str(), frames, sum);
    return 0;
}

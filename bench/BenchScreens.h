// The screens the composition benchmarks draw: built ones that bound the
// cost (blank, every cell a glyph) and real ones read back from snapshots.
#pragma once
#include <string>
#include <vector>

#include "platform/machine/Machine.h"

namespace bench {

struct Screen {
    std::string name;
    platform::Machine machine;
};

// Text and graphics all blank.
void makeBlank(platform::Machine& m);
// Every cell a glyph: rows of ASCII, half-width katakana and two-byte
// characters in all eight colours, a reverse bar, and a full graphics plane.
void makeFullText(platform::Machine& m);
// Reads the snapshot files prefix.txt, prefix.attr, prefix.pgm and
// prefix.cursor back into a machine; false (with `error`) when one is missing
// or malformed.
bool loadSnapshot(const std::string& prefix, platform::Machine& m, std::string& error);

// The built screens plus one per snapshot prefix; prefixes that fail to load are
// reported on standard error and left out.
std::vector<Screen> benchScreens(const std::vector<std::string>& snapshotPrefixes);

}  // namespace bench

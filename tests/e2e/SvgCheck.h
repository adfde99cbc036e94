// Rendering an SVG with rsvg-convert and holding the rendering against the
// pixels it was made from; reading its texts with python3's XML parser.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "XSession.h"

namespace svgcheck {

// The SVG file rendered at width x height into png; an empty picture when
// rsvg-convert failed or is not there.
inline xsession::Picture render(const std::string& svg, const std::string& png, int width,
                                int height) {
    const std::string command = "rsvg-convert -w " + std::to_string(width) + " -h " +
                                std::to_string(height) + " -o " + harness::shellQuoted(png) + " " +
                                harness::shellQuoted(svg) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return xsession::readPng(png);
}

inline bool haveRenderer() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

inline int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Whether a rendered pixel shows colour `want` over black, at a coverage of a
// quarter or more: each channel the same share of want's.
inline bool shows(uint32_t got, uint32_t want) {
    const int wantMax = std::max({channel(want, 16), channel(want, 8), channel(want, 0)});
    const int gotMax = std::max({channel(got, 16), channel(got, 8), channel(got, 0)});
    if (wantMax == 0 || gotMax * 4 < wantMax) return false;
    const double share = static_cast<double>(gotMax) / wantMax;
    for (int shift : {16, 8, 0})
        if (std::abs(channel(got, shift) - share * channel(want, shift)) > 48) return false;
    return true;
}

// Whether within one pixel of (x, y) the rendering shows colour `want`.
inline bool shownNear(const xsession::Picture& p, int x, int y, uint32_t want) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            if (shows(p.at(px, py), want)) return true;
        }
    return false;
}

// The texts of every <text> element, as "x y fill|text" lines (x its first
// position), in document order; "error: ..." when the file does not parse.
inline std::vector<std::string> texts(const std::string& svg) {
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "try:\n"
        "    root = E.parse(sys.argv[1]).getroot()\n"
        "except E.ParseError as e:\n"
        "    print('error: %s' % e); sys.exit(0)\n"
        "for t in root.iter('{http://www.w3.org/2000/svg}text'):\n"
        "    print('%s %s %s|%s' % (t.get('x').split()[0], t.get('y'), t.get('fill'), t.text))\n";
    const std::string command =
        "python3 -c " + harness::shellQuoted(script) + " " + harness::shellQuoted(svg) + " 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return {"error: python3 could not be run"};
    std::string line;
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    pclose(p);
    return lines;
}

}  // namespace svgcheck

/*
 * Fills a fixed set of note lines from a text file and draws them in a box on the launcher's
 * screen.
 */
#include "CommentPanel.h"

#include "LauncherScreen.h"
#include "TextLines.h"

namespace mentak {

bool ReadCommentLines(const std::string& path, CommentLines& lines) {
    lines.count = 0;
    // The panel shows ten lines: reading stops once it has them.
    return ReadTextLines(path, [&](std::string_view line) {
        if (!line.empty() && line[0] == '*') return true;
        // The index stays below ten because the tenth stored line returns false.
        lines.line[lines.count++] = CutText(line, kCommentWidth);
        return lines.count < kCommentLines;
    });
}

void DrawCommentPanel(LauncherScreen& screen, const CommentLines& lines) {
    screen.DrawBox(56, 5, 22, 10, 2, 2);
    for (int i = 0; i < kCommentLines; ++i) {
        // Slots from count on may keep an earlier file's text, as reading resets only the count.
        screen.WriteAt(57, 5 + i, 6, i < lines.count ? lines.line[i] : std::string());
    }
}

}  // namespace mentak

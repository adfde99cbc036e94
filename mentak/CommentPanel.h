// The panel of ten note lines beside the list.
#pragma once
#include <string>

namespace mentak {

class LauncherScreen;

constexpr int kCommentLines = 10;
constexpr std::size_t kCommentWidth = 20;

struct CommentLines {
    std::string line[kCommentLines];
    int count = 0;
};

// Lines beginning with "*" are skipped; the others, empty ones too, become the note
// lines, cut to 20 bytes. False on a read error.
bool ReadCommentLines(const std::string& path, CommentLines& lines);
void DrawCommentPanel(LauncherScreen& screen, const CommentLines& lines);

}  // namespace mentak

/*
 * Loads, creates and saves a slot's key=value settings, and writes a recovery copy of them. The
 * operations meet in keyLine of the slot's GraphSettings: loading stores minus the line number of
 * a key it read, and saving takes a mark above zero as a changed key whose line is rebuilt.
 * WriteLines does this merge for the in-place save and for the recovery copy alike. The in-place
 * save leaves backup and replacement to FileRewrite, and compares the state remembered in
 * settingsRead to notice a change made on disk since the load.
 */
#include "data/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/FileRewrite.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "data/LineReader.h"
#include "data/NumberText.h"
#include "data/OutputFile.h"
#include "platform/host/Dos.h"

namespace ploxen {

namespace {

// Every entry starts with "*", so loading skips it and a save copies it; a line added without the
// "*" would be dropped by the next save.
constexpr const char* kHeader[] = {
    "*------------------------------------------------------------------------*",
    "*     ＰＬＯＸＥN ver2.30  グラフ設定に関する定義ファイル                *",
    "*------------------------------------------------------------------------*",
    "* 注） *(ｱｽﾀﾘｽｸ)で始まる行はコメント行として無視されます.                *",
    "*     １行文字数は８０文字までにして下さい.                              *",
    "*------------------------------------------------------------------------*",
    "* sx        : ｘ軸の左端座標（整数）                                     *",
    "* xdot      : ｘ軸のドット数（整数）                                     *",
    "* sy        : ｙ軸の下端座標（整数）                                     *",
    "* ydot      : ｙ軸のドット数（整数）                                     *",
    "* gxmax     : ｘ軸の最大数値（実数）                                     *",
    "* gymax     : ｙ軸の最大数値（実数）                                     *",
    "* gtitle    : タイトル文字列                                             *",
    "* gxrem     : ｘ軸文字列                                                 *",
    "* gyrem     : ｙ軸文字列                                                 *",
    "* gmark     : 測定値表示マ－クの種類（1:×, 2:■, 3:●）                 *",
    "* gdotsize  : 測定値表示マ－クのサイズ                                   *",
    "* gdotcolor : 測定値表示マ－クの色（ 1 ～ 7 ）                           *",
    "* grfcolor  : シミュレ－ションであてはめる関数のグラフの色（ 1 ～ 7 ）   *",
    "* ghcopy    : 内蔵ハードコピー関数の使用（1:使用する, 2:使用しない）     *",
    "* gmark2    : 参照値表示マ－クの種類（1:×, 2:■, 3:●）                 *",
    "* gdotcolor2: 参照値表示マ－クの色（ 1 ～ 7 ）                           *",
    "* d_format  : データフォーマット（8.4 <- 全桁数8桁.小数以下4桁）         *",
    "*------------------------------------------------------------------------*",
};

constexpr const char* kWriteError = "設定をファイルに書き込めません\n";

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The key number of a key line and where its value starts, or -1 for any
// other line. The key stands at the start, "=" right after it; only the
// letters a to z are compared without regard to case.
int KeyOfLine(const std::string& line, std::size_t& valueStart) {
    for (int k = 0; k < kSettingsKeyCount; ++k) {
        const char* key = kSettingsKeys[k].name;
        const std::size_t length = std::strlen(key);
        // The size test guards the index. The "=" has to follow at once, which keeps a key from
        // matching a longer one: in "gdotcolor2=3" the byte after "gdotcolor" is "2".
        if (line.size() <= length || line[length] != '=') continue;
        std::size_t i = 0;
        while (i < length && LowerLetter(line[i]) == key[i]) ++i;
        // Only the line's letters were lowered, so a name in kSettingsKeys matches only if it is
        // written in lower case there.
        if (i == length) {
            valueStart = length + 1;
            return k;
        }
    }
    return -1;
}

// The field lookups return null for a key of another type, and what is neither integer nor real is
// text. The value must end in a NUL, where the conversions stop. Integers keep their low 16 bits:
// "70000" is stored as 4464; a value without digits becomes 0.
void StoreValue(GraphSettings& s, int key, const char* value, std::size_t length) {
    if (int16_t* field = IntegerField(s, key)) {
        *field = ConvertInteger(value);
    } else if (double* real = RealField(s, key)) {
        *real = ConvertReal(value);
    } else {
        StoreText(TextField(s, key), kTextSize, value, length);
    }
}

// The key line as the saver writes it from the slot's value.
std::string KeyLine(GraphSettings& s, int key) {
    std::string line = std::string(kSettingsKeys[key].name) + "=";
    if (const int16_t* field = IntegerField(s, key)) return line + std::to_string(*field);
    // d_format is written with 3, 1 instead of the 8, 3 of the other reals, so this test stands
    // before the general one.
    if (key == KeyDFormat) return line + FormatReal(s.d_format, 3, 1);
    if (const double* real = RealField(s, key)) return line + FormatReal(*real, 8, 3);
    const char* text = TextField(s, key);
    // The length is bounded, so a text without a terminator is not read past its field.
    return line + std::string(text, strnlen(text, kTextSize - 1));
}

FileSlot* SlotAt(FileSet& files, int slot) {
    return slot >= 0 && slot < kSlotCapacity ? &files.slots[slot] : nullptr;
}

// Writes the file's lines (from `reader`, or none) with the settings over
// them: comment lines and untouched keys copied, touched keys rebuilt, touched
// keys without a line added at the end, other lines dropped.
void WriteLines(LineReader* reader, GraphSettings& s, OutputFile& out) {
    bool hasLine[kSettingsKeyCount] = {};
    // Without a reader no key counts as having a line, and each touched key is added by the loop
    // at the end.
    while (reader != nullptr && reader->next()) {
        if (IsCommentLine(reader->text())) {
            reader->CopyLine(out);
            continue;
        }
        const std::string& line = reader->line();
        std::size_t valueStart = 0;
        const int key = KeyOfLine(line, valueStart);
        if (key < 0) continue;
        hasLine[key] = true;
        // Marks of zero or below mean untouched. Copying keeps the user's own spelling and digits,
        // which a rebuilt line would lose. A touched key that stands on two lines gets the same
        // new value on both.
        if (s.keyLine[key] > 0) {
            out.WriteLine(KeyLine(s, key));
        } else {
            reader->CopyLine(out);
        }
    }
    // A key changed by the user that the file has no line for gets one at the end.
    for (int key = 0; key < kSettingsKeyCount; ++key) {
        if (s.keyLine[key] > 0 && !hasLine[key]) out.WriteLine(KeyLine(s, key));
    }
}

}  // namespace

FileOutcome ReadSettingsFile(FileSet& files, const char* name, int slot) {
    FileSlot* const fs = SlotAt(files, slot);
    if (fs == nullptr) return {};
    GraphSettings& s = fs->settings;
    // Cleared before the file is opened, so a failed load leaves no marks of an earlier file
    // either.
    for (LineMark& mark : s.keyLine) mark = 0;
    std::FILE* file = platform::openForReading(name);
    if (file == nullptr) {
        if (errno != ENOENT) {
            return FileOutcome::ReadError("グラフ設定ファイル", name, errno,
                                          ScreenAfterError::Kept);
        }
        return FileOutcome::FileError("グラフ設定ファイルが存在しません。\n", name,
                                      ScreenAfterError::Kept);
    }
    // Only the slot's own file is the one its save rewrites.
    fs->settingsRead =
        std::strcmp(name, fs->settingsFileName) == 0 ? IdentityOf(fileno(file)) : FileIdentity{};
    LineReader reader(file);
    // Comment lines and dropped lines count too, so n is the line's number in the file.
    for (LineMark n = 1; reader.next(); ++n) {
        if (IsCommentLine(reader.text())) continue;
        const std::string& line = reader.line();
        std::size_t valueStart = 0;
        const int key = KeyOfLine(line, valueStart);
        if (key < 0) continue;
        StoreValue(s, key, line.c_str() + valueStart, line.size() - valueStart);
        s.keyLine[key] = n <= kLastMarkedLine ? -n : 0;
        if (key == KeyGhcopy && s.ghcopy == 1) files.HardCopyHint = true;
        if (key == KeyDFormat) DeriveValueFormat(s);
    }
    // What could not be read is no end of the file: a save would drop it.
    if (reader.failed()) {
        const int error = reader.error();
        std::fclose(file);
        return FileOutcome::ReadError("グラフ設定ファイル", name, error, ScreenAfterError::Kept);
    }
    std::fclose(file);
    return {};
}

FileOutcome WriteNewSettingsFile(FileSet& files, const char* name, int slot) {
    FileSlot* const fs = SlotAt(files, slot);
    if (fs == nullptr) return {};
    GraphSettings& s = fs->settings;
    auto value = [&files](int key) {
        return files.NewDataCreated ? kSettingsKeys[key].sampleDefault
                                    : kSettingsKeys[key].plainDefault;
    };
    // The texts reach the slot before the file is made, and stay there even if making it fails.
    for (int key : {KeyGxrem, KeyGyrem, KeyGtitle}) {
        StoreText(TextField(s, key), kTextSize, value(key), std::strlen(value(key)));
    }
    OutputFile out;
    // Create refuses a name already taken, so the removal after a failed Finish concerns the file
    // made here.
    if (!out.Create(name)) return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    for (const char* line : kHeader) out.WriteLine(line);
    for (int key = 0; key < kSettingsKeyCount; ++key) {
        out.WriteLine(std::string(kSettingsKeys[key].name) + "=" + value(key));
    }
    // The single writes report nothing; a failure among them is remembered and comes out here.
    if (!out.Finish()) {
        // A half-written new file would be loaded as if it were whole next time.
        std::remove(name);
        return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    }
    return {};
}

FileOutcome RewriteSettingsFile(FileSet& files, const char* name, int slot,
                                SaveQuestions& questions) {
    FileSlot* const fs = SlotAt(files, slot);
    if (fs == nullptr) return {};
    const int16_t wasModified = fs->settingsModified;
    fs->settingsModified = 0;
    GraphSettings& s = fs->settings;

    FileRewrite rewrite(name, kSettingsBackup);
    // Open leaves the file itself as it was. The question below is asked only for the slot's own
    // file with a known earlier state; a save under another name has nothing to compare.
    FileRewrite::Result result = rewrite.Open();
    // Another program changed the file since it was read: the user decides.
    if (result == FileRewrite::Result::Done && fs->settingsRead.known &&
        std::strcmp(name, fs->settingsFileName) == 0 &&
        !SameFileState(rewrite.identity(), fs->settingsRead) &&
        !questions.OverwriteChanged("グラフ設定ファイルが読み込んだ後に変更されています。\n",
                                    name)) {
        // Without a Commit the file stays as it is, the destructor of rewrite removes the
        // temporary one, and the edits count as unsaved again.
        fs->settingsModified = wasModified;
        FileOutcome declined;
        declined.result = FileOutcome::Result::Declined;
        return declined;
    }
    if (result == FileRewrite::Result::Done) {
        LineReader reader(rewrite.source());
        WriteLines(&reader, s, rewrite.output());
        // The reader bypasses stdio, so its failure must be handed over: ferror on the source
        // would not show it. Commit then gives up before touching the file or its backup.
        result = rewrite.Commit(reader.failed());
    }
    switch (result) {
        case FileRewrite::Result::Done:
            break;
        case FileRewrite::Result::SourceMissing:
        case FileRewrite::Result::BackupIsFile:
        case FileRewrite::Result::RenameFailed:
            return FileOutcome::RenameError("現設定ファイルの名前が変更できません\n", nullptr,
                                            nullptr);
        case FileRewrite::Result::SourceUnreadable:
            return FileOutcome::FileError("オリジナル設定ファイルが存在しません\n", name,
                                          ScreenAfterError::Kept);
        // NotWritable, CannotCreate and WriteFailed arrive here.
        default:
            return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    }
    // Otherwise the next save would compare against the state before this one and ask about the
    // program's own change.
    if (std::strcmp(name, fs->settingsFileName) == 0) fs->settingsRead = rewrite.written();
    return {};
}

bool WriteSettingsContents(FileSet& files, const char* name, int slot, int descriptor) {
    OutputFile out;
    // From here on the descriptor belongs to out, which closes it on every return.
    if (!out.Adopt(descriptor)) return false;
    FileSlot* const fs = SlotAt(files, slot);
    if (fs == nullptr) return out.Finish();
    // Rebuilding a key's line formats from a copy: the slot stays as it is.
    GraphSettings settings = fs->settings;
    bool readFailed = false;
    if (std::FILE* source = platform::openForReading(name)) {
        LineReader reader(source);
        WriteLines(&reader, settings, out);
        readFailed = reader.failed();
        std::fclose(source);
    } else {
        WriteLines(nullptr, settings, out);
    }
    // Finish stands first so that the lines are flushed and the file closed even when reading
    // failed; the result is false all the same, and WriteOne then removes the file.
    return out.Finish() && !readFailed;
}

}  // namespace ploxen

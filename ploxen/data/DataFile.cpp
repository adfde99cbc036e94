#include "data/DataFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/FileRewrite.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "data/LineReader.h"
#include "data/NumberText.h"
#include "data/OutputFile.h"
#include "platform/host/Dos.h"

namespace ploxen {

namespace {

constexpr const char* kHeader[] = {
    "*--------------------------------*", "*  ＰＬＯＸＥN ver2.30  ﾃﾞｰﾀﾌｧｲﾙ *",
    "*                                *", "*   　ｘ座標 , ｙ座標            *",
    "*--------------------------------*",
};

constexpr const char* kWriteError = "データをファイルに書き込めません\n";
constexpr const char* kNotKept = "読み込んだ時の内容が大きすぎて残っていません。\n";

// A line holding a pair has a comma; any other non-comment line is no pair but
// keeps its place in the line numbering.
bool HoldsPair(std::string_view line) {
    return !IsCommentLine(line) && line.find(',') != std::string_view::npos;
}

std::string PairLine(double x, double y, int width, int decimals) {
    return FormatReal(x, width, decimals) + " , " + FormatReal(y, width, decimals);
}

FileSlot* SlotAt(FileSet& files, int slot) {
    return slot >= 0 && slot < kSlotCapacity ? &files.slots[slot] : nullptr;
}

LineMark LineOf(LineMark mark) {
    const LineMark line = mark < 0 ? -mark : mark;
    return line <= kLastMarkedLine ? line : 0;
}

LineMark MarkFor(LineMark line, bool changed) {
    if (line > kLastMarkedLine) return 0;
    return changed ? line : -line;
}

// A file larger than this is not kept: a save over another program's change
// to it is refused.
constexpr std::size_t kKeptFileBytes = 4 * 1024 * 1024;

}  // namespace

FileOutcome ReadDataFile(FileSet& files, const char* name, int slot) {
    FileSlot* const s = SlotAt(files, slot);
    if (s == nullptr) return {};
    std::FILE* file = platform::openForReading(name);
    if (file == nullptr) {
        if (errno != ENOENT) {
            return FileOutcome::ReadError("データファイル", name, errno,
                                          ScreenAfterError::GivenBack);
        }
        return FileOutcome::FileError("データファイルが存在しません。\n", name,
                                      ScreenAfterError::GivenBack);
    }
    s->dataRead = IdentityOf(fileno(file));
    DataTable& t = s->table;
    for (int i = 0; i < kPairCapacity; ++i) t.x[i] = t.y[i] = 0.0;
    int count = 0;
    LoadedLines& loaded = s->loadedLines;
    loaded = LoadedLines{};
    LineReader reader(file);
    reader.NoteCommentRuns(&loaded.runs);
    // A file too large to be kept is not read into memory in vain.
    if (s->dataRead.known && s->dataRead.size >= 0 &&
        static_cast<uint64_t>(s->dataRead.size) <= kKeptFileBytes) {
        reader.KeepBytes(&loaded.text, kKeptFileBytes);
    }
    LineMark n = 1;
    bool toTheEnd = false;
    for (; count < kPairCapacity; ++n) {
        n += reader.PassCommentLines();
        if (!reader.next()) {
            toTheEnd = true;
            break;
        }
        if (!HoldsPair(reader.text())) continue;
        const std::string& line = reader.line();
        t.x[count] = ConvertReal(line.c_str());
        t.y[count] = ConvertReal(line.c_str() + line.find(',') + 1);
        t.pointLine[count] = MarkFor(n, false);
        loaded.pairLines.push_back(n);
        ++count;
    }
    // What could not be read is no end of the file: a save would drop it.
    if (reader.failed()) {
        const int error = reader.error();
        std::fclose(file);
        return FileOutcome::ReadError("データファイル", name, error, ScreenAfterError::GivenBack);
    }
    // Only a regular file reads the same a second time.
    struct stat st {};
    const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    if (toTheEnd && regular) {
        loaded.identity = s->dataRead;
        loaded.lines = n - 1;
    }
    // The lines after the last pair kept are read too while the file is
    // small enough to be kept whole.
    if (regular && !toTheEnd) {
        while (reader.keeping() && reader.next()) {
        }
    }
    loaded.textKept = regular && reader.keeping() && !reader.failed();
    if (!loaded.textKept) std::string().swap(loaded.text);
    std::fclose(file);
    t.count = static_cast<int16_t>(count > kLoadedCountLimit ? kLoadedCountLimit : count);
    return {};
}

FileOutcome WriteNewDataFile(FileSet& files, const char* name, int slot) {
    FileSlot* const s = SlotAt(files, slot);
    if (s == nullptr) return {};
    OutputFile out;
    if (!out.Create(name)) return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    for (const char* line : kHeader) out.WriteLine(line);
    const DataTable& t = s->table;
    for (int i = 0; i < PairsInUse(t); ++i) out.WriteLine(PairLine(t.x[i], t.y[i], 8, 4));
    if (!out.Finish()) {
        // A half-written new file would be loaded as if it were whole next time.
        std::remove(name);
        return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    }
    return {};
}

namespace {

// Where each pair in use stands in the file, and what the save will keep.
struct SavePlan {
    bool found[kPairCapacity] = {};
    LineMark lastKeptLine = 0;  // the last line kept for a pair; 0 when none is
    LineMark lines = 0;         // lines the file has
};

void PlanSave(LineReader& reader, const DataTable& t, int used, SavePlan& plan) {
    for (LineMark n = 1;; ++n) {
        n += reader.PassCommentLines();
        plan.lines = n - 1;
        if (!reader.next()) break;
        plan.lines = n;
        if (!HoldsPair(reader.text())) continue;
        for (int i = 0; i < used; ++i) {
            if (LineOf(t.pointLine[i]) == n) {
                plan.found[i] = true;
                plan.lastKeptLine = n;
            }
        }
    }
}

void PlanFromLoad(const LoadedLines& loaded, const DataTable& t, int used, SavePlan& plan) {
    plan.lines = loaded.lines;
    for (int i = 0; i < used; ++i) {
        const LineMark n = LineOf(t.pointLine[i]);
        if (n == 0 || !std::binary_search(loaded.pairLines.begin(), loaded.pairLines.end(), n))
            continue;
        plan.found[i] = true;
        if (n > plan.lastKeptLine) plan.lastKeptLine = n;
    }
}

// Writes the file's lines with the slot's pairs over them: comment lines and
// untouched pairs copied, touched pairs in the slot's number format, pairs
// without a line after the last pair kept. `written` gets the pairs' marks in
// the new file.
void WriteLines(LineReader& reader, const std::vector<CommentRun>& runs, const SavePlan& plan,
                const FileSlot& slot, int used, OutputFile& out, LineMark* written) {
    const DataTable& t = slot.table;
    const int width = slot.settings.valueWidth;
    const int decimals = slot.settings.valueDecimals;
    LineMark outLine = 0;
    const auto writeAddedPairs = [&] {
        for (int i = 0; i < used; ++i) {
            if (plan.found[i]) continue;
            out.WriteLine(PairLine(t.x[i], t.y[i], width, decimals));
            written[i] = MarkFor(++outLine, false);
        }
    };
    std::size_t nextRun = 0;
    for (LineMark n = 1;; ++n) {
        // Long runs of comment lines are copied as they stand, a run at a time.
        while (nextRun < runs.size() && runs[nextRun].firstLine < n) ++nextRun;
        if (nextRun < runs.size() && reader.AtRun(runs[nextRun])) {
            const CommentRun& run = runs[nextRun++];
            if (!reader.CopyRun(run, out)) break;
            n += run.lines - 1;
            outLine += run.lines;
            continue;
        }
        if (!reader.next()) break;
        const std::string_view line = reader.text();
        if (IsCommentLine(line)) {
            reader.CopyLine(out);
            ++outLine;
        } else if (!HoldsPair(line)) {
            // Lines between pairs stay, so the pairs after them keep their places.
            if (n < plan.lastKeptLine) {
                reader.CopyLine(out);
                ++outLine;
            }
        } else {
            for (int i = 0; i < used; ++i) {
                if (LineOf(t.pointLine[i]) != n) continue;
                const bool changed = t.pointLine[i] > 0;
                if (changed) {
                    out.WriteLine(PairLine(t.x[i], t.y[i], width, decimals));
                } else {
                    reader.CopyLine(out);
                }
                written[i] = MarkFor(++outLine, changed);
            }
        }
        if (n == plan.lastKeptLine) writeAddedPairs();
    }
    if (plan.lastKeptLine == 0) writeAddedPairs();
}

// A file of its own holding the kept text, read from its start; null when
// none can be made. It is no file of the folder: nothing is left of it.
std::FILE* KeptTextFile(const std::string& text) {
    int descriptor = -1;
#if defined(MFD_CLOEXEC) && !defined(__EMSCRIPTEN__)
    descriptor = memfd_create("ploxen-loaded", MFD_CLOEXEC);
#endif
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "w+b") : std::tmpfile();
    if (file == nullptr) {
        if (descriptor >= 0) close(descriptor);
        return nullptr;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                    std::fflush(file) == 0 && lseek(fileno(file), 0, SEEK_SET) == 0;
    if (!ok) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The file as just saved, kept as the load keeps it, when it still is what
// the save wrote.
void KeepSavedText(const char* name, const FileIdentity& saved, LoadedLines& loaded) {
    std::string().swap(loaded.text);
    loaded.textKept = false;
    if (!saved.known || saved.size < 0 || static_cast<uint64_t>(saved.size) > kKeptFileBytes)
        return;
    std::FILE* file = platform::openForReading(name);
    if (file == nullptr) return;
    if (SameFileState(IdentityOf(fileno(file)), saved)) {
        LineReader reader(file);
        reader.KeepBytes(&loaded.text, kKeptFileBytes);
        while (reader.next()) {
        }
        loaded.textKept = reader.keeping() && !reader.failed() &&
                          loaded.text.size() == static_cast<uint64_t>(saved.size);
    }
    std::fclose(file);
    if (!loaded.textKept) std::string().swap(loaded.text);
}

FileOutcome SaveFailed(FileRewrite::Result result, const char* name, const std::string& backup) {
    switch (result) {
        case FileRewrite::Result::SourceMissing:
        case FileRewrite::Result::BackupIsFile:
        case FileRewrite::Result::RenameFailed:
            return FileOutcome::RenameError("現データファイルの名前が変更できません\n", name,
                                            backup.c_str());
        case FileRewrite::Result::SourceUnreadable:
            return FileOutcome::FileError("オリジナルのデータファイルが存在しません\n", name,
                                          ScreenAfterError::Kept);
        case FileRewrite::Result::NotWritable:
        default:
            return FileOutcome::FileError(kWriteError, name, ScreenAfterError::Kept);
    }
}

}  // namespace

FileOutcome RewriteDataFile(FileSet& files, const char* name, int slot, SaveQuestions& questions) {
    FileSlot* const s = SlotAt(files, slot);
    if (s == nullptr) return {};
    const int16_t wasModified = s->dataModified;
    s->dataModified = 0;
    DataTable& t = s->table;
    const int used = PairsInUse(t);

    FileRewrite rewrite(name, kDataBackup);
    FileRewrite::Result result = rewrite.Open();
    if (result != FileRewrite::Result::Done) return SaveFailed(result, name, rewrite.backupName());
    // Another program changed the file since it was read: its lines no longer
    // are the ones the marks count, so the user decides. The user's version
    // is written from the file as it was loaded, kept for that; the other
    // program's version becomes the backup.
    LoadedLines& loaded = s->loadedLines;
    const bool changed = s->dataRead.known && !SameFileState(rewrite.identity(), s->dataRead);
    if (changed &&
        !questions.OverwriteChanged("データファイルが読み込んだ後に変更されています。\n", name)) {
        s->dataModified = wasModified;
        FileOutcome declined;
        declined.result = FileOutcome::Result::Declined;
        return declined;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> keptFile(nullptr, std::fclose);
    if (changed) {
        if (loaded.textKept) keptFile.reset(KeptTextFile(loaded.text));
        if (keptFile == nullptr) {
            s->dataModified = wasModified;
            FileOutcome refused;
            refused.result = FileOutcome::Result::Declined;
            refused.message = kNotKept;
            refused.fileName = name;
            return refused;
        }
    }
    std::FILE* const from = changed ? keptFile.get() : rewrite.source();

    SavePlan plan;
    std::vector<CommentRun> runs;
    bool readFailed = false;
    if (!changed && loaded.identity.known && SameFileState(rewrite.identity(), loaded.identity)) {
        // The file is as it was loaded: the load found its lines.
        PlanFromLoad(loaded, t, used, plan);
        runs = loaded.runs;
    } else {
        LineReader planReader(from);
        planReader.NoteCommentRuns(&runs);
        PlanSave(planReader, t, used, plan);
        readFailed = planReader.failed();
        // A file that cannot be read twice (a pipe) is rewritten only when it
        // was empty: the second reading would miss its lines.
        if (lseek(fileno(from), 0, SEEK_SET) != 0 && plan.lines > 0) readFailed = true;
    }

    // The marks the pairs will have in the file as written, taken over only
    // when it is saved: a later save in this run then finds every pair at its
    // line, whatever lines this one dropped or added.
    LineMark written[kPairCapacity] = {};
    LineReader reader(from);
    WriteLines(reader, runs, plan, *s, used, rewrite.output(), written);
    readFailed = readFailed || reader.failed();

    result = rewrite.Commit(readFailed);
    if (result != FileRewrite::Result::Done) return SaveFailed(result, name, rewrite.backupName());
    loaded = LoadedLines{};
    for (int i = 0; i < kPairCapacity; ++i) t.pointLine[i] = i < used ? written[i] : 0;
    s->dataRead = rewrite.written();
    KeepSavedText(name, s->dataRead, loaded);
    return {};
}

bool WriteDataContents(FileSet& files, const char* name, int slot, int descriptor) {
    OutputFile out;
    if (!out.Adopt(descriptor)) return false;
    const FileSlot* const s = SlotAt(files, slot);
    if (s == nullptr) return out.Finish();
    const DataTable& t = s->table;
    const int used = PairsInUse(t);
    LineMark written[kPairCapacity] = {};
    SavePlan plan;
    std::FILE* planned = platform::openForReading(name);
    std::FILE* source = planned ? platform::openForReading(name) : nullptr;
    // A file another program changed since it was read no longer has the
    // lines the marks count: the pairs go over the file as it was loaded,
    // where that was kept, as the save after "y" writes them.
    const LoadedLines& loaded = s->loadedLines;
    if (source && s->dataRead.known && loaded.textKept &&
        !SameFileState(IdentityOf(fileno(source)), s->dataRead)) {
        std::fclose(planned);
        std::fclose(source);
        planned = KeptTextFile(loaded.text);
        source = planned ? KeptTextFile(loaded.text) : nullptr;
    }
    bool readFailed = false;
    if (source) {
        LineReader planReader(planned);
        PlanSave(planReader, t, used, plan);
        LineReader reader(source);
        WriteLines(reader, {}, plan, *s, used, out, written);
        readFailed = planReader.failed() || reader.failed();
    } else {
        // The file is gone: its pairs are what is left of it.
        for (int i = 0; i < used; ++i) {
            out.WriteLine(
                PairLine(t.x[i], t.y[i], s->settings.valueWidth, s->settings.valueDecimals));
        }
    }
    if (planned) std::fclose(planned);
    if (source) std::fclose(source);
    return out.Finish() && !readFailed;
}

}  // namespace ploxen

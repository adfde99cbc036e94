// The built ploxen on names and texts meant to break it: file names with
// shell metacharacters, line feeds, bytes that are no CP932, 255 bytes, a
// leading "-"; settings texts and values of 79 bytes; a data file of 1 GB of
// garbage and one that is a pipe. Nothing runs, nothing is written past a
// field, the screen stays on its grid, the memory stays small.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RobustnessSupport.h"
#include "Wait.h"

namespace {

using robust::Cp932;

// Every snapshot of the run: 25 rows of exactly 80 columns, as the text
// memory has them; a byte that moved the output off its row would show here
// as a row with the rest of a name at column 1.
int ColumnsOf(const std::string& utf8) {
    int columns = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const bool narrow =
            cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
        columns += narrow ? 1 : 2;
        i += len;
    }
    return columns;
}

void ExpectOnGrid(const harness::Snapshot& s, const std::string& what) {
    ASSERT_TRUE(s.ok) << what;
    ASSERT_EQ(s.text.size(), 25u) << what;
    for (std::size_t r = 0; r < s.text.size(); ++r) {
        EXPECT_EQ(ColumnsOf(s.text[r]), 80) << what << ", row " << r + 1;
    }
    EXPECT_GE(s.cursorColumn, 1);
    EXPECT_LE(s.cursorColumn, 80);
    EXPECT_GE(s.cursorRow, 1);
    EXPECT_LE(s.cursorRow, 25);
}

// Walks the status, graph, data list and settings screens, then saves both
// files and ends.
const std::string kWalk =
    "{SNAP:menu}3{RET}{SNAP:status}{ESC}1{RET}{SNAP:graph}{ESC}2{RET}{SNAP:list}{ESC}"
    "4{RET}{SNAP:form}{ESC}3{RET}1{RET}{SNAP:saved}x{ESC}5{RET}1{RET}x{ESC}{ESC}y";

TEST(HostileNames, DataFileNamesAreBytesNotCommands) {
    struct Name {
        std::string name;
        std::string shown;  // on the status screen; empty: not checked (no ASCII name)
    };
    const std::vector<Name> names = {
        {"x;touch pwned1;.dat", "x;touch pwned1;.dat"},
        {"$(touch pwned2).dat", "$(touch pwned2).dat"},
        {"`touch pwned3`.dat", "`touch pwned3`.dat"},
        {"a b'c\".dat", "a b'c\".dat"},
        // A control byte of a name is a byte to show, as a blank, not a move.
        {"new\nline.dat", "new line.dat"},
        {"tab\there\x1b[2J.dat", "tab here [2J.dat"},
        {"-n.dat", "-n.dat"},
        {"\x81.dat", ""},
        {"\xff\xfe\x80.dat", ""},
        {"\x83\x5c\\x.dat", ""},
    };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(name);
        harness::TempDir dir, snaps;
        const std::string data = robust::DataText(robust::Line(3));
        harness::writeFile(dir.file(name), data);
        harness::writeFile(dir.file(robust::Sibling(name, ".cfg")), robust::SettingsText());
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = kWalk;
        options.snapDir = snaps.path();
        const harness::RunResult r = harness::run("ploxen", {name}, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(robust::SanitizerReport(r.err), "");
        for (const char* snap : {"menu", "status", "graph", "list", "form", "saved"}) {
            ExpectOnGrid(harness::readSnapshot(snaps.path(), snap), snap);
        }
        const harness::Snapshot status = harness::readSnapshot(snaps.path(), "status");
        if (!shown.empty()) {
            EXPECT_EQ(status.columnOf(5, "主ﾃﾞｰﾀ  -> " + shown), 14) << status.screen();
        }
        // The saves went to the named file and its own backups, nowhere else.
        EXPECT_EQ(harness::readFile(dir.file(robust::Sibling(name, ".bak"))), data);
        EXPECT_EQ(
            robust::Listing(dir.path()),
            (std::set<std::string>{name, robust::Sibling(name, ".cfg"),
                                   robust::Sibling(name, ".bak"), robust::Sibling(name, ".org")}));
    }
}

TEST(HostileNames, NamesLongerThanTheirFieldAreRefused) {
    for (const std::size_t length : {81u, 255u}) {
        harness::TempDir dir;
        const std::string name = std::string(length - 4, 'L') + ".dat";
        harness::writeFile(dir.file(name), robust::DataText(robust::Line(3)));
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = "{ESC}y";
        const harness::RunResult r = harness::run("ploxen", {name}, options);
        EXPECT_EQ(r.status, 1) << length << "\n" << r.err;
        EXPECT_EQ(robust::SanitizerReport(r.err), "");
        EXPECT_EQ(robust::Listing(dir.path()), (std::set<std::string>{name})) << "nothing written";
    }
}

TEST(HostileNames, SettingsTextsAndValuesOf79Bytes) {
    // 78 bytes and a two-byte character across the 79th byte; digits far past
    // any number; a value of blanks.
    const std::string title = std::string(77, 'T') + Cp932("漢");
    const std::string text79 = std::string(79, 'X');
    const std::string digits(79, '9');
    const std::string settings = "* long values\r\n" +
                                 robust::SettingsText({{"gtitle", "-"},
                                                       {"gxrem", "-"},
                                                       {"gyrem", "-"},
                                                       {"sx", "-"},
                                                       {"gxmax", "-"},
                                                       {"d_format", "-"}}) +
                                 "gtitle=" + title + "\r\ngxrem=" + text79 + "\r\ngyrem=" + text79 +
                                 "Z\r\nsx=" + digits + "\r\ngxmax=" + digits +
                                 "\r\nd_format=" + digits + "\r\n";
    harness::TempDir dir, snaps;
    harness::writeFile(dir.file("a.dat"), robust::DataText(robust::Line(5)));
    harness::writeFile(dir.file("a.cfg"), settings);
    harness::RunOptions options;
    options.cwd = dir.path();
    // Through every field of the form with Return, text fields edited in
    // insert mode at their start, then saved.
    std::string form = "4{RET}{SNAP:form}";
    for (int i = 0; i < 17; ++i) form += "{INS}ab{RET}";
    options.keys = kWalk.substr(0, kWalk.find("2{RET}")) + form + "{ESC}" +
                   "5{RET}1{RET}{SNAP:saved}x{ESC}2{RET}{SNAP:list}{ESC}{ESC}y";
    options.snapDir = snaps.path();
    const harness::RunResult r = harness::run("ploxen", {"a.dat"}, options);
    EXPECT_NE(r.status, 3) << "the script ran out: " << r.err;
    EXPECT_EQ(robust::SanitizerReport(r.err), "");
    for (const char* snap : {"menu", "status", "graph", "form", "saved", "list"}) {
        ExpectOnGrid(harness::readSnapshot(snaps.path(), snap), snap);
    }
    // Every text line of the saved file holds at most 79 bytes of value, whole
    // characters only, and every key is still there once.
    const std::string saved = harness::readFile(dir.file("a.cfg"));
    for (const char* key : {"gtitle=", "gxrem=", "gyrem="}) {
        const std::size_t at = saved.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << saved;
        const std::size_t start = at + 1 + std::strlen(key);
        const std::string value = saved.substr(start, saved.find('\r', start) - start);
        EXPECT_LE(value.size(), 79u) << key;
        EXPECT_EQ(platform::cp932ToUtf8(value).find("\xEF\xBF\xBD"), std::string::npos)
            << key << " ends in half a character";
    }
    for (const char* key : robust::kSettingsKeys) {
        std::size_t count = 0;
        for (std::size_t at = saved.find(std::string("\n") + key + "="); at != std::string::npos;
             at = saved.find(std::string("\n") + key + "=", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << key << "\n" << saved;
    }
}

// Peak memory of the children this test process waited for, in MB.
long ChildPeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(HostileNames, GigabyteOfGarbageIsReadInLittleMemory) {
    // Sparse: 1 GB of zero bytes without one line feed, and no disk used.
    harness::TempDir dir;
    const std::string big = dir.file("big.dat");
    {
        const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 1L << 30), 0);
        close(fd);
    }
    harness::writeFile(dir.file("big.cfg"), robust::SettingsText());
    harness::RunOptions options;
    options.cwd = dir.path();
    options.keys = "1{RET}{ESC}{ESC}{ESC}y";
    options.timeoutSeconds = 300;
    const harness::RunResult r = harness::run("ploxen", {"big.dat"}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(robust::SanitizerReport(r.err), "");
    // The loader keeps at most a line's worth of bytes, not the whole file.
    EXPECT_LT(ChildPeakMegabytes(), 400) << "MB at the peak";
}

TEST(HostileNames, DataFileThatIsAPipeOfRandomBytes) {
    // The writer learns of the reader's end from EPIPE, not from a signal.
    std::signal(SIGPIPE, SIG_IGN);
    harness::TempDir dir;
    const std::string fifo = dir.file("pipe.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    harness::writeFile(dir.file("pipe.cfg"), robust::SettingsText());
    // A writer that feeds random bytes until the reader goes away, or until
    // the program has ended without ever opening the pipe. It never blocks,
    // so that it always sees the end.
    std::atomic<bool> ended{false};
    std::thread writer([&] {
        int out = -1;
        testwait::until([&] {
            out = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until a reader opens
            return out >= 0 || ended;
        });
        const int in = open("/dev/urandom", O_RDONLY);
        char buffer[65536];
        long written = 0;
        // Until the reader goes (EPIPE), the program has ended, or a gigabyte.
        while (out >= 0 && in >= 0 && written < (1L << 30) && !ended) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n <= 0) break;
            const ssize_t w = write(out, buffer, static_cast<std::size_t>(n));
            if (w < 0 && errno == EAGAIN) {
                pollfd p{out, POLLOUT, 0};
                poll(&p, 1, 20);
                continue;
            }
            if (w <= 0) break;
            written += w;
        }
        if (in >= 0) close(in);
        if (out >= 0) close(out);
    });
    harness::RunOptions options;
    options.cwd = dir.path();
    options.keys = "1{RET}{ESC}{ESC}2{RET}{ESC}{ESC}y";
    options.timeoutSeconds = 120;
    const harness::RunResult r = harness::run("ploxen", {"pipe.dat"}, options);
    ended = true;
    writer.join();
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.status, 3) << r.err;
    EXPECT_LT(r.status, 128) << "ended by a signal";
    EXPECT_EQ(robust::SanitizerReport(r.err), "");
}

TEST(HostileNames, FilesThatArePipesWithoutAWriterDoNotHang) {
    // Opening a pipe for reading waits for a writer; none ever comes.
    for (const char* pipe : {"p.dat", "p.cfg"}) {
        SCOPED_TRACE(pipe);
        harness::TempDir dir;
        harness::writeFile(dir.file("p.dat"), robust::DataText(robust::Line(3)));
        harness::writeFile(dir.file("p.cfg"), robust::SettingsText());
        std::remove(dir.file(pipe).c_str());
        ASSERT_EQ(mkfifo(dir.file(pipe).c_str(), 0644), 0);
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = "{ESC}y";
        options.timeoutSeconds = 20;
        const harness::RunResult r = harness::run("ploxen", {"p.dat"}, options);
        EXPECT_FALSE(r.timedOut) << "the run hangs on the pipe";
        EXPECT_EQ(robust::SanitizerReport(r.err), "");
    }
}

TEST(HostileNames, LauncherFilesThatArePipesDoNotHang) {
    for (const char* pipe : {"MENTAK.CFG", "MT_CMT.TXT"}) {
        SCOPED_TRACE(pipe);
        harness::TempDir dir;
        const std::string program = dir.file("mentak");
        std::filesystem::copy_file(harness::builtProgram("mentak"), program);
        chmod(program.c_str(), 0755);
        harness::writeFile(dir.file("MENTAK.CFG"), "EDITOR=true\r\n");
        std::remove(dir.file(pipe).c_str());
        ASSERT_EQ(mkfifo(dir.file(pipe).c_str(), 0644), 0);
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = "{ESC}";
        options.timeoutSeconds = 20;
        const harness::RunResult r = harness::runAt(program, "MENTAK", {}, options);
        EXPECT_FALSE(r.timedOut) << "the run hangs on the pipe";
        EXPECT_EQ(robust::SanitizerReport(r.err), "");
    }
}

}  // namespace

// Shared by the data file and settings file tests: fixtures copied into a
// fresh folder, CP932 text from UTF-8, and running an operation that ends the
// program in a child process, with its error screen and standard error.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "Harness.h"
#include "TestProgram.h"
#include "data/FileSet.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace filetest {

inline std::string Cp932(const std::string& utf8) { return platform::utf8ToCp932(utf8); }

// UTF-8 lines joined with CR LF, each line ended, as CP932.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Cp932(text);
}

inline std::string CopyFixture(const harness::TempDir& dir, const std::string& fixture,
                               const std::string& as) {
    const std::string path = dir.file(as);
    harness::writeFile(path, harness::readFile(harness::fixturePath("data/" + fixture)));
    return path;
}

using TestProgram = ploxen::TestProgram;

struct ChildEnd {
    int status = -1;           // exit status, or 128 + signal
    std::string err;           // standard error as written
    harness::Snapshot screen;  // the screen at the key wait of the error
};

// Runs body in a child whose key script snaps the screen at the first key
// wait and then presses one key; before the body, prepare runs in the child
// (limits, for instance).
inline ChildEnd RunInChild(const harness::TempDir& dir, const std::function<void()>& body,
                           const std::function<void()>& prepare = {}) {
    const std::string errPath = dir.file("child.stderr");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        platform::setSnapshotFolder(dir.path());
        platform::setKeyScript("{SNAP:wait}x");
        if (prepare) prepare();
        body();
        _exit(0);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    ChildEnd end;
    end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    end.err = harness::readFile(errPath);
    end.screen = harness::readSnapshot(dir.path(), "wait");
    return end;
}

}  // namespace filetest

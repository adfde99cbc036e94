#include "platform/displays/private/HeadlessDisplay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The script faults are the user's to fix before anything runs: the message
// names the variable and the place, and the status (2) tells them apart from
// the program's own endings.
[[noreturn]] void scriptFault(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    std::exit(2);
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(std::string prefix) : prefix_(std::move(prefix)) {}

bool HeadlessDisplay::open(std::string& error) {
    (void)error;
    if (prefix_.empty()) return true;
    const std::string keysVar = prefix_ + "_KEYS";
    const char* keys = std::getenv(keysVar.c_str());
    const char* snap = std::getenv((prefix_ + "_SNAP").c_str());
    snapFolder_ = snap ? snap : "";
    std::string text = keys ? keys : "";
    std::string where = keysVar;
    if (!text.empty() && text[0] == '@') {
        const std::string path = text.substr(1);
        // Read with stdio: the C++ streams would bring their start-up (the
        // standard streams and locales) into every run for this one file.
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) scriptFault(keysVar, "cannot read " + path + ": " + std::strerror(errno));
        text.clear();
        char block[4096];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
            text.append(block, got);
        const bool failed = std::ferror(in) != 0;
        const int error = errno;
        std::fclose(in);
        if (failed) scriptFault(keysVar, "cannot read " + path + ": " + std::strerror(error));
        where = keysVar + " (" + path + ")";
    }
    script_ = parseKeyScript(text);
    if (!script_.ok) scriptFault(where, script_.error);
    next_ = 0;
    return true;
}

void HeadlessDisplay::setScript(const std::string& script) {
    KeyScript parsed = parseKeyScript(script);
    if (!parsed.ok) scriptFault(prefix_.empty() ? "key script" : prefix_ + "_KEYS", parsed.error);
    script_ = std::move(parsed);
    next_ = 0;
}

void HeadlessDisplay::snapshot(const Machine& m, const std::string& name) {
    if (snapFolder_.empty()) return;
    if (!writeSnapshotOf(m, snapFolder_, name)) {
        std::fprintf(stderr, "cannot write the snapshot %s in %s\n", name.c_str(),
                     snapFolder_.c_str());
    }
}

KeyEvent HeadlessDisplay::waitKey(const Machine& m) {
    for (;;) {
        if (next_ >= script_.items.size()) {
            snapshot(m, "end");
            std::fputs("key script exhausted\n", stderr);
            std::exit(3);
        }
        // Taken before it is acted on: a close handler may itself wait for keys.
        const ScriptItem item = script_.items[next_++];
        switch (item.kind) {
            case ScriptItem::Kind::Key:
                return item.key;
            case ScriptItem::Kind::Snapshot:
                snapshot(m, item.name);
                break;
            case ScriptItem::Kind::Close:
                handleCloseRequest();
                break;
        }
    }
}

bool HeadlessDisplay::pollKey(const Machine& m, KeyEvent& out, int timeoutMs) {
    (void)timeoutMs;
    out = waitKey(m);
    return true;
}

}  // namespace platform

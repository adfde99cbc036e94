// The display without an output device: keys from a script, screens to files.
#pragma once
#include <cstddef>
#include <string>

#include "platform/displays/private/KeyScript.h"
#include "platform/machine/Display.h"

namespace platform {

class HeadlessDisplay : public Display {
  public:
    // prefix "PLOXEN" / "MENTAK": open() reads <prefix>_KEYS and <prefix>_SNAP.
    // An empty prefix reads nothing (the machine before openDisplay).
    explicit HeadlessDisplay(std::string prefix);

    // A faulty or unreadable script ends the program with status 2 after a
    // message naming the variable and the place of the fault.
    bool open(std::string& error) override;
    void close() override {}
    void present(const Machine&) override {}
    // Writes the snapshots the script asks for, hands {CLOSE} to the close
    // handler, and returns the next key. A used-up script writes the snapshot
    // "end" and ends the program with status 3.
    KeyEvent waitKey(const Machine& m) override;
    bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) override;
    // Keys are typed only when asked for, so none ever wait to be flushed.
    void flushKeys() override {}
    void beep() override { ++beeps_; }

    // Replaces what is left of the script; a faulty one ends the program as open() does.
    void setScript(const std::string& script);
    void setSnapshotFolder(const std::string& folder) { snapFolder_ = folder; }
    int beepCount() const { return beeps_; }
    std::size_t itemsLeft() const { return script_.items.size() - next_; }

  private:
    void snapshot(const Machine& m, const std::string& name);

    std::string prefix_;
    KeyScript script_;
    std::size_t next_ = 0;
    std::string snapFolder_;
    int beeps_ = 0;
};

}  // namespace platform

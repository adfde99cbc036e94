// The display of the web page: the composed screen on the page's canvas, keys
// from the page (and first from the key script in its address), the beeper
// through WebAudio. Key waits suspend the program (Asyncify) and hand the
// browser back, so a waiting program costs nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/displays/private/KeyScript.h"
#include "platform/machine/Display.h"

namespace platform {

class WebDisplay : public Display {
  public:
    // Takes the page's key script; a faulty one ends the program with status
    // 2 after a message naming the place of the fault, as headless does.
    bool open(std::string& error) override;
    void close() override {}
    void present(const Machine& m) override;
    // Keys of the script first, one at a time as they are asked for; then the
    // page's keys. Hands the lab folder to the page's storage before it waits.
    KeyEvent waitKey(const Machine& m) override;
    bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) override;
    // The page's typed keys; the script's keys are typed only when asked for.
    void flushKeys() override;
    void beep() override;
    void setTitle(const std::string& utf8) override;
    // The page offers the file for download and an upload that replaces it.
    bool offerFile(const std::string& path) override;

  private:
    // The next key of the script, if any is left (snapshots are skipped: the
    // page has no snapshot folder).
    bool scriptKey(KeyEvent& out);
    // Waits at most timeoutMs (-1: no limit) for a key of the page,
    // repainting the blinking rows on the way.
    bool pageKey(const Machine& m, KeyEvent& out, int timeoutMs);
    void paint(const Machine& m, bool blinkOnly);

    KeyScript script_;
    std::size_t next_ = 0;
    std::vector<uint32_t> frame_ = std::vector<uint32_t>(640 * 400);
    std::vector<uint8_t> rgba_ = std::vector<uint8_t>(640 * 400 * 4);
    bool shownPhase_ = true;
    double lastKeyMs_ = 0;  // when the page's last key came (or the display opened)
};

}  // namespace platform

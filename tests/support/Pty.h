// A pseudo-terminal for tests, its output side read all the time by a thread
// (so a writer never blocks on a full buffer), with two ways to know that the
// output read is complete:
//   take()            everything written on the terminal so far. For writers in
//                     this process (a display on slave()): after they return,
//                     a marker is written behind their output and the read
//                     goes up to it, so a frame is never cut short.
//   takeUntil(text)   the output up to and including `text`, for a program in
//                     another process: wait for a redraw known to come.
// spawn() runs a program with the terminal as its controlling terminal;
// waitExit() gives its exit status. type() is what a person types. A terminal
// that answers (a virtual screen fed as the output arrives) is an Answer:
// it sees every chunk and returns the bytes the terminal sends back; without
// one, the display's width probe is answered as a narrow terminal would.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Exec.h"
#include "Wait.h"

namespace testpty {

class Pty {
  public:
    using Answer = std::function<std::string(std::string_view output)>;

    Pty(int columns, int rows, Answer answer = {}) : answer_(std::move(answer)) {
        winsize size = sizeOf(columns, rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        reader_ = std::thread([this] { readLoop(); });
    }
    ~Pty() {
        if (child_ > 0 && !status_) {
            kill(-child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        ::close(slave_);
        ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int slave() const { return slave_; }

    // The new size; the program learns of it from SIGWINCH (sent to a spawned
    // program by the kernel, to this process by the caller).
    void resize(int columns, int rows) {
        winsize size = sizeOf(columns, rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // Bytes typed at the keyboard.
    bool type(const std::string& bytes) { return writeAll(master_, bytes); }
    // Bytes written on the terminal, as a child program would.
    bool writeAsChild(const std::string& bytes) { return writeAll(slave_, bytes); }

    // All output since the last take: see the top of this file. Empty, with
    // `complete` false, when the marker did not come back by the deadline.
    std::string take(bool* complete = nullptr,
                     std::chrono::milliseconds deadline = testwait::kDeadline) {
        const std::string marker = "\x1b_test-mark-" + std::to_string(++marks_) + "\x1b\\";
        bool found = writeAsChild(marker);
        std::string out;
        if (found) {
            found = takeUntil(marker, out, deadline);
            if (found) out.resize(out.size() - marker.size());
        }
        if (complete != nullptr) *complete = found;
        return out;
    }
    // Waits until the output since the last take holds `text`; takes it up to
    // and including the text into `out`. False at the deadline (`out` empty).
    bool takeUntil(const std::string& text, std::string& out,
                   std::chrono::milliseconds deadline = testwait::kDeadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t at = std::string::npos;
        const bool found = arrived_.wait_for(lock, deadline, [&] {
            at = received_.find(text);
            return at != std::string::npos;
        });
        out.clear();
        if (!found) return false;
        out = received_.substr(0, at + text.size());
        received_.erase(0, at + text.size());
        return true;
    }
    // What has arrived and not been taken, without waiting.
    std::string pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

    // Runs `path` on the terminal in a session of its own; `env` adds to the
    // environment (an empty value unsets). Returns the process id.
    pid_t spawn(const std::string& path, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}) {
        child_ = fork();
        if (child_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
            testexec::execWith(path, args, env);
        }
        return child_;
    }
    // The spawned program's exit status (128 + signal after a signal) once it
    // has ended, nothing when it still runs at the deadline.
    std::optional<int> waitExit(std::chrono::milliseconds deadline = testwait::kDeadline) {
        testwait::until(
            [&] {
                int raw = 0;
                if (status_ || child_ <= 0 || waitpid(child_, &raw, WNOHANG) != child_)
                    return status_.has_value();
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return true;
            },
            deadline, std::chrono::milliseconds(5));
        return status_;
    }

  private:
    static winsize sizeOf(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        return size;
    }
    static bool writeAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void readLoop() {
        // Resize signals belong to the thread that runs the display.
        sigset_t winch;
        sigemptyset(&winch);
        sigaddset(&winch, SIGWINCH);
        pthread_sigmask(SIG_BLOCK, &winch, nullptr);
        char buffer[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            const std::string_view chunk(buffer, static_cast<size_t>(n));
            std::string reply;
            if (answer_)
                reply = answer_(chunk);
            else if (chunk.find("\x1b[6n") != std::string_view::npos)
                reply = "\x1b[1;2R";  // the ambiguous probe, answered narrow
            if (!reply.empty()) writeAll(master_, reply);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, static_cast<size_t>(n));
            }
            arrived_.notify_all();
        }
    }

    Answer answer_;
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
    int marks_ = 0;
    pid_t child_ = -1;
    std::optional<int> status_;
};

}  // namespace testpty

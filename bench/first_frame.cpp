// Time from starting a program to the first frame its window shows, seen from
// the X server as a user would see it:
//
//   first_frame [--as UID] RUNS PROGRAM [ARGUMENT...]
//
// Each run starts PROGRAM, looks every 2 ms for a mapped window whose
// _NET_WM_PID is the program's, and stops the clock when the top 64 pixel rows
// of that window hold anything but black (every screen of the programs has
// text there). The program is then ended with SIGTERM. One line a run and the
// median, in milliseconds. With --as, root starts the program as that user
// (and group), as the user would: Xlib caches the compiled Compose table for
// an ordinary user only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A window can go away between finding it and reading it.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

long windowPid(Display* d, Window w) {
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// Whether a mapped window of the process shows anything but black at its top.
bool showsFrame(Display* d, pid_t pid) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (windowPid(d, children[i]) != pid) continue;
        XImage* img =
            XGetImage(d, children[i], 0, 0, a.width, std::min(a.height, 64), AllPlanes, ZPixmap);
        if (!img) continue;
        for (int y = 0; y < img->height && !shown; ++y)
            for (int x = 0; x < img->width && !shown; ++x) shown = XGetPixel(img, x, y) != 0;
        XDestroyImage(img);
    }
    if (children) XFree(children);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    long user = -1;
    if (argc > 2 && std::string(argv[1]) == "--as") {
        char* end = nullptr;
        user = std::strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || user < 0 || user > 0x7fffffff) user = -2;
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || std::atoi(argv[1]) < 1 || user == -2) {
        std::fprintf(stderr, "usage: first_frame [--as UID] RUNS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_frame: no X server (DISPLAY)\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::vector<double> times;
    for (int run = 1; run <= std::atoi(argv[1]); ++run) {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
                              setuid(static_cast<uid_t>(user)) != 0)) {
                std::perror("first_frame: --as");
                _exit(127);
            }
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        double ms = -1;
        while (Clock::now() - start < std::chrono::seconds(10)) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            if (showsFrame(d, pid)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (ms < 0) {
            std::fprintf(stderr, "first_frame: run %d showed no frame within 10 s\n", run);
            return 1;
        }
        std::printf("run %d first_frame_ms %.1f\n", run, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    std::printf("median first_frame_ms %.1f\n",
                n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2);
    XCloseDisplay(d);
    return 0;
}

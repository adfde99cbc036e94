#include "platform/displays/private/WindowX11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
// Display.h's, declared here: its Display would meet Xlib's, and its key
// names Xlib's macros.
[[noreturn]] void inputEnded();
}  // namespace platform

namespace platform::x11 {

namespace {

// Xlib is SDL's, loaded with it; the program does not link it, so that the
// terminal and headless runs never map it.
struct XlibApi {
    decltype(&::XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::Xutf8TextListToTextProperty) utf8ToTextProperty = nullptr;
    decltype(&::XSetWMName) setWMName = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XFlush) flush = nullptr;
};

XlibApi xlib;
Display* display = nullptr;
Window window = 0;

// Xlib's own handlers print a dump and call exit(), whose exit handlers then
// close the window through the dead connection, where Xlib may spin for ever.
int onIOError(Display*) { windowLost(); }

// A request that fails is one on a window that is gone: SDL makes none that
// may fail without installing a handler of its own around it. The one
// exception is SDL's wake-up event, sent over a second connection, which can
// reach a window that the program itself has just closed: it harms nothing.
int onError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    windowLost();
}

}  // namespace

void watch(SDL_Window* sdlWindow, void* sdlLibrary, Uint8 (*eventState)(Uint32, int)) {
    const auto getInfo = reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(
        dlsym(sdlLibrary, "SDL_GetWindowWMInfo"));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!getInfo || !getInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    XlibApi api;
    api.setIOErrorHandler =
        reinterpret_cast<decltype(api.setIOErrorHandler)>(dlsym(library, "XSetIOErrorHandler"));
    api.setErrorHandler =
        reinterpret_cast<decltype(api.setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
    api.utf8ToTextProperty = reinterpret_cast<decltype(api.utf8ToTextProperty)>(
        dlsym(library, "Xutf8TextListToTextProperty"));
    api.setWMName = reinterpret_cast<decltype(api.setWMName)>(dlsym(library, "XSetWMName"));
    api.free = reinterpret_cast<decltype(api.free)>(dlsym(library, "XFree"));
    api.flush = reinterpret_cast<decltype(api.flush)>(dlsym(library, "XFlush"));
    if (!api.setIOErrorHandler || !api.setErrorHandler || !api.utf8ToTextProperty ||
        !api.setWMName || !api.free || !api.flush)
        return;
    xlib = api;
    display = info.info.x11.display;
    window = info.info.x11.window;
    xlib.setIOErrorHandler(onIOError);
    xlib.setErrorHandler(onError);
    // The window's DestroyNotify reaches SDL (it selects StructureNotify) but
    // is only passed on as a window-manager event.
    eventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void setTitle(const std::string& utf8) {
    if (!display) return;
    char* text = const_cast<char*>(utf8.c_str());
    XTextProperty property{};
    // XStdICCTextStyle: STRING when Latin-1 holds the title, else COMPOUND_TEXT.
    if (xlib.utf8ToTextProperty(display, &text, 1, XStdICCTextStyle, &property) < 0) return;
    xlib.setWMName(display, window, &property);
    xlib.free(property.value);
    xlib.flush(display);
}

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The folder, made 0700 when it is missing; true when it is a folder (not a
// link) of the effective user's that they may write and no one else may.
bool ownFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

ComposeCacheInputs composeCacheInputs() {
    ComposeCacheInputs in;
    in.home = std::getenv("HOME");
    in.xdgCacheHome = std::getenv("XDG_CACHE_HOME");
    in.composeCache = std::getenv("XCOMPOSECACHE");
    in.ordinaryUser = geteuid() != 0 && getuid() == geteuid() && getgid() == getegid();
    return in;
}

std::string composeCacheFolder(const ComposeCacheInputs& in) {
    if (!in.ordinaryUser || in.composeCache || !in.home || in.home[0] != '/') return "";
    const std::string home = in.home;
    // Xlib looks in these itself.
    if (exists(home + "/.compose-cache") || exists(in.systemFolder)) return "";
    // A relative XDG_CACHE_HOME is to be ignored.
    const std::string base = in.xdgCacheHome && in.xdgCacheHome[0] == '/'
                                 ? std::string(in.xdgCacheHome)
                                 : home + "/.cache";
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return "";
    const std::string mine = base + "/ploxen";
    const std::string folder = mine + "/compose";
    if (!ownFolder(mine) || !ownFolder(folder)) return "";
    return folder;
}

SessionBusInputs sessionBusInputs() {
    SessionBusInputs in;
    in.address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    in.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    in.path = std::getenv("PATH");
    return in;
}

bool noSessionBus(const SessionBusInputs& in) {
    if (in.address && *in.address) return false;
    if (in.runtimeDir && *in.runtimeDir && exists(std::string(in.runtimeDir) + "/bus"))
        return false;
    // libdbus runs its own dbus-launch, else the first one on the PATH.
    if (access(in.launcher, X_OK) == 0) return false;
    const std::string path = in.path ? in.path : "";
    for (size_t from = 0; from <= path.size();) {
        size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        const std::string folder = to > from ? path.substr(from, to - from) : ".";
        if (access((folder + "/dbus-launch").c_str(), X_OK) == 0) return false;
        from = to + 1;
    }
    return true;
}

void checkDestroyed(const SDL_Event& ev) {
    if (ev.type != SDL_SYSWMEVENT || !display) return;
    const SDL_SysWMmsg* msg = ev.syswm.msg;
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == window)
        windowLost();
}

void windowLost() {
    static const char kMessage[] = "window lost\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    inputEnded();
}

}  // namespace platform::x11

// A tiny X client for the window smoke tests, on the display named by DISPLAY:
//   xgrab grab WINDOW OUT.ppm   writes what the window shows as a binary PPM (P6)
//   xgrab close WINDOW          asks the window to close, as a window manager's
//                               close button does (WM_DELETE_WINDOW)
// WINDOW is a window id in decimal or 0x hex, as xdotool prints it.
// Exit status 0 on success, 1 on failure (with a line on standard error).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A window that went away meanwhile is a failure of this run, not a crash.
bool xFailed = false;
int onXError(Display*, XErrorEvent*) {
    xFailed = true;
    return 0;
}

int fail(const char* what) {
    std::fprintf(stderr, "xgrab: %s\n", what);
    return 1;
}

// The shift that brings the lowest set bit of a channel mask to bit 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

unsigned channel(unsigned long pixel, unsigned long mask) {
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long max = mask >> shiftOf(mask);
    return max == 0 ? 0 : static_cast<unsigned>(value * 255 / max);
}

int grab(Display* display, Window window, const char* path) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return fail("no such window");
    if (attributes.map_state != IsViewable) return fail("the window is not viewable");
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return fail("XGetImage failed");
    const int width = attributes.width, height = attributes.height;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>(channel(pixel, image->red_mask));
            out[1] = static_cast<unsigned char>(channel(pixel, image->green_mask));
            out[2] = static_cast<unsigned char>(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return fail("cannot write the picture");
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (std::fclose(f) != 0 || !written) return fail("cannot write the picture");
    return 0;
}

// Only to a window that is there and mapped, as a window manager would; an
// error on the way is a failure.
int askToClose(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return fail("no such window");
    if (attributes.map_state != IsViewable) return fail("the window is not viewable");
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event)) return fail("XSendEvent failed");
    XSync(display, False);
    return xFailed ? fail("the window went away") : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool isGrab = argc == 4 && std::strcmp(argv[1], "grab") == 0;
    const bool isClose = argc == 3 && std::strcmp(argv[1], "close") == 0;
    if (!isGrab && !isClose) return fail("usage: xgrab grab WINDOW OUT.ppm | xgrab close WINDOW");
    char* end = nullptr;
    const Window window = std::strtoul(argv[2], &end, 0);
    if (end == argv[2] || *end != '\0') return fail("not a window id");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("cannot open the display");
    XSetErrorHandler(onXError);
    const int status = isGrab ? grab(display, window, argv[3]) : askToClose(display, window);
    XCloseDisplay(display);
    return status;
}

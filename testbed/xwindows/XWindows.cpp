// A small X client for the tests that run the desktop application under Xvfb, where no window manager
// runs: "list" prints the title of every viewable top-level window, one a line; "close TITLE" asks the
// window of that title to close, as its title bar's close button would (WM_DELETE_WINDOW).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prefers the _NET_WM_NAME property read as UTF8_STRING, up to 1024 32-bit units (4096 bytes).
// When that read gives no data, it falls back to WM_NAME through XFetchName. If neither is set,
// the title is empty.
std::string Title(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // The UTF-8 data is taken by its item count rather than as a NUL-terminated string.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Walks only the root window's direct children. With no window manager to reparent them, these are
// the applications' top-level windows. A child whose attributes can't be read, or that is unmapped
// or has an unmapped ancestor (not IsViewable), is left out. If the tree query fails, the list is
// empty.
std::vector<std::pair<Window, std::string>> ViewableWindows(Display* display) {
    std::vector<std::pair<Window, std::string>> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            windows.emplace_back(children[i], Title(display, children[i]));
    }
    if (children)
        XFree(children);
    return windows;
}

// Sends the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the close request a window
// manager sends for a title-bar click. True only means XSendEvent accepted the event, not that the
// window closed. XFlush pushes it to the server before the display is closed.
bool Close(Display* display, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

} // namespace

int main(int argc, char** argv) {
    const bool list = argc == 2 && std::strcmp(argv[1], "list") == 0;
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    // Exit code 2 marks a usage error, and 1 marks a display that can't be opened.
    if (!list && !close) {
        std::fprintf(stderr, "usage: tolvaneXWindows list | close TITLE\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tolvaneXWindows: cannot open the display\n");
        return 1;
    }
    // A list succeeds even with no windows. A close starts as failure and succeeds once any window
    // of exactly that title takes the message. Every window of that title is asked to close, not
    // only the first one.
    int result = list ? 0 : 1;
    for (const auto& [window, title] : ViewableWindows(display)) {
        if (list)
            std::printf("%s\n", title.c_str());
        else if (title == argv[2] && Close(display, window))
            result = 0;
    }
    XCloseDisplay(display);
    return result;
}

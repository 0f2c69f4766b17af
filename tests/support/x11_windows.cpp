// Top-level windows of an X display for the desktop tests (see the header).
#include "tests/support/x11_windows.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/temp_folder.h"

// Last: X's headers define short macro names (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// libX11, loaded for the calls of one helper.
struct X11 {
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    template <class F> F Get(const char* name) const { return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr; }
    ~X11() {
        if (lib) dlclose(lib);
    }
};

} // namespace

unsigned long X11WindowNamed(const std::string& display, const std::string& name, unsigned long except) {
    X11 x;
    auto open = x.Get<::Display* (*)(const char*)>("XOpenDisplay");
    auto tree = x.Get<Status (*)(::Display*, Window, Window*, Window*, Window**, unsigned*)>("XQueryTree");
    auto fetch = x.Get<Status (*)(::Display*, Window, XTextProperty*)>("XGetWMName"); // UTF-8 names too
    auto release = x.Get<int (*)(void*)>("XFree");
    auto close = x.Get<int (*)(::Display*)>("XCloseDisplay");
    if (!open || !tree || !fetch || !release || !close) return 0;
    ::Display* d = open(display.c_str());
    if (!d) return 0;
    unsigned long found = 0;
    for (int tries = 0; tries < 6000 && !found; ++tries) {
        Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (tree(d, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XTextProperty text{};
                const Status got = fetch(d, children[i], &text);
                if (got && text.value) {
                    if (children[i] != except && name == std::string(reinterpret_cast<char*>(text.value), text.nitems))
                        found = children[i];
                    release(text.value);
                }
            }
            if (children) release(children);
        }
        if (!found) usleep(10000);
    }
    close(d);
    return found;
}

bool ForkedCopyRuns() {
    const std::string self = FileText("/proc/self/comm");
    const std::string parent = std::to_string(getpid());
    for (int tries = 0; tries < 6000; ++tries) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = FileText(entry.path().string() + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            // "pid (comm) state ppid ..."
            std::istringstream rest(stat.substr(close + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            if (ppid == parent && FileText(entry.path().string() + "/comm") == self) return true;
        }
        usleep(10000);
    }
    return false;
}

bool X11DeleteWindowSend(const std::string& display, unsigned long window) {
    X11 x;
    auto open = x.Get<::Display* (*)(const char*)>("XOpenDisplay");
    auto atom = x.Get<Atom (*)(::Display*, const char*, Bool)>("XInternAtom");
    auto send = x.Get<Status (*)(::Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto flush = x.Get<int (*)(::Display*)>("XFlush");
    auto close = x.Get<int (*)(::Display*)>("XCloseDisplay");
    if (!open || !atom || !send || !flush || !close) return false;
    ::Display* d = open(display.c_str());
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)atom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    const bool ok = send(d, window, False, NoEventMask, &e) != 0;
    flush(d);
    close(d);
    return ok;
}


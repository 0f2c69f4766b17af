// Top-level windows of an X display for the desktop tests (see the header).
#include "tests/support/x11_windows.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

namespace {
// One entry as the kernel's getdents64 lists a folder.
struct Dirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// A small file read whole into buf (at most size - 1 bytes, then a 0); its length, -1 when it
// cannot be read.
int ReadSmall(const char* path, char* buf, int size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int n = 0;
    for (ssize_t got; n < size - 1 && (got = read(fd, buf + n, size - 1 - n)) > 0;)
        n += (int)got;
    close(fd);
    buf[n] = 0;
    return n;
}
} // namespace

//! The search makes no allocation: the copy is made by fork() on another thread while this one
//! searches, and in the sanitizer build an allocation under way at the fork leaves the
//! allocator's lock held in the copy, which then never shows its box.
bool ForkedCopyRuns() {
    char self[64], path[64], statLine[512], comm[64];
    if (ReadSmall("/proc/self/comm", self, sizeof self) < 0) return false;
    const long parent = (long)getpid();
    alignas(8) char entries[4096];
    for (int tries = 0; tries < 6000; ++tries) {
        const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return false;
        for (long got; (got = syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < got;) {
                const auto* e = reinterpret_cast<const Dirent64*>(entries + at);
                at += e->reclen;
                if (e->name[0] < '1' || e->name[0] > '9') continue;
                std::snprintf(path, sizeof path, "/proc/%s/stat", e->name);
                if (ReadSmall(path, statLine, sizeof statLine) <= 0) continue;
                // "pid (comm) state ppid ..."
                const char* paren = std::strrchr(statLine, ')');
                char state = 0;
                long ppid = 0;
                if (!paren || std::sscanf(paren + 1, " %c %ld", &state, &ppid) != 2 || ppid != parent) continue;
                std::snprintf(path, sizeof path, "/proc/%s/comm", e->name);
                if (ReadSmall(path, comm, sizeof comm) >= 0 && std::strcmp(comm, self) == 0) {
                    close(dir);
                    return true;
                }
            }
        }
        close(dir);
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


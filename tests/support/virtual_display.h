// An X server of a test's own (Xvfb) for the desktop tests. Xvfb picks the first free display
// itself and says which once it listens, so tests running at the same time (or stale sockets of
// servers that were killed) never share a display. The server is ended with SIGTERM when the
// object goes, so that it removes its lock and socket; no server outlives its test binary.
#pragma once
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

// The full path of a program in the usual folders of the system; "" when it is not installed.
std::string ToolPath(const std::string& name);

class VirtualDisplay {
  public:
    // Starts Xvfb with one screen of the given geometry ("WxHxDepth") and waits until it listens
    // (at most a minute).
    explicit VirtualDisplay(const std::string& screen = "640x480x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The server listens; Name() is then its display (":N").
    bool Ready() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }
    // What the server wrote (for a failure's message).
    std::string Log() const;

  private:
    TempFolder logs_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

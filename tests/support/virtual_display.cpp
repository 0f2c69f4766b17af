// X servers of the desktop tests (see virtual_display.h).
#include "tests/support/virtual_display.h"

#include <csignal>
#include <sstream>
#include <vector>

#include <unistd.h>

std::string ToolPath(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

namespace {

// The display number Xvfb wrote on its own line once it listens; "" until then.
std::string DisplayNumberIn(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line.size() < 8 && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
    return "";
}

} // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    const std::string xvfb = ToolPath("Xvfb");
    if (xvfb.empty()) return;
    // -displayfd 1: Xvfb takes the first free display and writes its number to its standard
    // output (the log) when it is ready for clients.
    server_ = std::make_unique<ChildProcess>(
        xvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
        logs_.Path(), std::map<std::string, std::string>{}, logs_ / "xvfb.log");
    if (!server_->Started()) return;
    // Up to a minute: on a machine busy with other work the server takes many seconds to listen,
    // and a server given up on before it handles its signals leaves its socket behind.
    for (int i = 0; i < 1200; ++i) {
        const std::string number = DisplayNumberIn(FileText(logs_ / "xvfb.log"));
        if (!number.empty()) {
            name_ = ":" + number;
            return;
        }
        usleep(50000);
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (!server_) return;
    server_->Signal(SIGTERM);
    server_->Wait(60000);
}

std::string VirtualDisplay::Log() const {
    return FileText(logs_ / "xvfb.log");
}

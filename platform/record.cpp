// The headless platform's call record.
#include "platform/record.h"

#include <mutex>

namespace plat {

namespace {
// A process-wide list of lines sits behind one mutex: Record appends to it, and readers get copies
// made under the lock, so their result is unaffected by other threads recording or clearing.
std::mutex g_mutex;
std::vector<std::string> g_lines;
const size_t kMaxLines = 100000;
} // namespace

void Record(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_mutex);
    // Once full, new lines are dropped silently until RecordClear.
    if (g_lines.size() < kMaxLines) g_lines.push_back(line);
}

std::vector<std::string> Recorded() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_lines;
}

std::vector<std::string> RecordedWith(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(g_mutex);
    std::vector<std::string> out;
    for (const std::string& line : g_lines)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

void RecordClear() {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_lines.clear();
}

} // namespace plat

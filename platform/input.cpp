// The process-wide input instance (see input.h).
#include "platform/input.h"

#include "platform/desktop_input.h"
#include "platform/scripted_input.h"
#include "platform/system.h"
#include "platform/video.h"

#include <cstdlib>
#include <string>

namespace plat {

static Input* g_override;

// The headless input (fed by the desktop's keyboard and controllers on a desktop window); the
// timeline named by ZELVARO2_INPUT feeds it. A timeline that cannot be
// read is reported with its line number and makes Open refuse to start.
// The built-in input, which the desktop's keys feed.
static ScriptedInput* g_builtIn;

void DesktopKeySet(int scan, bool down) {
    if (g_builtIn) g_builtIn->SetKey(scan, down);
}

static ScriptedInput* DefaultInput() {
    ScriptedInput* input =
        VideoModeCurrent() == VideoMode::Window ? DesktopInputCreate() : new ScriptedInput();
    g_builtIn = input;
    const char* path = std::getenv("ZELVARO2_INPUT");
    if (path && *path) {
        std::string error;
        if (!input->LoadTimelineFile(path, &error)) {
            std::string line = std::string("Input script ") + path + ": " + error + "\n";
            DebugOutput(line.c_str());
            input->SetBadScript(true);
        }
    }
    return input;
}

Input& InputGet() {
    if (g_override) return *g_override;
    static ScriptedInput* defaultInput = DefaultInput();
    return *defaultInput;
}

void InputSet(Input* input) {
    g_override = input;
}

} // namespace plat

// The recorded steps of the program's start-up and shutdown.
#include "port/shell/port_steps.h"

#include "engine/log.h"

PortLoopCounts PortLoopCount = {0, 0, 0};

namespace {
std::vector<std::string> g_steps;
}

void PortStep(const char* name) {
    g_steps.push_back(name);
    EngineLogWrite(LOG_TRACE, "Port", "step %s", name);
}

const std::vector<std::string>& PortSteps() {
    return g_steps;
}

void PortStepsClear() {
    g_steps.clear();
    PortLoopCount = PortLoopCounts{0, 0, 0};
}

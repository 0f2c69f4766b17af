// The store's metrics agent.
//! Placeholder: see the header.
#include "port/metrics_agent.h"

#include <new>

#include "platform/record.h"

namespace {
MetricsAgent* g_agent = nullptr;
}

MetricsAgent* MetricsAgent::GetInstance() {
    if (!g_agent) g_agent = new (std::nothrow) MetricsAgent();
    return g_agent;
}

void MetricsAgent::CleanInstance() {
    delete g_agent;
    g_agent = nullptr;
    plat::Record("metrics.clean");
}

bool MetricsAgent::Initialize(const char* version, int number, const std::string& applicationKey) {
    initialized_ = !applicationKey.empty();
    plat::Record(std::string("metrics.init ") + (version ? version : "") + " " + std::to_string(number));
    return initialized_;
}

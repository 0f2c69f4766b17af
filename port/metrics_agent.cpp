// The store's metrics agent over the platform's metrics library.
#include "port/metrics_agent.h"

#include <new>

#include "platform/record.h"
#include "platform/store.h"

// Wraps the platform's metrics library in one lazily made agent whose initialized_ flag gates both
// event logging and the library shutdown. Initialize has to succeed before LogEvent passes
// anything on.
uint8_t MetricsOn = 0;

namespace {
MetricsAgent* g_agent = nullptr;
}

MetricsAgent* MetricsAgent::GetInstance() {
    // With nothrow, a failed allocation gives null, and the next call tries again.
    if (!g_agent) g_agent = new (std::nothrow) MetricsAgent();
    return g_agent;
}

void MetricsAgent::CleanInstance() {
    if (g_agent && g_agent->initialized_) {
        if (plat::Metrics* metrics = plat::MetricsGet()) metrics->Shutdown();
    }
    delete g_agent;
    g_agent = nullptr;
    plat::Record("metrics.clean");
}

bool MetricsAgent::Initialize(const char* version, int number, const std::string& applicationKey) {
    plat::Metrics* metrics = plat::MetricsGet();
    // Without a library the flag becomes false, also after an earlier success.
    initialized_ = metrics && metrics->Initialize(version ? version : "", number, applicationKey);
    return initialized_;
}

void MetricsAgent::LogEvent(const char* name, const char* key, const char* value) {
    if (!initialized_) return;
    if (plat::Metrics* metrics = plat::MetricsGet())
        metrics->LogEvent(name ? name : "", key ? key : "", value ? value : "");
}

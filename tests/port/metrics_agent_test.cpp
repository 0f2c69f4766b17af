// The metrics agent: events only after a successful start, never the key.
#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/system.h"
#include "port/metrics_agent.h"

// Both tests work on the one agent behind GetInstance, so each ends with CleanInstance to keep its
// state from the next.
TEST(MetricsAgentTest, EventsAfterStartAndTheKeyStaysOutOfTheLogs) {
    // Records left by an earlier test would upset the event count and the at(0) lookup below.
    plat::RecordClear();
    plat::DebugCaptureStart();
    const std::string key = "fedcba9876543210fedcba9876543210";
    MetricsAgent* agent = MetricsAgent::GetInstance();
    agent->LogEvent("Started stage", "Stage No", "1"); // before the start: dropped
    EXPECT_TRUE(agent->Initialize("1.0", 10, key));
    agent->LogEvent("Started stage", "Stage No", "26");
    agent->LogEvent(nullptr, nullptr, nullptr);
    MetricsAgent::CleanInstance();
    EXPECT_FALSE(MetricsAgent::GetInstance()->Initialized());
    MetricsAgent::CleanInstance();
    // Captured debug output and recorded lines are joined, so one search covers both for the key.
    std::string all = plat::DebugCaptureTake();
    for (const auto& line : plat::Recorded())
        all += line + "\n";
    EXPECT_EQ(all.find(key), std::string::npos);
    auto events = plat::RecordedWith("metrics.event");
    // Three LogEvent calls leave two records: the early one is dropped, the all-null one still
    // counts.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "metrics.event Started stage|Stage No|26");
    EXPECT_EQ(plat::RecordedWith("metrics.init").at(0), "metrics.init 1.0 10");
}

TEST(MetricsAgentTest, AnEmptyKeyLeavesTheAgentStopped) {
    MetricsAgent* agent = MetricsAgent::GetInstance();
    EXPECT_FALSE(agent->Initialize("1.0", 10, ""));
    MetricsAgent::CleanInstance();
}

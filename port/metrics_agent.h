// The store's metrics agent: started at start-up when the Analytics setting is on, given the
// game's usage events ("Started stage" with "Stage No", "Player died" with "Player location")
// and dropped at shutdown. The agent hands everything to the platform's metrics library; the
// application key goes only there and is never logged.
#pragma once
#include <cstdint>
#include <string>

// 1 while the metrics service is on (set by the start-up from the Analytics setting); the game
// logs its usage events only then.
extern uint8_t MetricsOn;

class MetricsAgent {
  public:
    // The agent, made on first use.
    static MetricsAgent* GetInstance();
    // Shuts the library down and drops the instance (the next GetInstance makes a new one).
    static void CleanInstance();

    // Starts the agent with the program's version text, a number the library interprets and the
    // application key. Recorded without the key ("metrics.init <version> <number>").
    bool Initialize(const char* version, int number, const std::string& applicationKey);
    bool Initialized() const { return initialized_; }
    // One usage event; dropped before Initialize succeeded. Null texts count as empty.
    void LogEvent(const char* name, const char* key, const char* value);

  private:
    bool initialized_ = false;
};

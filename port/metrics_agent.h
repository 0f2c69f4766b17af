// The store's metrics agent.
//! Placeholder: the agent is started and dropped as recorded calls; no event is sent.
#pragma once
#include <string>

class MetricsAgent {
  public:
    static MetricsAgent* GetInstance();
    // Drops the instance (the next GetInstance makes a new one).
    static void CleanInstance();
    // Starts the agent with the program's version text, a number and the application key.
    // Recorded without the key ("metrics.init <version> <number>"): the key is never logged.
    bool Initialize(const char* version, int number, const std::string& applicationKey);
    bool Initialized() const { return initialized_; }

  private:
    bool initialized_ = false;
};

// Watches the game's memory: counts allocations through a test table and releases of the
// deferred free list, and can make allocations fail.
#pragma once
#include <set>

class MemoryProbe {
  public:
    MemoryProbe();
    ~MemoryProbe();
    int allocations() const;
    int releases() const;
    bool released(const void* callerBlock) const; // was this game block returned to the system?
    void failAfter(int okCount);                  // the next okCount allocations succeed, the rest fail
    void flushAll();                              // releases everything queued (end of test)

  private:
    MemoryProbe(const MemoryProbe&) = delete;
    MemoryProbe& operator=(const MemoryProbe&) = delete;
};

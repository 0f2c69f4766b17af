/*
 * Counts allocations and releases while a probe lives, and can make allocations fail on demand.
 * The constructor swaps in a copy of the memory table with its own alloc and hooks the deferred
 * release; the destructor restores both. The counters are shared by the file, so probes must not
 * overlap.
 */
#include "tests/support/memory_probe.h"

#include "engine/deferred_free.h"
#include "src/memmgr.h"

namespace {
int g_allocs = 0;
int g_releases = 0;
int g_failAfter = -1;
std::set<const void*> g_released;
MemManager g_table;
const MemManager* g_saved = nullptr;

void* ProbeAlloc(u32 size, const char* file, s32 line) {
    // After failAfter(2) two calls succeed and all later ones return null; a negative value never
    // fails.
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    ++g_allocs;
    void* p = MemTableAlloc(size, file, line);
    // The allocator may hand out a released address again, which is then live once more.
    g_released.erase(p);
    return p;
}
void OnRelease(void* block) {
    ++g_releases;
    g_released.insert(block);
}
} // namespace

MemoryProbe::MemoryProbe() {
    // Flushes frees still pending from before, so that they are not counted here.
    DeferredFreeTick(1);
    g_allocs = g_releases = 0;
    g_failAfter = -1;
    g_released.clear();
    g_table = MemManagerPC;
    g_table.alloc = ProbeAlloc;
    g_saved = MemManagerPtr;
    MemManagerPtr = &g_table;
    DeferredFreeReleaseHook = OnRelease;
}

MemoryProbe::~MemoryProbe() {
    DeferredFreeTick(1);
    DeferredFreeReleaseHook = nullptr;
    MemManagerPtr = g_saved;
}

int MemoryProbe::allocations() const {
    return g_allocs;
}
int MemoryProbe::releases() const {
    return g_releases;
}
bool MemoryProbe::released(const void* callerBlock) const {
    // The hook records the block's start, while callers hold the address just past its header.
    return g_released.count(static_cast<const char*>(callerBlock) - sizeof(MemBlockHeader)) != 0;
}
void MemoryProbe::failAfter(int okCount) {
    g_failAfter = okCount;
}
void MemoryProbe::flushAll() {
    DeferredFreeTick(1);
}

// Memory manager over the system allocator and the port's deferred free list.
#include "src/memmgr.h"
#include "src/memmgr_tag.h"

#include <cstdlib>
#include <malloc.h>
#include <unordered_map>

#include "engine/deferred_free.h"
#include "src/gamelog.h"

const MemManager MemManagerPC = {MemTableAlloc, MemFreeDeferred, MemTableCalloc, MemTableRealloc};
const MemManager* MemManagerPtr = &MemManagerPC;

namespace {
// Caller pointers of the live game blocks, each with the tag its owner gave it (0: none). The
// original never checks its guard words; we keep this table so that a bad free is refused
// instead of corrupting the free list.
std::unordered_map<void*, u32>& LiveBlocks() {
    static std::unordered_map<void*, u32> live;
    return live;
}

void* AllocWithHeader(u32 bytes, const char* file, s32 line) {
    if (bytes > 0xFFFFFFFFu - sizeof(MemBlockHeader)) return nullptr;
    auto* header =
        static_cast<MemBlockHeader*>(MemManagerPtr->alloc(bytes + sizeof(MemBlockHeader), file, line));
    if (!header) return nullptr;
    *header = MEM_GUARD_ALLOCATED;
    void* block = header + 1;
    LiveBlocks().emplace(block, 0u);
    return block;
}
} // namespace

void* MemTableAlloc(u32 size, const char*, s32) {
    return std::malloc(size ? size : 1);
}

void MemFreeDeferred(void* block, const char*, s32) {
    DeferredFree(block);
}

void* MemTableCalloc(u32 count, u32 size) {
    if (size && count > 0xFFFFFFFFu / size) return nullptr;
    return std::calloc(count ? count : 1, size ? size : 1);
}

void* MemTableRealloc(void* block, u32 size) {
    // Blocks record no size of their own: the copy takes what the system allocator knows of the
    // old block, up to the new size.
    void* fresh = std::malloc(size ? size : 1);
    if (!fresh) return nullptr;
    if (block) {
        size_t old = malloc_usable_size(block);
        std::memcpy(fresh, block, old < size ? old : size);
        DeferredFree(block);
    }
    return fresh;
}

void* MemAllocG(u32 size, const char* file, s32 line) {
    return AllocWithHeader(size, file, line);
}

void* MemCallocG(u32 count, u32 size, const char* file, s32 line) {
    if (size && count > (0xFFFFFFFFu - sizeof(MemBlockHeader)) / size) return nullptr;
    u32 bytes = count * size;
    void* block = AllocWithHeader(bytes, file, line);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void MemFreeG(void* block, const char* file, s32 line) {
    if (!block) {
        GameLogWarn("memory: free of a null pointer (%s:%d) ignored", file ? file : "?",
                    static_cast<int>(line));
        return;
    }
    auto& live = LiveBlocks();
    auto it = live.find(block);
    if (it == live.end()) {
        GameLogWarn("memory: free of a block that is not allocated (%s:%d) ignored", file ? file : "?",
                    static_cast<int>(line));
        return;
    }
    auto* header = static_cast<MemBlockHeader*>(block) - 1;
    if (*header != MEM_GUARD_ALLOCATED) {
        GameLogWarn("memory: guard word 0x%08x before block at %s:%d is damaged, block kept",
                    static_cast<unsigned>(*header), file ? file : "?", static_cast<int>(line));
        return;
    }
    live.erase(it);
    *header = MEM_GUARD_FREED;
    MemManagerPtr->free(header, file, line);
}

int MemLiveBlockCount() {
    return static_cast<int>(LiveBlocks().size());
}

void MemBlockTagSet(void* block, u32 tag) {
    auto it = LiveBlocks().find(block);
    if (it != LiveBlocks().end()) it->second = tag;
}

u32 MemBlockTag(const void* block) {
    auto it = LiveBlocks().find(const_cast<void*>(block));
    return it == LiveBlocks().end() ? 0u : it->second;
}

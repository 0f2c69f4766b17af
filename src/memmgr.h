// Memory manager: every game allocation and free goes through the MemManager table with the
// caller's source file and line. Each block has a guard word in front of it; freed blocks are
// handed to the port's deferred free list and stay valid for ten frames.
#pragma once
#include "src/gametypes.h"

struct MemManager {
    void* (*alloc)(u32 size, const char* file, s32 line);
    void (*free)(void* block, const char* file, s32 line);
    void* (*calloc)(u32 count, u32 size);
    void* (*realloc)(void* block, u32 size);
};

// Guard word in front of every game block.
typedef u32 MemBlockHeader;
enum : u32 {
    MEM_GUARD_ALLOCATED = 0x12345678,
    MEM_GUARD_FREED = 0x89abcdef,
};

extern const MemManager MemManagerPC; // the table the PC build installs
extern const MemManager* MemManagerPtr;

void* MemTableAlloc(u32 size, const char* file, s32 line);
void MemFreeDeferred(void* block, const char* file, s32 line);
void* MemTableCalloc(u32 count, u32 size);
void* MemTableRealloc(void* block, u32 size);

void* MemAllocG(u32 size, const char* file, s32 line);
void* MemCallocG(u32 count, u32 size, const char* file, s32 line);
// Frees a block from MemAllocG/MemCallocG. A null pointer, a pointer that is not a live game
// block (double free, foreign pointer) or a block with a damaged guard word is logged and ignored.
void MemFreeG(void* block, const char* file, s32 line);

// Number of game blocks currently allocated and not freed.
int MemLiveBlockCount();

// Allocation helpers that pass the call site.
#define MEM_ALLOC(size) MemAllocG((size), __FILE__, __LINE__)
#define MEM_CALLOC(count, size) MemCallocG((count), (size), __FILE__, __LINE__)
#define MEM_FREE(block) MemFreeG((block), __FILE__, __LINE__)

// Deferred free list: blocks the game frees stay valid for ten more frames and are released
// together by the frame-end tick that counts their tenth frame.
#pragma once
#include <cstdint>

struct DeferredFreeNode {
    void* block;            // start of the system allocation to release
    int32_t countdown;      // 10 when queued, counted down once per frame
    DeferredFreeNode* next; // the node queued before this one
};

// Queues a block (a malloc'd pointer). A null block is ignored.
void DeferredFree(void* block);

// all = 0: one frame's count-down, releasing the nodes that reach their tenth tick.
// all = 1: releases every queued block at once (program exit).
void DeferredFreeTick(int all);

// Number of blocks waiting on the list.
int DeferredFreePendingCount();

// Called with each block just before it is released; tests count releases through it.
extern void (*DeferredFreeReleaseHook)(void* block);

// a raised to the power b, computed in double precision.
float PowFloat(float a, float b);

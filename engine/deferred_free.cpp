/*
 * Queued blocks are pushed at the head of a linked list with a countdown of ten, so the list runs
 * from newest to oldest and a node never has more ticks left than the one before it. A tick counts
 * nodes down until one reaches zero, cuts the list there and releases that node with the whole
 * older rest. The list and its count are plain globals without a lock, so calls must not overlap.
 */
#include "engine/deferred_free.h"

#include <cmath>
#include <cstdlib>

#include "engine/log.h"

void (*DeferredFreeReleaseHook)(void* block) = nullptr;

namespace {
DeferredFreeNode* g_head = nullptr;
int g_pending = 0;

void ReleaseChain(DeferredFreeNode* node) {
    while (node) {
        DeferredFreeNode* next = node->next;
        if (DeferredFreeReleaseHook) DeferredFreeReleaseHook(node->block);
        std::free(node->block);
        std::free(node);
        --g_pending;
        node = next;
    }
}
} // namespace

void DeferredFree(void* block) {
    if (!block) return;
    auto* node = static_cast<DeferredFreeNode*>(std::malloc(sizeof(DeferredFreeNode)));
    if (!node) {
        // Without a node the block cannot wait; keeping it is safer than freeing it under a reader.
        EngineLogWrite(LOG_ERROR, "Memory", "deferred free: no memory for a list node, block kept");
        return;
    }
    node->block = block;
    node->countdown = 10;
    node->next = g_head;
    g_head = node;
    ++g_pending;
}

void DeferredFreeTick(int all) {
    if (all) {
        DeferredFreeNode* chain = g_head;
        // The list is detached before the release, so a block queued from the hook starts a new
        // list.
        g_head = nullptr;
        ReleaseChain(chain);
        return;
    }
    DeferredFreeNode** link = &g_head;
    for (DeferredFreeNode* node = g_head; node; node = node->next) {
        if (--node->countdown <= 0) {
            *link = nullptr;
            ReleaseChain(node);
            return;
        }
        link = &node->next;
    }
}

int DeferredFreePendingCount() {
    return g_pending;
}

float PowFloat(float a, float b) {
    return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

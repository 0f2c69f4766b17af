// The port's depth-sorted sprite queue.
#include "port/port_sprite_queue.h"

#include <new>

#include "engine/log.h"
#include "port/render_glue.h"

// Holds menu sprites in a singly linked list kept sorted by depth at insertion, so that a flush
// only consumes nodes from the front. The queue owns each entry and node until it is drawn or
// cleared, but never the texture bindings, which must outlive it.
PortSpriteNode PortSpriteQueue = {nullptr, nullptr};

void PortSpriteQueueAdd(float x, float y, float w, float h, float depth, TextureBinding* texture, float u0,
                        float v0, float u1, float v1) {
    PortSpriteEntry* entry =
        new (std::nothrow) PortSpriteEntry{x, y, w, h, depth, texture, u0, v0, u1, v1, 0xFFFFFFFFu};
    PortSpriteNode* node = entry ? new (std::nothrow) PortSpriteNode{entry, nullptr} : nullptr;
    if (!node) {
        delete entry;
        // Said at most once a second: the menus add sprites every frame.
        EngineLogRefusal(LOG_WARNING_2, "sprite", "port sprite queue",
                         "port sprite queue: no memory, the sprite is drawn at once");
        TextureRectDraw(texture, x, y, w, h, depth, u0, v0, u1, v1, 0xFFFFFFFFu);
        return;
    }
    PortSpriteNode* at = &PortSpriteQueue;
    while (at->next && at->next->entry->depth <= depth)
        at = at->next;
    node->next = at->next;
    at->next = node;
}

void PortSpriteQueueFlush(float layer) {
    // Layer 0 gives -1 and layer 1 gives -0.5; layer -1 would divide by zero, so it has its own
    // limit.
    const float limit = layer == -1.0f ? 10000.0f : -1.0f / (layer + 1.0f);
    while (PortSpriteNode* node = PortSpriteQueue.next) {
        PortSpriteEntry* e = node->entry;
        // The list is sorted, so the first entry at or above the limit ends the flush.
        if (!(e->depth < limit)) break;
        TextureRectDraw(e->texture, e->x, e->y, e->w, e->h, e->depth, e->u0, e->v0, e->u1, e->v1,
                        0xFFFFFFFFu);
        PortSpriteQueue.next = node->next;
        delete e;
        delete node;
    }
}

void PortSpriteQueueClear() {
    while (PortSpriteNode* node = PortSpriteQueue.next) {
        PortSpriteQueue.next = node->next;
        delete node->entry;
        delete node;
    }
}

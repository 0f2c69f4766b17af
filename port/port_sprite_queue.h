// A small depth-sorted queue of textured 2D rectangles for the menus: callers add rectangles in
// any order during their display pass; a flush later in the frame draws those below a depth
// limit, lowest depth first, and forgets them.
#pragma once
#include <cstdint>

struct TextureBinding;

struct PortSpriteEntry {
    float x, y, w, h; // top-left corner and size in the 640 x 480 space
    float depth;      // sort key and draw depth
    TextureBinding* texture;
    float u0, v0, u1, v1;
    uint32_t colour; // always opaque white (0xRRGGBBAA)
};

struct PortSpriteNode {
    PortSpriteEntry* entry;
    PortSpriteNode* next;
};

// The sentinel head; head.next is the first queued node.
extern PortSpriteNode PortSpriteQueue;

// Queues a rectangle after every entry of equal or smaller depth (stable). A node that cannot be
// allocated is drawn at once instead.
void PortSpriteQueueAdd(float x, float y, float w, float h, float depth, TextureBinding* texture, float u0,
                        float v0, float u1, float v1);
// Draws and frees the queued entries below the limit: 10000 for layer -1, else -1 / (layer + 1).
void PortSpriteQueueFlush(float layer);
// Frees every queued entry without drawing.
void PortSpriteQueueClear();

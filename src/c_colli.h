// Collision records: a task's ColliInfo with its shapes and the hits of the current step.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

// One collision shape (48 bytes).
struct ColliShape {
    u8 tag;           // free identifier matched by the tag queries
    u8 form;          // 0 sphere ... 9 wall slab; other values take part in no test
    u8 pushMask;      // low nibble: kinds it pushes; high nibble: kinds it refuses
    u8 state;         // bits 0-1 attack, 2-3 guard, 4 beaten this step, 5-7 kinds it can damage
    u32 attr;         // attribute bits
    KZS_VECTOR centre; // object space, or world space with attr 0x20
    f32 a, b, c;      // extents, by form
    u32 reserved;
    KZS_ANGLE angle[3];
};
static_assert(sizeof(ColliShape) == 48);

// One hit entry (8 bytes).
struct ColliHit {
    u8 ownShape;   // index of the own shape that was hit (read as a signed byte)
    u8 otherShape; // index of the other object's shape; 255 marks an empty entry
    u16 flags;     // bit 0 this object rests on the other, bit 1 the other rests on this
    Task* other;
};
static_assert(sizeof(ColliHit) == 8);

enum : u16 {
    COLLI_OWNS_SHAPES = 0x8000, // the record frees its shape array with itself
};

struct ColliInfo {
    u16 kind;
    s16 hitCount;
    u16 flags;
    u16 shapeCount;
    f32 radius;
    ColliShape* shapes;
    ColliHit hits[16];
    KZS_VECTOR contactDir;
    Task* owner;
    s16 lastOwnShape;
    s16 lastOtherShape;
    ColliInfo* lastOther;
};
static_assert(sizeof(ColliInfo) == 168);
static_assert(offsetof(ColliInfo, hits) == 16);
static_assert(offsetof(ColliInfo, owner) == 156);

// Frees the task's collision record (and its shape block when the record owns it).
void ColliDetach(Task* task);

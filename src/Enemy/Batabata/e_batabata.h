// Swooping flier E BATABATA: it waits out of sight until a player comes into its zone, then
// appears above and to one side of its placement point, dives along a parabolic arc through the
// point and climbs out on the other side, vanishes, and after 180 frames may swoop again. A hit
// destroys it for good.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct EnemyMotionEntry;

// Actions of the flier.
enum : u8 {
    BATA_INIT = 0,
    BATA_WAIT = 1, // hidden, waiting for a player in the zone
    BATA_DIVE = 2,
    BATA_CLIMB = 3,
    BATA_DESTROYED = 4,
    BATA_GONE = 5,
};
// Status bit: a player is in the zone.
enum : u16 { BATA_IN_ZONE = 0x1000 };
// Motion entries: wings slow (held), wings fast (loop).
enum : s8 { BATA_MOT_SLOW = 0, BATA_MOT_FAST = 1 };
// Frames the flier waits after a swoop before the next.
enum : s16 { BATA_INTERVAL = 180 };

extern KZS_TEXTURE_LIST BatabataTexList;
extern Task* BatabataTexHolder;

// Object-list routine and exec of "E BATABATA".
void BatabataExec(Task* task);
void BatabataDraw(Task* task);
// Destructor of the texture holder.
void BatabataTexRelease(Task* task);

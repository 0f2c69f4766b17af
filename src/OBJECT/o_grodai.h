// Key platform ("GRODAI"): a platform a player activates with an offered action; it carries a
// key number 0-7. The key-door group (warp hole, doors, ring patterns, footholds, the revealed
// item box and springs) asks for its key here: whether it has been activated and where its
// platform stands. The activated keys survive from one stage to the next within stages 34-38.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/land.h"

struct Task;

enum : s32 {
    KDKEY_COUNT = 8,        // key numbers 0-7
    KDKEY_TABLE_SLOTS = 10, // the key platforms, then two slots of the search boxes
    KDKEY_SEARCH_BOX_A = 8, // KdKeyFlags bit of the first search box's release
    KDKEY_SEARCH_BOX_B = 9, // KdKeyFlags bit of the second search box's release
};

// Bit n set once key n has been activated; cleared at stage start with the rest of the common
// objects' state unless the stage is 34 to 38.
inline u32& KdKeyFlags = StageObjectState.flag;
// The platform task of each key number (null when none); slots 8 and 9 are the search boxes'.
extern Task* KdKeyTable[KDKEY_TABLE_SLOTS];

// 1 with out = the platform's position when key n has a platform, 1 with out = (0, 0, 0) when
// key n is already activated; 0 when n > 7 or neither.
s32 KdKeyPosGet(s32 n, KZS_VECTOR* out);
// 0 when n > 7; 1 when key n is activated; else the platform's index byte (0 without one).
s32 KdKeyState(s32 n);

enum : s32 {
    GRODAI_ACTIVATE = 45,   // the offered action that activates the key
    GRODAI_BLOW = 46,       // the offered action on an activated platform
    GRODAI_BLOW_QUIET = 47, // as 46 without the sound
    GRODAI_WAIT = 48,
    GRODAI_REACH = 38,        // players within this are offered the action
    GRODAI_COUNTER_MAX = 30,  // the step counter stops here
    GRODAI_HINT_COUNTER = 11, // the counter a hint needs
    GRODAI_SYS_LINES = 114,   // system lines the hint texts need, else the fixed texts
    GRODAI_SYS_LINE = 28,     // system line of the first hint of base character 0
    GRODAI_MOTION_BLOW = 0x52,
    GRODAI_MOTION_BLOWN = 0x53,
    GRODAI_NEAR = 0x100, // data1 status bit: a player is on the platform
    SE_GRODAI = 0x101E,
};

// The platform's record (in its 64-byte slot): the registered copy of the platform model's node
// and the slot of the hint window it opened (the window clears it when it ends).
struct GrodaiWork {
    KZS_OBJECT node;
    Task* window;
};
static_assert(sizeof(GrodaiWork) == 60);

// The two fixed hint texts used without the system lines.
extern const char GrodaiHintBefore[];
extern const char GrodaiHintAfter[];

void GrodaiCreate(Task* task);
void GrodaiExec(Task* task);
void GrodaiDisplay(Task* task);
void GrodaiDestroy(Task* task);
GrodaiWork* GrodaiWorkOf(const Task* task);

// Key foothold ("KDASIBA"): a floating foothold that materialises once the key of its number is
// activated: after a delay growing with its distance from the key's platform it sparkles, fades
// in and becomes solid ground that bobs 2 units up and down and carries its riders.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    KDASIBA_WAITING = 0,
    KDASIBA_SPARKLING = 1,
    KDASIBA_FADING = 2,
    KDASIBA_SOLID = 3,
    KDASIBA_DELAY_MAX = 160,
    KDASIBA_NEAR = 0x100, // data1 status bit: a player is near the shown foothold
    SE_KDASIBA = 0x100B,
};

// The foothold's record (in its 64-byte slot).
struct KdFootholdWork {
    KZS_OBJECT node; // the registered copy of the foothold model's node
    f32 opacity;     // 0 to 1
    f32 bob;         // height offset of the bob
};
static_assert(sizeof(KdFootholdWork) == 64);

void KdFootholdCreate(Task* task);
void KdFootholdExec(Task* task);
void KdFootholdDestroy(Task* task);
void KdFootholdDisplay(Task* task);
void KdFootholdFadeDisplay(Task* task);
KdFootholdWork* KdFootholdWorkOf(const Task* task);

// Key platform: the key table and flags and their look-ups.
#include "src/OBJECT/o_grodai.h"

#include "src/task.h"

Task* KdKeyTable[KDKEY_TABLE_SLOTS];

s32 KdKeyPosGet(s32 n, KZS_VECTOR* out) {
    if (n < 0 || n >= KDKEY_COUNT) return 0;
    if (KdKeyFlags & (1u << n)) {
        *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    const Task* platform = KdKeyTable[n];
    if (!platform || !platform->data1) return 0;
    *out = platform->data1->pos;
    return 1;
}

s32 KdKeyState(s32 n) {
    if (n < 0 || n >= KDKEY_COUNT) return 0;
    if (KdKeyFlags & (1u << n)) return 1;
    const Task* platform = KdKeyTable[n];
    return platform && platform->data1 ? platform->data1->index : 0;
}

// Helpers shared by the collision source files (not for other callers).
#pragma once
#include <cmath>

#include "src/c_colli.h"
#include "src/task.h"

// Unit name passed to the memory manager with every collision allocation.
inline constexpr const char* kColliUnit = "c_colli";

// The task's record; null for a null task, one without TaskData1 or without a record.
ColliInfo* ColliInfoOf(const Task* task);
void ColliNearListsClear();

inline KZS_VECTOR ColliVec(f32 x, f32 y, f32 z) {
    return KZS_VECTOR{x, y, z};
}
inline KZS_VECTOR ColliSub(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline KZS_VECTOR ColliAdd(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline KZS_VECTOR ColliScale(const KZS_VECTOR& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline f32 ColliDot(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The two objects of a shape test: task, common record and collision record.
struct Side {
    Task* task;
    TaskData1* data;
    ColliInfo* info;
};

// Fills both sides; false when either object has no collision record.
inline bool SidesOf(Task* a, Task* b, Side* sa, Side* sb) {
    *sa = {a, a ? a->data1 : nullptr, ColliInfoOf(a)};
    *sb = {b, b ? b->data1 : nullptr, ColliInfoOf(b)};
    return sa->info && sb->info;
}

// A horizontal or full difference normalised; (0, 0, 0.1) when it has no length.
KZS_VECTOR Direction(KZS_VECTOR v);

// Records the hit on both sides and checks damage.
inline void Hit(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    ColliHitRecord(a, sa, b, sb);
    ColliDamageCheck(a, sa, b, sb);
}

// The rest/underside status bits of A (kind 0 standing on a stage object) and of B.
inline void RestStatus(const Side& a, const Side& b, u16 bitA, u16 bitB) {
    if (a.info->kind == 0 && ColliHitByObjectTask(a.task)) a.data->status |= bitA;
    b.data->status |= bitB;
}

// A touching B from above (aOnTop) or from below: the hit, both sides' on-top / under flags and,
// when A may be pushed by B, A's and B's rest status bits. True then: the caller moves A.
inline bool RestContact(Task* a, ColliShape* sa, Task* b, ColliShape* sb, const Side& A, const Side& B,
                        bool aOnTop) {
    Hit(a, sa, b, sb);
    A.info->flags |= aOnTop ? COLLI_ON_TOP : COLLI_UNDER;
    B.info->flags |= aOnTop ? COLLI_UNDER : COLLI_ON_TOP;
    if (!ColliPushAllowed(A.info, B.info, sa, sb)) return false;
    RestStatus(A, B, aOnTop ? 0x0020 : 0x0010, aOnTop ? 0x0010 : 0x0020);
    return true;
}

// Two round shapes (radius a) whose world centres are nearer than their summed radii: records
// the hit and gives the horizontal push direction from B to A and the overlap depth. False when
// either side has no record or they do not touch.
bool RoundOverlap(Task* a, ColliShape* sa, Task* b, ColliShape* sb, Side* A, Side* B, KZS_VECTOR* dir,
                  f32* depth);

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

inline KZS_VECTOR ColliVec(f32 x, f32 y, f32 z) { return KZS_VECTOR{x, y, z}; }
inline KZS_VECTOR ColliSub(const KZS_VECTOR& a, const KZS_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline KZS_VECTOR ColliAdd(const KZS_VECTOR& a, const KZS_VECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline KZS_VECTOR ColliScale(const KZS_VECTOR& a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
inline f32 ColliDot(const KZS_VECTOR& a, const KZS_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

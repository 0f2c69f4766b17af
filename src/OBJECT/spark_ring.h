// The ring bookkeeping shared by the line sparks and the spark strands: 255 records, of which
// at most 254 live, contiguous in ring order from the oldest.
#pragma once
#include "src/gametypes.h"

enum : s32 { SPARK_RING_SIZE = 255, SPARK_RING_LIVE_MAX = 254 };

struct SparkRingIndex {
    s32 head;  // the oldest live record
    s32 count; // live records
};

// Takes a record for a new spark: the count grows while below 254, else the oldest is reused.
inline s32 SparkRingTake(SparkRingIndex* ring) {
    if (ring->count < SPARK_RING_LIVE_MAX)
        ring->count++;
    else
        ring->head = (ring->head + 1) % SPARK_RING_SIZE;
    return (ring->head + ring->count - 1) % SPARK_RING_SIZE;
}

// The record of the i-th live spark from the oldest.
inline s32 SparkRingAt(const SparkRingIndex* ring, s32 i) {
    return (ring->head + i) % SPARK_RING_SIZE;
}

// Drops every record up to the i-th live one (the last that expired); nothing for i < 0.
inline void SparkRingDropThrough(SparkRingIndex* ring, s32 i) {
    if (i < 0) return;
    ring->head = (ring->head + i + 1) % SPARK_RING_SIZE;
    ring->count -= i + 1;
}

// One falling step of a spark: drag 0.98, gravity 0.08, a bounce of 0.7 on the floor.
inline void SparkFallStep(f32* pos, f32* vel, f32 floor) {
    vel[0] *= 0.98f;
    vel[2] *= 0.98f;
    vel[1] = vel[1] * 0.98f - 0.08f;
    pos[0] += vel[0];
    pos[2] += vel[2];
    const f32 y = pos[1] + vel[1];
    if (floor > y) {
        pos[1] = floor;
        vel[1] = (vel[1] < 0.0f ? -vel[1] : vel[1]) * 0.7f;
    } else {
        pos[1] = y;
    }
}

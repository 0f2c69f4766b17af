// "GLIGHT": a highway street light. It has no model: the third display pass draws a halo that
// grows as the light moves off the middle of the view, and a light trail (one per screen) that
// streaks when the view moves. The light record (two trails) rides in the TaskWork64 slot.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TrailRec;

struct GlowLightRecord {
    TrailRec* trail[2];
    u32 spare;
};
static_assert(sizeof(GlowLightRecord) == 12);
GlowLightRecord* GlowLightRecordOf(const Task* task);
// A light's record with its two trails, kept in the TaskWork64 slot (stage 17's street lights use
// it too); null when it cannot be allocated. GlowLightFree frees it.
GlowLightRecord* GlowLightRecordNew(Task* task);

void GlowLightCreate(Task* task);
void GlowLightDraw(Task* task);
void GlowLightFree(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14LightTextureLists[];

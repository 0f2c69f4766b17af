// Object point lights: the per-player lists of one frame and their blend into stage lights 6 and
// 7. A set of lights without any colour adds nothing (no object share), and a blend of nothing
// with a black stage light keeps the stage light: the shares never divide by zero.
#include "src/OBJECT/ef_objlight.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/random.h"

// Gathers the point lights that objects offer to two players during a frame and blends them with
// each player's stage light. ObjLightInit has to run first, since its zeroed record holds the
// lists that ObjLightAdd fills; without it lights are refused. ObjLightExec then mixes a filled
// list into stage light 6 or 7, points the player at that slot and empties the list, so objects
// must add their lights again every frame. With an empty list the player returns to the stage
// light of his own index.
Task* ObjLightCurrent = nullptr;

namespace {
const char* const kObjLightFile = "..\\..\\src\\OBJECT\\ef_objlight.c";

ObjLightWork* Work(Task* task) {
    return task && task->work64 ? SlotAs<ObjLightWork*>(task->work64) : nullptr;
}

f32 Sum3(const f32* c) {
    return std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]);
}

void Normalise(f32* v) {
    const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero, as happens when there are no lights or their directions cancel
    // out.
    if (len == 0.0f) return;
    for (s32 k = 0; k < 3; ++k)
        v[k] /= len;
}

f32 Clamp01(f32 v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The object and stage shares: m / (m + s) and s / (m + s); all stage when the lights weigh
// nothing or both sums are 0.
void Shares(f32 w, f32 m, f32 s, f32* object, f32* stage) {
    // An object sum of 1 against a stage sum of 3 gives shares of 0.25 and 0.75; in both branches
    // they add up to 1.
    if (w == 0.0f || m + s == 0.0f) {
        *object = 0.0f;
        *stage = 1.0f;
        return;
    }
    *object = m / (m + s);
    *stage = s / (m + s);
}

void BlendDirection(f32* d, const f32* source, f32 object, f32 stage) {
    // The direction arrives as a weighted sum of arbitrary length, so it is brought to length 1
    // before the shares apply, and again afterwards because mixing two directions shortens the
    // result.
    Normalise(d);
    for (s32 k = 0; k < 3; ++k)
        d[k] = stage * source[k] + object * d[k];
    Normalise(d);
}

// Adds the source colour, scales the sum down to a largest channel of 1 and clamps it.
void ColourFinish(f32* c, const f32* source) {
    f32 top = 0.0f;
    for (s32 k = 0; k < 3; ++k) {
        c[k] += source[k];
        if (c[k] > top) top = c[k];
    }
    // A sum of 2, 1, 0.5 becomes 1, 0.5, 0.25: dividing by the top channel keeps the hue, where
    // clamping alone would give 1, 1, 0.5.
    for (s32 k = 0; k < 3; ++k)
        c[k] = Clamp01(top > 1.0f ? c[k] / top : c[k]);
}

void Rotate(f32* a, f32* b, KZS_ANGLE angle) {
    const f32 c = kzCos(angle), s = kzSin(angle);
    const f32 x = *a * c + *b * s, y = -*a * s + *b * c;
    *a = x;
    *b = y;
}

KZS_ANGLE RandomTilt() {
    // A random value of 0 gives -30 degrees and 16384 gives 0; 182.04445 is 65536 / 360, the angle
    // units in a degree.
    const f32 degrees = (f32)GameRandom() / 32768.0f * 60.0f - 30.0f;
    return (KZS_ANGLE)(s32)(degrees * 182.04445f);
}
} // namespace

Task* ObjLightInit() {
    if (ObjLightCurrent) TaskRelease(ObjLightCurrent);
    ObjLightCurrent = nullptr;
    Task* task = TaskSpawn(TASK_DATA1, 1, ObjLightExec, "EfObjLightExec");
    if (!task) return nullptr;
    ObjLightWork* w = static_cast<ObjLightWork*>(MemCallocG(1, sizeof(ObjLightWork), kObjLightFile, 64));
    // Released before dest is set, so ObjLightDestroy is not tied to a task without a record.
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->work64, w);
    task->disp = NullRoutine;
    task->dest = ObjLightDestroy;
    ObjLightCurrent = task;
    return task;
}

// The result points into the task's record: the caller may still alter it, for example with
// ObjLightFlicker, until ObjLightExec empties the list and the place is used again.
ObjLight* ObjLightAdd(s32 player, const KZS_VECTOR* position, const ObjLight* light, f32 range) {
    ObjLightWork* w = Work(ObjLightCurrent);
    if (!w || player < 0 || player > 1 || !position || !light) return nullptr;
    if (w->count[player] >= OBJLIGHT_PER_PLAYER) return nullptr;
    const TaskData1* d = PlayerData1Tbl[player];
    if (!d) return nullptr;
    const f32 dx = d->pos.x - position->x, dy = d->pos.y - position->y, dz = d->pos.z - position->z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // This form also refuses a NaN distance and a range of 0 or less, so range is above 0 in the
    // division below.
    if (!(dist < range)) return nullptr;
    ObjLight* out = &w->lights[player][w->count[player]++];
    *out = *light;
    const f32 inv = dist > 0.0f ? 1.0f / dist : 0.0f; //! a player on the light: no direction
    out->direction[0] = dx * inv;
    out->direction[1] = dy * inv;
    out->direction[2] = dz * inv;
    // At distance 25 of a range of 100 the light keeps 0.75 of its colour.
    const f32 fade = (range - dist) / range;
    for (f32& c : out->colour)
        c *= fade;
    return out;
}

void ObjLightFlicker(ObjLight* light) {
    if (!light) return;
    Rotate(&light->direction[0], &light->direction[2], RandomTilt());
    Rotate(&light->direction[1], &light->direction[2], RandomTilt());
    const f32 k = ((f32)GameRandom() / 32768.0f + 1.0f) * 0.5f;
    for (f32& c : light->colour)
        c *= k;
}

void ObjLightMix(const ObjLight* lights, s32 count, const StageLightRecord* source, StageLightRecord* out) {
    f32 d[3] = {}, c[3] = {}, intensity = 0.0f, ambient = 0.0f, weight = 0.0f;
    for (s32 i = 0; i < count; ++i) {
        const ObjLight& l = lights[i];
        for (s32 k = 0; k < 3; ++k)
            c[k] += l.colour[k];
        // The weight comes from the colour summed so far, so the order of the lights counts: two
        // lights with a sum of 1 each weigh 1 and 2.
        const f32 w = Sum3(c);
        weight += w;
        for (s32 k = 0; k < 3; ++k)
            d[k] += w * l.direction[k];
        intensity += w * l.intensity;
        ambient += w * l.ambient;
    }
    f32 object, stage;
    Shares(weight, Sum3(c), Sum3(source->colour), &object, &stage);
    BlendDirection(d, source->direction, object, stage);
    ColourFinish(c, source->colour);
    for (s32 k = 0; k < 3; ++k) {
        out->direction[k] = d[k];
        out->colour[k] = c[k];
    }
    const f32 ownI = weight != 0.0f ? intensity / weight : 0.0f,
              ownA = weight != 0.0f ? ambient / weight : 0.0f;
    out->intensity = Clamp01(ownI * object + source->intensity * stage);
    out->ambient = Clamp01(ownA * object + source->ambient * stage);
}

void ObjLightMixEntry(const ObjLight* lights, s32 count, const StageLightEntry* source,
                      StageLightEntry* out) {
    // The copy carries over the fields that are not blended, flags among them.
    StageLightEntry r = *source;
    f32 d[3] = {}, diffuse[3] = {}, ambient[3] = {}, weight = 0.0f;
    for (s32 i = 0; i < count; ++i) {
        const ObjLight& l = lights[i];
        // Intensity is multiplied into the colour here, while ObjLightMix averages it as a
        // separate value.
        for (s32 k = 0; k < 3; ++k)
            diffuse[k] += l.colour[k] * l.intensity;
        const f32 w = Sum3(diffuse);
        weight += w;
        for (s32 k = 0; k < 3; ++k) {
            d[k] += w * l.direction[k];
            ambient[k] += w * l.ambient;
        }
    }
    f32 object, stage;
    Shares(weight, Sum3(diffuse), Sum3(source->diffuse), &object, &stage);
    BlendDirection(d, source->direction, object, stage);
    ColourFinish(diffuse, source->diffuse);
    for (s32 k = 0; k < 3; ++k) {
        r.direction[k] = d[k];
        r.diffuse[k] = diffuse[k];
        const f32 own = weight != 0.0f ? ambient[k] / weight : 0.0f;
        r.ambient[k] = Clamp01(own * object + source->ambient[k] * stage);
    }
    *out = r;
}

void ObjLightExec(Task* task) {
    ObjLightWork* w = Work(task);
    if (!w) return;
    for (s32 i = 0; i < 2; ++i) {
        if (!PlayerData1Tbl[i]) break;
        const u8 slot = (u8)(OBJLIGHT_SLOT + i);
        if (w->count[i] > 0) {
            // The source is the light at the player's own index, not the blended slot, so one
            // frame's blend does not feed the next.
            if (StageLightEntries[i].flags & 1)
                ObjLightMixEntry(w->lights[i], w->count[i], &StageLightEntries[i], &StageLightEntries[slot]);
            else
                ObjLightMix(w->lights[i], w->count[i], &StageLightRecords[i], &StageLightRecords[slot]);
            StageLightPlayer[i] = slot;
            w->count[i] = 0;
        } else if (StageLightPlayer[i] == slot) {
            // Only a player still on the blended slot is moved back; another choice of stage light
            // is left alone.
            StageLightPlayer[i] = (u8)i;
        }
    }
}

void ObjLightDestroy(Task* task) {
    ObjLightWork* w = Work(task);
    if (w) MemFreeG(w, kObjLightFile, 95);
    SlotSet(task->work64, static_cast<ObjLightWork*>(nullptr));
    // A newer task may already be current and must stay so.
    if (ObjLightCurrent == task) ObjLightCurrent = nullptr;
}

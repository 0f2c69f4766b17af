// Debris of the breakable goal door (see o_cc_balkandoor.h).
#include "src/stg34_WendrelTarvo/o_cc_balkandoor.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/BossCommon/boss_draw.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}
s32 Sign() {
    return GameRandom() & 1 ? 1 : -1;
}

// Shared start of the bursts: a child task of the door whose zeroed array of DEBRIS_MAX fragments
// leaves every entry dead until a caller fills it. Null when the door, the task or the memory is
// missing, so callers must check before using the array.
Task* NewBurst(Task* door) {
    if (!door || !door->data1) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, DebrisExec, door);
    if (!t) return nullptr;
    auto* f = static_cast<DebrisFragment*>(MEM_CALLOC(DEBRIS_MAX, sizeof(DebrisFragment)));
    if (!f) {
        TaskRelease(t);
        return nullptr;
    }
    // The task's work pointer carries the fragment array; DebrisFragments casts it back and
    // DebrisFree releases it with the task.
    t->work16 = reinterpret_cast<TaskWork16*>(f);
    t->disp = DebrisDisplay;
    t->dest = DebrisFree;
    // Count of live fragments. The caller sets it after filling the array; left at 0, the burst is
    // released on its first DebrisExec.
    t->userWord = 0;
    if (t->data1) t->data1->pos = door->data1->pos;
    return t;
}

// Flight of a fragment at door-local (x, y): backward from the door, fanned out by its place on
// it, at speed x (0.8 .. 1.2); returns the velocity of the particle it may throw, along the same
// direction.
KZS_VECTOR Launch(DebrisFragment& f, KZS_ANGLE yaw, f32 x, f32 y, f32 speed) {
    KZS_MATRIX m;
    // With no translation in the matrix, kzCalcPoint only turns the vectors below, so no offset
    // gets into a velocity.
    kzMakeTranslate(&m, 0.0f, 0.0f, 0.0f);
    // A node's place is the data module's: one beyond any angle (or not a number) fans no turn.
    const s32 fanY = kzFloatToInt((x / 25.0f * 4096.0f) * (0.95f + 0.1f * Rand()));
    // Angles run 65536 to a turn: x = 25 fans by about 4096, or 22.5 degrees, give or take 5%.
    // Flipping the top bit adds a half turn.
    kzRotateY(&m, (KZS_ANGLE)((yaw + fanY) ^ 0x8000));
    kzRotateX(&m, kzFloatToInt((y / 50.0f * 4096.0f) * (0.95f + 0.1f * Rand())));
    const KZS_VECTOR v = {0.0f, 0.0f, speed * (0.8f + 0.4f * Rand())};
    kzCalcPoint(&m, &f.velocity, &v, 1);
    // Its z is negative whatever the speed's sign, so the dust follows the fragment only while
    // callers pass negative speeds, as they all do here.
    const KZS_VECTOR pv0 = {0.0f, 0.0f, -0.25f * (0.9f + 0.2f * Rand())};
    KZS_VECTOR pv{};
    kzCalcPoint(&m, &pv, &pv0, 1);
    // 345 to 422 angle units a frame, about 2 degrees, with the direction picked separately for
    // each axis.
    for (s32& s : f.spin) s = Sign() * (s32)(384.0f * (0.9f + 0.2f * Rand()));
    f.age = 0;
    f.life = DEBRIS_LIFE;
    f.alive = 1;
    return pv;
}

// The dust a fragment throws: always, or with even chance.
void Particle(const DebrisFragment& f, const KZS_VECTOR& pv, bool always) {
    if (!always && Rand() >= 0.5f) return;
    const KZS_VECTOR v = {pv.x * (0.9f + 0.2f * Rand()), pv.y * (0.9f + 0.2f * Rand()), pv.z * (0.9f + 0.2f * Rand())};
    const f32 size = 10.0f * (0.9f + 0.2f * Rand());
    ParticleSpawnRandomDir(&f.pos, &v, size, 7.5f * (0.8f + 0.4f * Rand()));
}

// Makes one fragment from each direct child of the tree's root; deeper nodes and the root's own
// model are not used, and children past DEBRIS_MAX are dropped.
Task* TreeBurst(Task* door, const KZS_OBJECT* tree, KZS_TEXTURE_LIST* texlist, bool collapse, bool hitSet) {
    if (!tree) return nullptr;
    Task* t = NewBurst(door);
    if (!t) return nullptr;
    DebrisFragment* frags = DebrisFragments(t);
    const TaskData1* d = door->data1;
    const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
    s32 n = 0;
    for (const KZS_OBJECT* node = tree->child; node && n < DEBRIS_MAX; node = node->sibling, n++) {
        DebrisFragment& f = frags[n];
        f.model = node->model;
        f.texlist = texlist;
        const f32 x = node->pos[0], y = node->pos[1], z = node->pos[2];
        // Turns the node's place by the door's yaw into the world: at a quarter turn (c = 0, s =
        // 1) local (x, y, z) becomes (z, y, -x) from the door.
        f.pos = {d->pos.x + x * c + z * s, d->pos.y + y, d->pos.z - x * s + z * c};
        f.ang[0] = node->ang[0];
        f.ang[1] = node->ang[1] + d->ang[1];
        f.ang[2] = node->ang[2];
        f.scale = {1.0f, 1.0f, 1.0f};
        const KZS_VECTOR pv = Launch(f, d->ang[1], x, y, collapse ? -1.0f : -0.75f);
        // Collapse pieces stay opaque until they vanish; panel pieces fade out, and only those use
        // the tint, reddish when hitSet is given.
        f.solid = collapse ? 1 : 0;
        f.tint = !collapse && hitSet ? 0xFFFF4040u : 0xFFFFFFFFu;
        Particle(f, pv, !collapse && hitSet);
    }
    // A tree without children gives 0 here, so the empty burst goes away on its first run.
    t->userWord = (u32)n;
    return t;
}
} // namespace

DebrisFragment* DebrisFragments(const Task* task) {
    return task ? reinterpret_cast<DebrisFragment*>(task->work16) : nullptr;
}

Task* DebrisBurstPanels(Task* door, const KZS_OBJECT* tree, KZS_TEXTURE_LIST* texlist, bool hitSet) {
    return TreeBurst(door, tree, texlist, false, hitSet);
}

// A null tree gives no burst, while a null list still gives one that runs its course undrawn.
Task* DebrisBurstCollapse(Task* door) {
    static DataExportCache body, list;
    return TreeBurst(door, static_cast<KZS_OBJECT*>(DataExportOnce(&body, "object_stg34_breakdoor_body", "door debris")),
                     static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&list, "texlist_stg34_breakdoor_body", "door debris")),
                     true, false);
}

// Throws DEBRIS_RUBBLE copies of one model from random places on the door. DEBRIS_RUBBLE must not
// exceed DEBRIS_MAX, the length of the array.
Task* DebrisBurstRubble(Task* door, void* model, KZS_TEXTURE_LIST* texlist) {
    Task* t = NewBurst(door);
    if (!t) return nullptr;
    DebrisFragment* frags = DebrisFragments(t);
    const TaskData1* d = door->data1;
    const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
    for (s32 i = 0; i < DEBRIS_RUBBLE; i++) {
        DebrisFragment& f = frags[i];
        f.model = model;
        f.texlist = texlist;
        // Up to 25 to either side of the door's middle and 10 to 50 above its origin.
        const f32 l = -25.0f + 50.0f * Rand(), h = 10.0f + 40.0f * Rand();
        f.pos = {d->pos.x + l * c, d->pos.y + h, d->pos.z - l * s};
        f.ang[0] = (s32)(Rand() * 65536.0f);
        f.ang[1] = (s32)(Rand() * 65536.0f) + d->ang[1];
        f.ang[2] = (s32)(Rand() * 65536.0f);
        const KZS_VECTOR pv = Launch(f, d->ang[1], l, h, -1.2f);
        const f32 r = Rand();
        // One draw picks the size: a quarter of the pieces about 0.3, a quarter about 0.6, the
        // rest full size. Each axis then varies by 25%, so small pieces are also misshapen.
        if (r < 0.5f) {
            const f32 k = r < 0.25f ? 0.3f : 0.6f;
            f.scale = {k * (0.75f + 0.5f * Rand()), k * (0.75f + 0.5f * Rand()), k * (0.75f + 0.5f * Rand())};
            f.scaled = 1;
        } else {
            f.scale = {1.0f, 1.0f, 1.0f};
        }
        f.solid = 1;
        f.tint = 0xFFFFFFFFu;
        Particle(f, pv, false);
    }
    t->userWord = DEBRIS_RUBBLE;
    return t;
}

void DebrisExec(Task* task) {
    DebrisFragment* frags = DebrisFragments(task);
    if (!frags) {
        TaskRelease(task);
        return;
    }
    for (s32 i = 0; i < DEBRIS_MAX; i++) {
        DebrisFragment& f = frags[i];
        if (!f.alive) continue;
        // Moves by the velocity of the frame before; drag and gravity below act from the next
        // frame on.
        f.pos.x += f.velocity.x;
        f.pos.y += f.velocity.y;
        f.pos.z += f.velocity.z;
        for (s32 k = 0; k < 3; k++) f.ang[k] += f.spin[k];
        f.velocity.x *= 0.9775f;
        f.velocity.z *= 0.9775f;
        // Gravity goes in before the drag, so the fall levels off near 2.6 units a frame (0.06 x
        // 0.9775 / 0.0225).
        f.velocity.y = (f.velocity.y - 0.06f) * 0.9775f;
        for (s32& s : f.spin) s = (s32)((f32)s * 0.98f);
        if (++f.age >= f.life) {
            f.alive = 0;
            // The test keeps the unsigned count from wrapping below 0.
            if (task->userWord) task->userWord--;
        }
    }
    if (task->userWord == 0) TaskRelease(task);
}

// A fading fragment's colour: the tint's red, green and blue and an alpha of 255, all x (1 - t).
u32 DebrisFadeColour(u32 tint, s32 age, s32 life) {
    // A life of 0 or less counts as fully faded, which also avoids the division.
    const f32 k = 1.0f - (life > 0 ? (f32)age / (f32)life : 1.0f);
    // The tint's own top byte is ignored. Halfway through its life, 0xFFFF4040 gives 0x7F7F2020.
    u32 out = (u32)(s32)(255.0f * k) << 24;
    for (s32 shift = 0; shift < 24; shift += 8) out |= (u32)(s32)((f32)((tint >> shift) & 0xFF) * k) << shift;
    return out;
}

// Solid fragments plainly (scaled when they are); fading ones through the constant-alpha state,
// tinted by their fade colour. The burst draws with its first fragment's list, and nothing
// without it (a list the data module lacks: its lookup said so once) or its textures.
void DebrisDisplay(Task* task) {
    const DebrisFragment* frags = DebrisFragments(task);
    if (!frags || !DataTextureListSetIfLoaded(frags[0].texlist, "door debris")) return;
    for (s32 i = 0; i < DEBRIS_MAX; i++) {
        const DebrisFragment& f = frags[i];
        // The push comes last in the test, so a skipped fragment leaves nothing on the matrix
        // stack to pop.
        if (!f.alive || !f.model || !kzPushMatrix()) continue;
        auto* model = static_cast<KZS_CHUNK_MODEL*>(f.model);
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, f.pos.x, f.pos.y, f.pos.z);
        if (f.ang[2]) kzRotateZ(m, (KZS_ANGLE)f.ang[2]);
        if (f.ang[1]) kzRotateY(m, (KZS_ANGLE)f.ang[1]);
        if (f.ang[0]) kzRotateX(m, (KZS_ANGLE)f.ang[0]);
        if (f.solid) {
            if (f.scaled)
                DrawModelScaled(&f.scale, model);
            else
                kzDrawModel(model);
        } else {
            const u32 colour = DebrisFadeColour(f.tint, f.age, f.life);
            // These are globals shared with other drawing, so they are saved here and put back
            // after each fading fragment.
            const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
            DrawCtrlFlags = flags | 0x800u;
            StripFlagAndMask = 0xFF;
            StripFlagOrMask = 0x800;
            if (f.scaled)
                DrawModelScaledTinted(&f.scale, colour, model);
            else
                ModelDrawTinted(colour, model);
            DrawCtrlFlags = flags;
            StripFlagAndMask = andMask;
            StripFlagOrMask = orMask;
        }
        kzPopMatrix();
    }
}

void DebrisFree(Task* task) {
    if (task->work16) MEM_FREE(task->work16);
    // Once cleared, DebrisFragments returns null and a later free does nothing.
    task->work16 = nullptr;
}

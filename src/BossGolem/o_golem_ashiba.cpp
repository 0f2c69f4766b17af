// The golem arena's platforms (see o_golem_ashiba.h).
#include "src/BossGolem/o_golem_ashiba.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

// Indexed by place in the ring. An entry stays null when its task or work could not be made, and
// AshibaDestroy nulls it again, so lookups go through At or test for null.
Task* AshibaTable[ASHIBA_COUNT] = {};
s32 AshibaShakeEndSound = 11;

namespace {
constexpr const char* kFile = "o_golem_ashiba";
constexpr f32 kRadius = 210.0f;
constexpr f32 kHeight = 200.0f;

// The platform's land: a top slab 80 wide and 90 deep along the ring's radius, and the body
// under it.
const ComObjBlock& Top() {
    // The numbers are half width, bottom, top and half depth, so the slab's upper face lies
    // exactly at the platform's position. At height 200 the slab spans 190 to 200 and the body
    // under it 0 to 190.
    static ComObjBlock block;
    ComObjBlockOnce(&block, 40.0f, -10.0f, 0.0f, 45.0f);
    return block;
}
const ComObjBlock& Body() {
    static ComObjBlock block;
    ComObjBlockOnce(&block, 30.0f, -200.0f, -10.0f, 30.0f);
    return block;
}
// The platform's models by parity (even, odd): the intact mesh model, the crack motion and the
// mesh object it moves, and the texture list.
struct ParityModels {
    KZS_MESH_MODEL* intact;
    KZS_OBJECT* crackObject;
    const KZS_MOTION* crack;
    KZS_TEXTURE_LIST* tex;
};
// Each name has its own static cache, so even and odd lookups never share one. A result can be
// null, and the callers test for that before drawing or reading the motion.
ParityModels Models(s32 parity) {
    static DataExportCache intact[2], crackObject[2], crack[2], tex[2];
    const char* user = "AshibaDisplay";
    if (parity == 0)
        return {static_cast<KZS_MESH_MODEL*>(DataExportOnce(&intact[0], "mesh_golem_ashiba0", user)),
                static_cast<KZS_OBJECT*>(DataExportOnce(&crackObject[0], "meshobject_golem_ashiba_crack0", user)),
                static_cast<const KZS_MOTION*>(DataExportOnce(&crack[0], "motion_golem_ashiba_crack0", user)),
                static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&tex[0], "texlist_golem_ashiba0", user))};
    return {static_cast<KZS_MESH_MODEL*>(DataExportOnce(&intact[1], "mesh_golem_ashiba1", user)),
            static_cast<KZS_OBJECT*>(DataExportOnce(&crackObject[1], "meshobject_golem_ashiba_crack1", user)),
            static_cast<const KZS_MOTION*>(DataExportOnce(&crack[1], "motion_golem_ashiba_crack1", user)),
            static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&tex[1], "texlist_golem_ashiba1", user))};
}

// ---- Broken parts: the pieces an even platform breaks into ----
constexpr s32 kBrokenMax = 25;
using BrokenPart = GolemFlyingPiece;

BrokenPart* PartsOf(const Task* t) {
    return reinterpret_cast<BrokenPart*>(t->work16);
}
// Spreads a value by a tenth either way: r from 0 to 1 gives 0.9 to 1.1.
f32 Around(f32 r) {
    return r * 0.2f + 0.9f;
}
void BrokenDust(const KZS_VECTOR& at, f32 length, f32 scale) {
    const KZS_VECTOR v = {Around(BossRandom()), Around(BossRandom()), Around(BossRandom())};
    ParticleSpawnRandomDirAlt(&at, &v, length, scale);
}

void BrokenPartsFree(Task* t) {
    if (BrokenPart* p = PartsOf(t)) MemFreeG(p, kFile, __LINE__);
    t->work16 = nullptr;
}

// Steps the pieces and counts those still flying into spare, which on this task is a piece count
// and not a ring index. The task retires itself once none is left, and its destructor frees the
// array.
void BrokenPartsExec(Task* t) {
    BrokenPart* parts = PartsOf(t);
    if (!parts) return;
    u32 live = 0;
    for (s32 i = 0; i < kBrokenMax; i++) {
        BrokenPart& p = parts[i];
        if (!p.live) continue;
        if (!GolemFlyingPieceStep(&p, 0.997f)) continue;
        live++;
    }
    t->spare = live;
    if (!live) TaskRetire(t);
}

void BrokenPartsDisplay(Task* t) {
    BrokenPart* parts = PartsOf(t);
    if (!parts) return;
    for (s32 i = 0; i < kBrokenMax; i++) {
        const BrokenPart& p = parts[i];
        // Nothing without its list's textures.
        if (!p.live || !p.model || !DataTextureListHolds(p.texList, "BrokenPartsDisplay") || !kzPushMatrix())
            continue;
        // A piece without a life counts as fully aged, which avoids dividing by zero and gives it
        // no alpha.
        const f32 k = p.life > 0 ? (f32)p.age / (f32)p.life : 1.0f;
        const f32 grey = (1.0f - k) * 255.0f;
        // Full alpha until fadeStart, then a straight fall to 0 at the end of life.
        // AshibaBrokenPartsCreate sets fadeStart 0, so those pieces fade from the start: at age 45
        // of 90, k is 0.5, grey and alpha are both 127 and the tint is 7F7F7F7F in hex.
        const f32 alpha = k < p.fadeStart ? 255.0f : (1.0f - k) / (1.0f - p.fadeStart) * 255.0f;
        // Clamped before the conversion, since a negative float turned into an unsigned integer is
        // undefined, and an age past the life would make one.
        const auto channel = [](f32 v) { return (u32)(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v); };
        const u32 c = channel(grey);
        const u32 tint = channel(alpha) << 24 | c << 16 | c << 8 | c;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, p.pos.x, p.pos.y, p.pos.z);
        kzRotateZYX(m, (KZS_ANGLE)p.ang[2], (KZS_ANGLE)p.ang[1], (KZS_ANGLE)p.ang[0]);
        kzSetTextureList(p.texList);
        ModelDrawTinted(tint, p.model);
        kzPopMatrix();
    }
}

// A copy of the block's node at the owner's place and heading, registered with the word given.
void Register(KZS_OBJECT* slot, const ComObjBlock& block, Task* owner, u32 attr) {
    const TaskData1* d = owner->data1;
    *slot = block.node;
    slot->evalFlags &= ~3u;
    slot->pos[0] = d->pos.x;
    slot->pos[1] = d->pos.y;
    slot->pos[2] = d->pos.z;
    slot->ang[0] = slot->ang[2] = 0;
    slot->ang[1] = d->ang[1];
    DynColliAdd(attr, slot, owner);
}

s32 Number(const Task* t) {
    return (s32)t->spare;
}
// The hit count is kept as an integer in the bits of the float scale.z: 0 untouched, 1 or 2 sunk,
// 3 broken. Reading or writing scale.z as a float would give a meaningless count.
s32& CountWord(TaskData1* d) {
    return *reinterpret_cast<s32*>(&d->scale.z);
}
// Gives both carry records this frame's movement. It has to run on still frames too, so that a
// zero replaces the last movement.
void CarryMove(Task* t, const KZS_VECTOR& move) {
    if (!t->work56) return;
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(t->work56);
    carry[0].move = move;
    carry[1].move = move;
}
void ShakeClear(AshibaWork* w) {
    w->shake = {0.0f, 0.0f, 0.0f};
    w->shakeVel = {0.0f, 0.0f, 0.0f};
    w->counter = 0;
    w->crackFrame = 0.0f;
}
// Starts the shake from rest with a mostly vertical kick. The caller must have set scale.x to the
// height to sink to and scale.y to 0, because Sink follows the shake and uses both.
void ShakeStart(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    w->shake = {0.0f, 0.0f, 0.0f};
    w->shakeVel = {0.1f, 1.0f, 0.2f};
    w->tiltX = 64;
    w->tiltZ = 32;
    w->counter = 0;
    t->data1->byte3 = ASHIBA_SHAKE;
}
Task* At(s32 i) {
    return i >= 0 && i < ASHIBA_COUNT ? AshibaTable[i] : nullptr;
}
void Sound(Task* t, s32 id, s32 volume) {
    SeStart((SeId)id, t, 0, 0);
    SeSetVolume(t, (SeId)id, (s8)volume);
}

// A damped spring on each axis: the offset moves by the velocity, which then loses a tenth and is
// pulled back by 1.99 times the offset. On y the first steps give offsets 1, -0.09 and -0.89. The
// swing shrinks by about 5% a frame, so little of it is left when the 60 frames are up.
void Shake(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    f32* o = &w->shake.x;
    f32* v = &w->shakeVel.x;
    for (int k = 0; k < 3; k++) {
        o[k] += v[k];
        v[k] = v[k] * 0.9f - o[k] * 1.99f;
    }
    if (++w->counter >= 60) {
        t->data1->byte3 = ASHIBA_SINK;
        // Also puts crackFrame back to 0, so the crack motion starts from its beginning in Sink.
        ShakeClear(w);
        Sound(t, AshibaShakeEndSound, 25);
    }
}

// Falls to scale.x with scale.y as the velocity, which gains 0.08 a frame less a slight drag. The
// usual 15 units take about 20 frames, while the crack motion plays alongside.
void Sink(Task* t) {
    TaskData1* d = t->data1;
    AshibaWork* w = AshibaWorkOf(t);
    d->scale.y -= 0.08f;
    d->scale.y *= 0.997f;
    d->pos.y += d->scale.y;
    if (w->crackFrame < 36.0f) w->crackFrame += 1.0f;
    if (d->pos.y <= d->scale.x) {
        if (PlayerData1Tbl[0]) {
            //! 100 / distance, but the full 100 within 1 rather than an endless shake.
            const f32 dist = kzDistance(&PlayerData1Tbl[0]->pos, &d->pos);
            CameraScreens[0].shakeState = 1;
            CameraScreens[0].shakeCount = 2;
            CameraScreens[0].shakeAmp = dist > 1.0f ? 100.0f / dist : 100.0f;
        }
        // The fall is usually shorter than 36 frames, so the motion jumps to frame 36 on landing
        // and Crack always goes on from the same point.
        w->crackFrame = 36.0f;
        d->pos.y = d->scale.x;
        w->counter = 0;
        d->byte3 = ASHIBA_CRACK;
    }
}

// The crack runs to the last frame of the platform's own crack motion (of its parity); without
// that motion, to the last of ASHIBA_CRACK_FRAMES.
f32 CrackLastFrame(const Task* t) {
    const KZS_MOTION* crack = Models(Number(t) & 1).crack;
    return crack && crack->frameCount > 0 ? (f32)(crack->frameCount - 1) : (f32)(ASHIBA_CRACK_FRAMES - 1);
}

// Plays the rest of the crack motion on the spot. With a motion of 60 frames it steps from 36 to
// 59, and the next call asks for idle; one of 37 frames or fewer ends at the first call.
void Crack(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    if (w->crackFrame < CrackLastFrame(t)) {
        w->crackFrame += 1.0f;
        return;
    }
    t->data1->byte3 = ASHIBA_IDLE;
    ShakeClear(w);
}

// Climbs at the constant speed set by AshibaRestoreAll and clamps to the target, so rounding in
// the steps can't leave the platform too high.
void Rise(Task* t) {
    TaskData1* d = t->data1;
    d->pos.y += d->scale.y;
    if (d->pos.y >= d->scale.x) {
        d->pos.y = d->scale.x;
        d->scale.y = 0.0f;
        d->byte3 = ASHIBA_IDLE;
    }
}

// A revived platform stays in this action, undrawn, until StageLost is set.
void Revive(Task* t) {
    if (StageLost) t->data1->byte3 = ASHIBA_IDLE;
}
} // namespace

AshibaWork* AshibaWorkOf(const Task* task) {
    return task ? reinterpret_cast<AshibaWork*>(task->work64) : nullptr;
}
// A missing platform reports 3, the same as a broken one, so it never lowers the minimums taken
// below.
s32 AshibaCountOf(const Task* task) {
    return task && task->data1 ? *reinterpret_cast<const s32*>(&task->data1->scale.z) : 3;
}

void AshibaRingCreate() {
    for (s32 i = 0; i < ASHIBA_COUNT; i++) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, AshibaExec, "ObjectAshibaExec");
        if (!t) continue;
        auto* w = static_cast<AshibaWork*>(MemCallocG(1, sizeof(AshibaWork), kFile, __LINE__));
        if (!w) {
            TaskRelease(t);
            continue;
        }
        t->work64 = reinterpret_cast<TaskWork64*>(w);
        t->spare = (u32)i;
        t->disp = AshibaDisplay;
        t->dest = AshibaDestroy;
        AshibaTable[i] = t;
        TaskData1* d = t->data1;
        // A twelfth of the 65536 units in a turn is 5461.33, and the second term makes up the lost
        // thirds, rounding up: i = 1 gives 5462, i = 3 gives exactly 16384, a quarter turn.
        // Without it the error would grow around the ring.
        const KZS_ANGLE a = i * 5461 + (i + 2) / 3;
        d->pos = {kzSin(a) * kRadius, kHeight, kzCos(a) * kRadius};
        d->ang[1] = a;
        d->action = ASHIBA_IDLE;
        d->byte3 = ASHIBA_NO_ACTION;
        d->scale.x = kHeight;
        d->scale.y = 0.0f;
        CountWord(d) = 0;
        w->stand = 1;
        // The body is a child task with its own land slot, kept directly in work64. AshibaWorkOf
        // must therefore not be used on it. A failure here or with the top's slot leaves the
        // platform in place without that land.
        if (Task* body = TaskSpawnChild(TASK_DATA1, AshibaBodyExec, t)) {
            body->dest = AshibaBodyFree;
            if (KZS_OBJECT* slot = LandSlotNew()) {
                body->work64 = reinterpret_cast<TaskWork64*>(slot);
                Register(slot, Body(), body, 0x28400001u);
            }
        }
        if (KZS_OBJECT* slot = LandSlotNew()) {
            w->topSlot = slot;
            Register(slot, Top(), t, 0x28000001u);
        }
    }
}

// Runs the current action: a hit leads through shake, sink and crack back to idle, and a restore
// through rise to idle. The land slot follows the position, which the shake offset is not part of,
// so shaking moves only the drawing.
void AshibaExec(Task* task) {
    TaskData1* d = task->data1;
    AshibaWork* w = AshibaWorkOf(task);
    if (!d || !w) return;
    // byte3 is a request and action is what runs. A request made by an action or by a hit takes
    // effect at the next run, and a later one before then replaces it.
    if (d->byte3 != ASHIBA_NO_ACTION) {
        d->action = d->byte3;
        d->byte3 = ASHIBA_NO_ACTION;
    }
    // Taken after any change made from outside, so only movement from the actions below reaches
    // the carry records. The jump to full height in AshibaReviveBroken does not.
    const f32 y0 = d->pos.y;
    switch (d->action) {
    case ASHIBA_SHAKE:
        Shake(task);
        break;
    case ASHIBA_SINK:
        Sink(task);
        break;
    case ASHIBA_CRACK:
        Crack(task);
        break;
    case ASHIBA_RISE:
        Rise(task);
        break;
    case ASHIBA_REVIVED:
        Revive(task);
        break;
    default:
        break;
    }
    CarryMove(task, {0.0f, d->pos.y - y0, 0.0f});
    if (w->topSlot) {
        w->topSlot->pos[0] = d->pos.x;
        w->topSlot->pos[1] = d->pos.y;
        w->topSlot->pos[2] = d->pos.z;
    }
    if (w->stand && PlayerInSphere(&d->pos, 97.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

// Copies the top's position every frame, so the body's land sinks and rises with the slab. The
// player test also depends on the top's stand flag, since the body has none.
void AshibaBodyExec(Task* task) {
    Task* top = task->parent;
    TaskData1* d = task->data1;
    if (!top || !top->data1 || !d) return;
    d->pos = top->data1->pos;
    if (auto* slot = reinterpret_cast<KZS_OBJECT*>(task->work64)) {
        slot->pos[0] = d->pos.x;
        slot->pos[1] = d->pos.y;
        slot->pos[2] = d->pos.z;
    }
    const AshibaWork* w = AshibaWorkOf(top);
    if (w && w->stand && PlayerInSphere(&d->pos, 85.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void AshibaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const AshibaWork* w = AshibaWorkOf(task);
    if (!d || !w || d->action == ASHIBA_GONE || d->action == ASHIBA_REVIVED) return;
    const ParityModels models = Models(Number(task) & 1);
    const bool cracking = d->action == ASHIBA_SINK || d->action == ASHIBA_CRACK;
    // Golem E's arena draws both parities with the one list; nothing is drawn without its textures.
    KZS_TEXTURE_LIST* tex =
        GolemStageCurrent && GolemStageCurrent->platformsOneList ? Models(0).tex : models.tex;
    // The matrix push comes last in the test: every earlier reason to return leaves the stack
    // untouched, and a successful push is matched by the pop at the end.
    if ((cracking ? !(models.crack && models.crackObject) : !models.intact) ||
        !DataTextureListHolds(tex, "AshibaDisplay") || !kzPushMatrix())
        return;
    DrawCtrlSet(0x2400);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (d->action == ASHIBA_SHAKE) {
        // Applied after the heading, so the offset runs along the platform's own axes. The tilt
        // follows the vertical offset: at 1 it is 64 angle units about x, roughly a third of a
        // degree, and half that about z.
        kzTranslate(m, w->shake.x, w->shake.y, w->shake.z);
        kzRotateZ(m, (KZS_ANGLE)(32.0f * w->shake.y));
        kzRotateX(m, (KZS_ANGLE)(64.0f * w->shake.y));
    }
    kzSetTextureList(tex);
    PointLightPick(&d->pos, 87.0f);
    PointLightSwitchOn(&d->pos, d->ang);
    if (cracking)
        kzDrawMeshMotion(models.crack, models.crackObject, w->crackFrame);
    else
        kzDrawMeshModel(models.intact);
    PointLightSwitchOff();
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void AshibaDestroy(Task* task) {
    const s32 i = Number(task);
    // Cleared only if the entry is still this task, so a newer platform in the same place keeps
    // its entry.
    if (i >= 0 && i < ASHIBA_COUNT && AshibaTable[i] == task) AshibaTable[i] = nullptr;
    if (AshibaWork* w = AshibaWorkOf(task)) {
        if (w->topSlot) {
            // The land is taken out of the collision list before its slot is freed, or the list
            // would still refer to a freed slot.
            DynColliRemove(task, w->topSlot);
            LandSlotFree(w->topSlot);
            w->topSlot = nullptr;
        }
    }
}

void AshibaBodyFree(Task* task) {
    if (auto* slot = reinterpret_cast<KZS_OBJECT*>(task->work64)) {
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    task->work64 = nullptr;
}

s32 AshibaCount(s32 i) {
    Task* t = At(i);
    return t ? AshibaCountOf(t) : 3;
}

// The lowest count of a platform and its two neighbours, wrapping round the ring: i = 0 looks at
// 11, 0 and 1. It is 3 only when all three are broken or absent.
s32 AshibaCountAround(s32 i) {
    s32 c = AshibaCount(((i % 12) + 12) % 12);
    for (s32 n : {(i + 11) % 12, (i + 1) % 12}) {
        const s32 k = AshibaCount(n);
        if (k < c) c = k;
    }
    return c;
}

// An odd platform never gets past 2, so while one exists the result is at most 2.
s32 AshibaLowestCount() {
    s32 c = 3;
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        if (AshibaCount(i) < c) c = AshibaCount(i);
    return c;
}

// Each of the first two hits sinks the platform 15 below its present height: from 200 to 185, then
// to 170. The third breaks an even platform; an odd one is held at 2 and doesn't shake again.
void AshibaHit(s32 i) {
    Task* t = At(i);
    if (!t) return;
    TaskData1* d = t->data1;
    d->scale.x = d->pos.y - 15.0f;
    // The last fall leaves its speed here, and without the reset the next one would start with it.
    d->scale.y = 0.0f;
    if (++CountWord(d) >= 3) {
        if ((i & 1) == 0) {
            AshibaBreak(i);
        } else {
            CountWord(d) = 2;
        }
        return;
    }
    ShakeStart(t);
}

// The shorter form: the first hit sinks the platform, the second breaks an even one. An odd
// platform ignores further hits, and a broken one, at 3, isn't broken again.
void AshibaHitE(s32 i) {
    Task* t = At(i);
    if (!t) return;
    TaskData1* d = t->data1;
    if (CountWord(d) == 0) {
        CountWord(d) = 1;
        d->scale.x = d->pos.y - 15.0f;
        d->scale.y = 0.0f;
        ShakeStart(t);
    } else if (CountWord(d) == 1 && (i & 1) == 0) {
        AshibaBreak(i);
    }
}

// Breaks an even platform whatever its count. Clearing stand ends the player tests of both top and
// body, and the pieces take their place from the position and heading, which are left as they
// were.
void AshibaBreak(s32 i) {
    Task* t = At(i);
    if (!t || (i & 1)) return;
    AshibaWork* w = AshibaWorkOf(t);
    if (w) w->stand = 0;
    CountWord(t->data1) = 3;
    t->data1->byte3 = ASHIBA_GONE;
    AshibaBrokenPartsCreate(t);
}

Task* AshibaBrokenPartsCreate(const Task* platform) {
    static DataExportCache listCache, texCache;
    auto* list = static_cast<KZS_OBJECT*>(DataExportOnce(&listCache, "object_golem_ashiba_broken", "AshibaBrokenPartsCreate"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&texCache, "texlist_golem_ashiba0", "AshibaBrokenPartsCreate"));
    if (!platform || !platform->data1 || !list) return nullptr;
    // The list is walked by hand below: a damaged one (a loop, too deep) gives no pieces.
    if (DataTreeNodes(list, "AshibaBrokenPartsCreate") < 0) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 2, BrokenPartsExec, "AshibaBrokenPartsExec");
    if (!t) return nullptr;
    auto* parts = static_cast<BrokenPart*>(MemCallocG(kBrokenMax, sizeof(BrokenPart), kFile, __LINE__));
    if (!parts) {
        TaskRelease(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(parts);
    t->disp = BrokenPartsDisplay;
    t->dest = BrokenPartsFree;
    const TaskData1* d = platform->data1;
    const KZS_ANGLE yaw = d->ang[1];
    const f32 c = kzCos(yaw), s = kzSin(yaw);
    // The list's nodes in tree order: each node, its children, then its siblings.
    const KZS_OBJECT* stack[kBrokenMax];
    s32 depth = 0, n = 0;
    if (list) stack[depth++] = list;
    while (depth > 0 && n < kBrokenMax) {
        const KZS_OBJECT* node = stack[--depth];
        // The sibling is pushed first so that the child is popped first. A node without a model
        // gives no piece, but its children and siblings are still visited.
        if (node->sibling && depth < kBrokenMax) stack[depth++] = node->sibling;
        if (node->child && depth < kBrokenMax) stack[depth++] = node->child;
        if (!node->model) continue;
        BrokenPart& p = parts[n++];
        p.model = static_cast<KZS_CHUNK_MODEL*>(node->model);
        p.texList = tex;
        p.live = 1;
        // The node's position is turned by the platform's heading and moved to its place. It is
        // taken relative to the platform and not to the parent node: at a quarter turn, a node at
        // x = 10 lands at z = -10.
        p.pos = {c * node->pos[0] + s * node->pos[2] + d->pos.x, node->pos[1] + d->pos.y,
                 c * node->pos[2] - s * node->pos[0] + d->pos.z};
        p.ang[0] = node->ang[0];
        p.ang[1] = node->ang[1] + yaw;
        p.ang[2] = node->ang[2];
        p.scale = {1.0f, 1.0f, 1.0f};
        // Each axis turns at about 921 to 1126 units, in either direction.
        for (s32& spin : p.spin)
            spin = (s32)(Around(BossRandom()) * 1024.0f) * (BossRandom() < 0.5f ? -1 : 1);
        p.life = 90;
        p.fadeStart = 0.0f;
        p.trail = 1;
        if (BossRandom() < 0.1f) BrokenDust(p.pos, Around(BossRandom()) * 20.0f, (BossRandom() * 0.4f + 0.8f) * 10.0f);
    }
    t->spare = (u32)n;
    return t;
}

// The same state as after AshibaBreak but without flying pieces. The count of 3 lets
// AshibaReviveBroken bring the platform back.
void AshibaPreBreak(s32 i) {
    Task* t = At(i);
    if (!t || (i & 1)) return;
    if (AshibaWork* w = AshibaWorkOf(t)) w->stand = 0;
    CountWord(t->data1) = 3;
    t->data1->byte3 = ASHIBA_GONE;
}

void AshibaRestoreAll() {
    for (Task* t : AshibaTable) {
        if (!t) continue;
        TaskData1* d = t->data1;
        // Only sunk platforms rise. Broken ones, at 3, are left to AshibaReviveBroken.
        const s32 c = CountWord(d);
        if (c != 1 && c != 2) continue;
        d->scale.x = kHeight;
        // Any depth takes about 240 frames: from 170 the speed is 30 / 240 = 0.125 a frame. A
        // platform still at full height gets speed 0, and Rise ends at its first step.
        d->scale.y = (kHeight - d->pos.y) / 240.0f;
        CountWord(d) = 0;
        d->byte3 = ASHIBA_RISE;
    }
}

void AshibaReviveBroken() {
    for (Task* t : AshibaTable) {
        if (!t) continue;
        TaskData1* d = t->data1;
        if (CountWord(d) != 3) continue;
        // Set directly to full height with no rise, and the speed is cleared so that nothing is
        // left over from an earlier fall.
        d->pos.y = kHeight;
        d->scale.x = kHeight;
        d->scale.y = 0.0f;
        CountWord(d) = 0;
        if (AshibaWork* w = AshibaWorkOf(t)) w->stand = 1;
        d->byte3 = ASHIBA_REVIVED;
    }
}

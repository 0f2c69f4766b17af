// Crusher block: its four states by mode and switch, the drop onto a player beneath, the bounce,
// the solid land that players stand on and ride, and the crushing boxes while it falls.
#include "src/OBJECT/o_bunchin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/stage_draw.h"

// Moves a block between a raised rest and the ground and hands its height on to what depends on
// it. Step runs the cycle of waiting, falling, settling and rising; the mode in ang[0] and a
// switch decide when it leaves a state. The height is an offset from the task's position, and the
// exec passes each frame's value to the land node, the carry entries and the ride shape, while the
// display reads the same value. The speed lives outside the record, as float bits in the task's
// user word. This flag hides the chain of each block.
u8 BunchinChainHidden = 0;

namespace {
const char kFile[] = "o_bunchin";

// The block's land template is the data module's (the node rides 20 above the block's base).
const KZS_OBJECT* Slab() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_bunchin_cl_block", "crusher block"));
}

enum { SHAPE_RIDE = 0, SHAPE_CRUSH = 1, SHAPE_LOWER = 2 };

// The two boxes start disabled; their half widths of 20 are replaced by scaled ones at creation.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 20.0f, 0}, 6.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0, 0, COLLI_ATTR_DISABLED, {0, 7.5f, 0}, 20.0f, 7.5f, 20.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0, 0, COLLI_ATTR_DISABLED, {0, -8.5f, 0}, 20.0f, 7.5f, 20.0f, 0, {0, 0, 0}},
};

s32 Mode(const TaskData1* d) {
    return d->ang[0] & 3;
}

// Switch state of the block's switch number; a number beyond the 32 switches is never on.
bool SwitchOn(const TaskData1* d) {
    const s32 n = d->ang[2] & 0xFF;
    return n < SWITCH_COUNT && (SwitchFlags[n] & SWITCH_ON);
}

f32 HalfX(const TaskData1* d) {
    return 20.0f * (d->scale.x + 1.0f);
}
f32 HalfZ(const TaskData1* d) {
    return 20.0f * (d->scale.z + 1.0f);
}
// The sign of scale.y is dropped, so the raised rest is at least 30: -10 gives 40.
f32 Top(const TaskData1* d) {
    return std::fabs(d->scale.y) + 30.0f;
}

void SetSpeed(Task* t, f32 v) {
    // Copies the bits, not the value: BunchinSpeed reads them back the same way, and a plain
    // assignment to the word could convert the float.
    std::memcpy(&t->userWord, &v, sizeof(v));
}

// A standing player inside the footprint widened by 20: the drop target (at most 0), or 1 when
// there is none.
f32 PlayerBeneath(const TaskData1* d) {
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* pd = PlayerData1Tbl[i];
        if (!pd || !(pd->status & 0x3)) continue;
        if (!PointInTurnedBox(&pd->pos, &d->pos, d->ang[1], HalfX(d) + 20.0f, 1000.0f, HalfZ(d) + 20.0f))
            continue;
        // The first player found decides. One 12 below the block's base gives -12; one above it
        // gives 0, so the block never falls to a target above its base.
        return std::min(pd->pos.y - d->pos.y, 0.0f);
    }
    return 1.0f;
}

void Boxes(Task* task, bool on) {
    for (s32 s : {SHAPE_CRUSH, SHAPE_LOWER}) {
        if (on)
            ColliShapeEnable(task, s);
        else
            ColliShapeDisable(task, s);
    }
}

void Fall(TaskData1* d, BunchinWork* w, f32 target) {
    // The speed is left alone; it is 0 by now, set at creation and again before each rise.
    w->target = target;
    d->index = BUNCHIN_FALLING;
}

void Land(Task* task, TaskData1* d, BunchinWork* w) {
    // The speed is kept, and LANDED turns it into the bounce; the boxes go off so that they take
    // no part in it.
    w->height = w->target;
    d->index = BUNCHIN_LANDED;
    d->timer = 0;
    Boxes(task, false);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + w->height, d->pos.z};
    DustRectBurstD(&at, d->ang, HalfX(d) - 5.0f, HalfZ(d) - 5.0f, 1.0f, 0.02f, 1.0f);
    // One and a half times the footprint's diagonal: a plain 40 by 40 block is felt within about
    // 85.
    const f32 reach = 1.5f * std::sqrt(4.0f * HalfX(d) * HalfX(d) + 4.0f * HalfZ(d) * HalfZ(d));
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* pd = PlayerData1Tbl[i];
        if (!pd) continue;
        const f32 dx = pd->pos.x - at.x, dy = pd->pos.y - at.y, dz = pd->pos.z - at.z;
        if (dx * dx + dy * dy + dz * dz < reach * reach) VibStart(i, 20, 0, 5);
    }
    SeStartAt(SE_BUNCHIN_LAND, &at, nullptr, 0, 50);
}

void Step(Task* task, TaskData1* d, BunchinWork* w) {
    f32 speed = BunchinSpeed(task);
    const s32 mode = Mode(d);
    switch (d->index) {
    case BUNCHIN_UP:
        // Mode 0 drops without waiting, and so does mode 3 while its switch is off.
        if (mode == 0 || (mode == 3 && !SwitchOn(d))) {
            Fall(d, w, 0.0f);
        } else if (mode == 2 && SwitchOn(d)) {
            // With the switch on, mode 2 moves to RISING, where it is held at the top and does not
            // look for players.
            w->target = 0.0f;
            d->index = BUNCHIN_RISING;
        } else if (mode != 3) {
            const f32 t = PlayerBeneath(d);
            if (t <= 0.0f) Fall(d, w, t);
        }
        break;
    case BUNCHIN_RISING: {
        w->height += 0.5f;
        // Modes 0 and 3 get 1 here, so they rise to the top without watching for players.
        const f32 t = mode == 1 || (mode == 2 && !SwitchOn(d)) ? PlayerBeneath(d) : 1.0f;
        if (mode == 2 && SwitchOn(d)) {
            w->height = std::min(w->height, Top(d));
        } else if (t <= 0.0f) {
            Fall(d, w, t);
        } else if (w->height >= Top(d)) {
            w->height = Top(d);
            d->index = BUNCHIN_UP;
        }
        break;
    }
    case BUNCHIN_FALLING: {
        // The old speed moves the block before the new one is worked out: from rest the first
        // frame moves 0, the second 0.2 down and the third about 0.4.
        w->height += speed;
        speed = speed * 0.992f - 0.2f;
        Boxes(task, true);
        // The upper box follows the falling underside, reaching from it to 15 higher; the lower
        // one waits just below the landing level, its top 1 under the target.
        const KZS_VECTOR crush = {0.0f, w->height + 7.5f, 0.0f};
        const KZS_VECTOR lower = {0.0f, w->target - 8.5f, 0.0f};
        ColliShapeSetCenter(task, SHAPE_CRUSH, &crush);
        ColliShapeSetCenter(task, SHAPE_LOWER, &lower);
        if (w->height < w->target) Land(task, d, w);
        break;
    }
    case BUNCHIN_LANDED:
        // Besides the steady pull, 0.3 of the height above the target draws the block down;
        // passing the target sets it back there with 30% of its speed upward, so -2 becomes 0.6.
        speed = speed * 0.985f - 0.2f - (w->height - w->target) * 0.3f;
        w->height += speed;
        if (w->height < w->target) {
            w->height = w->target;
            speed = std::fabs(speed) * 0.3f;
        }
        if (d->timer < 50) {
            d->timer++;
            break;
        }
        // The 50 frames down are over, but mode 2 still waits for its switch and mode 1 for the
        // space beneath to clear.
        if ((mode == 2 && !SwitchOn(d)) || (mode == 1 && PlayerBeneath(d) <= 0.0f)) break;
        speed = 0.0f;
        w->height = w->target;
        d->index = BUNCHIN_RISING;
        break;
    default:
        break;
    }
    SetSpeed(task, speed);
}

// Whether player i's body touched the crushing box in the last collision pass.
bool TouchesCrushBox(const TaskData1* d, s32 i) {
    const ColliInfo* c = d->colli;
    if (!c || !(c->flags & COLLI_HIT) || !PlayerTaskTbl[i]) return false;
    for (s32 k = 0; k < c->hitCount && k < COLLI_HIT_MAX; k++)
        if (c->hits[k].ownShape == SHAPE_CRUSH && c->hits[k].other == PlayerTaskTbl[i]) return true;
    return false;
}

// A player caught against the crushing face and standing within the footprint is put on top.
void Carry(const TaskData1* d, const BunchinWork* w) {
    const f32 top = d->pos.y + w->height + 15.0f;
    const KZS_VECTOR centre = {d->pos.x, top, d->pos.z};
    for (s32 i = 0; i < 2; i++) {
        TaskData1* pd = PlayerData1Tbl[i];
        if (!pd || !(pd->status & 0x3) || !TouchesCrushBox(d, i)) continue;
        if (!PointInTurnedBox(&pd->pos, &centre, d->ang[1], HalfX(d) + 10.0f, 20.0f, HalfZ(d) + 10.0f))
            continue;
        KZS_VECTOR at;
        if (!PlayerHistoryGet(i, &at, nullptr, 0)) continue;
        at.y = top;
        PlayerHistorySetPos(i, &at, 0);
        pd->pos.y = top;
    }
}

// The block's texture list, chain, two lamp parts and block are the data module's.
const char* const kBlockNames[5] = {"texlist_bunchin", "object_bunchin_chain", "object_bunchin_lamp0",
                                    "object_bunchin_lamp1", "object_bunchin"};
DataExportTable<5> g_block = {kBlockNames, "crusher block"};

// Raised by its height + 20 and turned by its y angle: the chain (unless hidden), then scaled to
// its size the two lamps (dark while a switch holds the block, else glowing toward white) and
// the block.
void BunchinDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const BunchinWork* w = BunchinWorkOf(task);
    if (!w) return;
    if (!g_block.SetList(0)) return; // nothing without its own list
    auto* chain = static_cast<KZS_OBJECT*>(g_block.Get(1));
    auto* lamp0 = static_cast<KZS_OBJECT*>(g_block.Get(2));
    auto* lamp1 = static_cast<KZS_OBJECT*>(g_block.Get(3));
    auto* block = static_cast<KZS_OBJECT*>(g_block.Get(4));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // The same 20 is added to the land node's height, which keeps the drawn block and the solid
    // one together.
    kzTranslate(m, d->pos.x, d->pos.y + w->height + 20.0f, d->pos.z);
    kzRotateY(m, d->ang[1]);
    // Drawn before the scaling, so the chain keeps its width on a widened block.
    if (chain && !BunchinChainHidden) kzDrawObject(chain);
    kzScale(d->scale.x + 1.0f, 1.0f, d->scale.z + 1.0f);
    const s32 mode = Mode(d);
    const bool held = (mode == 2 || mode == 3) && SwitchOn(d);
    u32 tint0 = 0xFF101010u, tint1 = 0xFF202020u;
    if (!held) {
        tint0 = ArgbLerp(tint0, 0xFFFFFFFFu, kzSin((KZS_ANGLE)(2304 * GameFrameCount)) * 0.5f + 0.5f);
        tint1 = ArgbLerp(tint1, 0xFFFFFFFFu, FrameBlinkFactor(15, 30, 5));
    }
    if (lamp0) ObjectDrawColour(lamp0, tint0);
    if (lamp1) ObjectDrawColour(lamp1, tint1);
    if (block) kzDrawObject(block);
    kzPopMatrix();
}

// The special pass: the block's mesh seen from above into its shade texture, then a projected
// light with that texture that darkens the floor under the block.
void BunchinShadeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    BunchinWork* w = BunchinWorkOf(task);
    if (!d || !w || !w->shade.texture) return;
    static DataExportCache top;
    auto* mesh = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&top, "mesh_bunchin_top", "crusher block"));
    const f32 sx = d->scale.x + 1.0f, sz = d->scale.z + 1.0f;
    // Grows with the footprint's diagonal and feeds both the texture pass and the light, so the
    // two keep the same proportion.
    const f32 s = std::sqrt(sx * sx + sz * sz);
    RenderTexBegin(&w->shade, 1.0f, 1.05f * s, 0.0f, &d->pos);
    if (mesh && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y + w->height + 20.0f, d->pos.z);
        kzRotateY(m, d->ang[1]);
        DrawMeshModelScaled(mesh, sx, 1.0f, sz);
        kzPopMatrix();
    }
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 20.0f * s, &w->shade.slot, (u32)(uintptr_t)&w->shade, &w->shade.texMatrix);
}

void BunchinFree(Task* task) {
    BunchinWork* w = BunchinWorkOf(task);
    if (!w) return;
    // Shade and land node are reached through the record, so they are released before it.
    RenderTexRelease(&w->shade);
    if (w->land) {
        DynColliRemove(task, w->land);
        LandSlotFree(w->land);
    }
    MemFreeG(w, kFile, 349);
    task->work64 = nullptr;
}

void BunchinExec(Task* task) {
    TaskData1* d = task->data1;
    BunchinWork* w = BunchinWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    // Kept to work out this frame's movement, which is 0 while time is stopped.
    const f32 before = w->height;
    // Stopped time switches the boxes off and freezes height and speed; a falling block turns them
    // on again with its next Step.
    if (TimeStopMask)
        Boxes(task, false);
    else
        Step(task, d, w);
    if (w->land) w->land->pos[1] = d->pos.y + 20.0f + w->height;
    // Both players' carry entries take the block's rise or fall of this frame.
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        for (s32 i = 0; i < 2; i++)
            carry[i].move = {0.0f, w->height - before, 0.0f};
    }
    const f32 reach = (std::max(d->scale.x, d->scale.z) + 1.0f) * ComObjLandRadius(Slab()) + 32.0f;
    if (PlayerInSphere(&d->pos, reach))
        d->status |= BUNCHIN_NEAR;
    else
        d->status &= (u16)~BUNCHIN_NEAR;
    const KZS_VECTOR ride = {0.0f, w->height + 20.0f, 0.0f};
    ColliShapeSetCenter(task, SHAPE_RIDE, &ride);
    if (!(d->ang[0] & BUNCHIN_NO_CARRY)) Carry(d, w);
    // Comes after the centres have moved, so that the radius fits them when the shapes are
    // enlisted.
    ColliCalcRadius(task);
    ColliEnlist(task);
}
} // namespace

BunchinWork* BunchinWorkOf(const Task* task) {
    return SlotAs<BunchinWork*>(task->work64);
}

f32 BunchinSpeed(const Task* task) {
    f32 v;
    std::memcpy(&v, &task->userWord, sizeof(v));
    return v;
}

void BunchinCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    BunchinWork* w = ComObjWorkNew<BunchinWork>(task, kFile, 250, BunchinDisplay, BunchinExec, BunchinFree);
    if (!w) return;
    task->dispExtra = BunchinShadeDisplay;
    d->index = BUNCHIN_UP;
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    SetSpeed(task, 0.0f);
    w->height = Top(d);
    // Negative or huge sizes are limited before the footprint, land scale and boxes are derived
    // from them.
    d->scale.x = std::clamp(d->scale.x, 0.0f, 300.0f);
    d->scale.z = std::clamp(d->scale.z, 0.0f, 300.0f);
    RenderTexCreate(0, nullptr, &w->shade, 32);
    // This warns and goes on: SwitchOn reports such a number as off, so mode 3 drops and mode 2
    // acts as if never switched.
    if ((d->ang[2] & 0xFF) >= SWITCH_COUNT)
        GameLogWarn("BUNCHIN: switch number %d out of range; no switch", (int)(d->ang[2] & 0xFF));
    const f32 sx = d->scale.x + 1.0f, sz = d->scale.z + 1.0f;
    const KZS_OBJECT* tmpl = Slab();
    if (tmpl && tmpl->model && (w->land = LandSlotNew()) != nullptr) {
        LandNodeCopy(w->land, tmpl);
        w->land->evalFlags &= ~7u;
        w->land->scale[0] = sx;
        w->land->scale[1] = 1.0f;
        w->land->scale[2] = sz;
        w->land->pos[0] = d->pos.x;
        w->land->pos[1] = d->pos.y + 20.0f + w->height;
        w->land->pos[2] = d->pos.z;
        w->land->ang[1] = d->ang[1];
        const f32 r = std::max(sx, sz) * ComObjLandRadius(tmpl) + 10.0f;
        DynColliAdd(0x08000001u | LandSizeClass(r), w->land, task);
    }
    if (ColliAttach(task, kShapes, 3, 4) && d->colli) {
        for (s32 s : {SHAPE_CRUSH, SHAPE_LOWER}) {
            d->colli->shapes[s].a = 20.0f * sx;
            d->colli->shapes[s].c = 20.0f * sz;
        }
    }
    // The x and z angles hold settings, not turns, so the block is drawn turned by y alone; bits
    // outside the mode, bit 0x100 and the switch byte are dropped.
    d->ang[0] &= 0x103;
    d->ang[2] &= 0xFF;
}

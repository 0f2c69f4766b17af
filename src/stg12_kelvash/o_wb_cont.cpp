// The sliding cargo platforms (see o_wb_cont.h).
#include "src/stg12_kelvash/o_wb_cont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Runs platforms that slide to and fro between two ends, of three kinds that share one set of
// routines and differ by their row in kKinds. Create allocates a work record, registers its land
// node and adds a collision child; the kind is kept in userWord. Each frame Stg12ContExec moves
// the offset in that record, lets a container be shot off, and then brings child and land node to
// the new place. Data1's action and timer hold the slide's phase, while index bit 0 and byte3 hold
// the container's state. Stg12ContDestruct notes a broken container in the set status, so the
// platform comes back without it.
enum ContKind : s32 { CONT_A = 0, CONT_B = 1, CONT_C = 2 };

KZS_TEXTURE_NAME g_aNames[7] = {{"zud128_mh001", 0, nullptr}, {"zud128_wb003", 0, nullptr}, {"zud64_mh005", 0, nullptr},
                                {"zud64_wb004", 0, nullptr},  {"pr64_15", 0, nullptr},      {"pr64_3", 0, nullptr},
                                {"pr_kage32", 0, nullptr}};
KZS_TEXTURE_NAME g_bNames[6] = {{"zud128_mh001", 0, nullptr}, {"zud64_mh005", 0, nullptr}, {"zud64_wb004", 0, nullptr},
                                {"pr64_15", 0, nullptr},      {"pr64_3", 0, nullptr},      {"pr_kage32", 0, nullptr}};
KZS_TEXTURE_NAME g_cNames[7] = {{"zud128_wb003", 0, nullptr}, {"zud64_mh005", 0, nullptr}, {"zud64_wb004", 0, nullptr},
                                {"pr128_7", 0, nullptr},      {"pr256_2", 0, nullptr},     {"pr64_17", 0, nullptr},
                                {"pr64_3", 0, nullptr}};
// Indexed by kind, in ContKind order; each count must match the length of its name array.
KZS_TEXTURE_LIST g_tex[3] = {{g_aNames, 7}, {g_bNames, 6}, {g_cNames, 7}};
// Each kind's deck and container models, its deck's land node templates intact and broken, and
// its container's piece tree (stage data; the hard-stop kind has a deck only).
enum : s32 { N_DECK, N_BOX, N_LAND, N_LAND_BROKEN, N_PIECES, N_PER_KIND };
// Looked up as kind * N_PER_KIND + entry, so the third kind's broken land is 2 * 5 + 3 = 13. The
// null names of the second kind are not asked for, as its spring flag is false and the container
// code depends on that flag.
const char* const kNames[3 * N_PER_KIND] = {
    "mesh_stg12_conta_deck", "mesh_stg12_conta_box", "object_stg12_cl_conta", "object_stg12_cl_conta_broken",
    "object_stg12_conta_pieces",
    "mesh_stg12_contb_deck", nullptr, "object_stg12_cl_contb", nullptr, nullptr,
    "mesh_stg12_contc_deck", "mesh_stg12_contc_box", "object_stg12_cl_contc", "object_stg12_cl_contc_broken",
    "object_stg12_contc_pieces"};
DataExportTable<3 * N_PER_KIND> g_data = {kNames, "weapons base platform"};

#define BOX(cx, cy, cz, hx, hy, hz) {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {cx, cy, cz}, hx, hy, hz, 0, {0, 0, 0}}
// The deck comes first and the container second: Create and Break switch off shapes[1] when the
// container is gone. The same order holds for kBoxesC.
const ColliShape kBoxesA[2] = {BOX(0.0f, 1.0f, 0.0f, 8.0f, 2.0f, 8.0f), BOX(0.0f, 10.0f, 0.75f, 9.0f, 9.0f, 9.0f)};
const ColliShape kBoxesB[1] = {BOX(0.0f, 0.0f, 0.0f, 8.0f, 2.0f, 10.0f)};
const ColliShape kBoxesC[2] = {BOX(0.0f, 1.0f, -10.0f, 18.0f, 1.0f, 8.0f),
                               BOX(14.75f, 12.0f, -10.75f, 9.0f, 9.0f, 9.0f)};
#undef BOX

struct Kind {
    const ColliShape* boxes;
    s32 boxCount;
    bool zAxis;  // slides along its z (else its x)
    bool spring; // spring ends, a container and its hum (else a hard stop)
    f32 reach;   // the player-near reach beyond the node model's radius
};
// Rows follow ContKind, and each boxCount must equal the length of the array beside it.
const Kind kKinds[3] = {{kBoxesA, 2, true, true, 15.0f}, {kBoxesB, 1, true, false, 5.0f}, {kBoxesC, 2, false, true, 15.0f}};

// A word outside 0 to 2 falls back to the first kind, which keeps the table lookups within bounds.
ContKind KindOf(const Task* task) {
    return (ContKind)(task->userWord < 3 ? task->userWord : 0);
}

// Returns a reference, so the slide code writes straight into the platform's offset.
f32& Axis(KZS_VECTOR& v, bool zAxis) {
    return zAxis ? v.z : v.x;
}

void Create(Task* task, ContKind k) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<Stg12PlatformWork*>(MEM_ALLOC(sizeof(Stg12PlatformWork)));
    if (!w) return;
    // The zeroed offset starts the platform at its placed point, and the axis it doesn't slide
    // along stays 0.
    std::memset(w, 0, sizeof *w);
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->userWord = (u32)k;
    StageObjectStart(task, Stg12ContExec, Stg12ContDisplay, Stg12ContDestruct);
    d->action = 0;
    Stg12SlideSpeedSet(task, 0.0f);
    // The node registered lies inside the work record, so the record may not be freed until the
    // node has been removed; Stg12ContDestruct does this in that order.
    ComObjLandRegister(&w->node, g_data.Object((s32)k * N_PER_KIND + N_LAND), task, 0x8000001u, 5.0f);
    Task* child = ComObjColliChildCreate(task, kKinds[k].boxes, kKinds[k].boxCount, 0);
    if (child) {
        child->data1->pos = d->pos;
        std::memcpy(child->data1->ang, d->ang, sizeof d->ang);
    }
    // The container was broken before. Starting byte3 at 10 passes over the burst, points and
    // sound, which need 0, and keeps the box from being drawn, which needs less than 5.
    if (kKinds[k].spring && SetObjectUserByte(task) != 0) {
        d->index |= 1;
        d->byte3 = 10;
        if (child && child->data1->colli && child->data1->colli->shapeCount > 1)
            child->data1->colli->shapes[1].attr |= COLLI_ATTR_DISABLED;
    }
}

// The hard-stop slide of "CONTB".
void SlideHard(TaskData1* d, f32 p1, f32 top, f32* o, f32* speed) {
    *speed = std::min(*speed + 0.1f * top, top);
    // SLIDE_BACK heads for -p1 and any other action for +p1; the code below switches between
    // SLIDE_BACK and 1.
    const bool back = d->action == SLIDE_BACK;
    *o += back ? -*speed : *speed;
    // This also does the waiting at the end. The speed is zeroed, yet the next frame adds a tenth
    // of top and pushes past p1 again, so the platform is clamped and the timer counted once a
    // frame until it turns round.
    if (back ? *o < -p1 : *o > p1) {
        *o = back ? -p1 : p1;
        *speed = 0.0f;
        if (d->timer++ > SLIDE_SETTLE_FRAMES) {
            d->action = back ? 1 : SLIDE_BACK;
            d->timer = 0;
        }
    }
}

// The container's break: its box shot off by a player's attack, then pieces, points and sound.
void Break(Task* task, Stg12PlatformWork* w, ContKind k) {
    TaskData1* d = task->data1;
    Task* child = task->child;
    if (child && child->data1 && child->data1->colli && !(d->index & 1)) {
        // The hit cursor is reset on both sides of the search, so it starts afresh and leaves no
        // position behind for the next one.
        ColliHitCursorReset();
        const ColliHit* h = ColliHitByAttack(child);
        ColliHitCursorReset();
        if (h && h->other) {
            if (child->data1->colli->shapeCount > 1) child->data1->colli->shapes[1].attr |= COLLI_ATTR_DISABLED;
            d->index |= 1;
        }
    }
    // Runs once for each break, as byte3 leaves 0 here. Points and sound come even when the node
    // has no model; only the pieces need one.
    if ((d->index & 1) && d->byte3 == 0) {
        if (w->node.model) {
            const KZS_VECTOR at = Stg12FramePoint(d, w->offset);
            // The lowest bit of ang[0] is used as a flag: set, the pieces get a floor at the
            // platform's height; clear, one so far down that it hardly matters.
            const f32 floor = (d->ang[0] & 1) ? d->pos.y : -100000.0f;
            const KZS_VECTOR up = {0.0f, 0.8f, 0.0f};
            CrashPart parts[CONT_PARTS];
            const s32 n = CrashPartsFromTree(g_data.Object((s32)k * N_PER_KIND + N_PIECES), &g_tex[k], parts, CONT_PARTS);
            CrashPiecesFromList(&at, d->ang[1], parts, n, 0.7f, 0.5f, &up, floor, 0x2030);
        }
        d->byte3 = 1;
        ScoreAdd(CONT_POINTS);
        SeKeepOwned(0x1010, d, &d->pos, 1, 127, 80);
    } else if (d->byte3 != 0 && d->byte3 < CONT_BREAK_DONE) {
        d->byte3++;
    }
    // Repeated each frame once broken, which also covers a platform created with its container
    // already gone. Without a broken model the intact one stays.
    if ((d->index & 1) && w->node.model) {
        if (const KZS_OBJECT* broken = g_data.Object((s32)k * N_PER_KIND + N_LAND_BROKEN); broken && broken->model)
            w->node.model = broken->model;
    }
}
} // namespace

// The speed is a float held in the bits of the work16 pointer field, which must not be followed as
// a pointer.
f32 Stg12SlideSpeed(const Task* task) {
    return SlotAs<f32>(task->work16);
}

void Stg12SlideSpeedSet(Task* task, f32 speed) {
    SlotSet(task->work16, speed);
}

// Returns true only while the platform is running towards its end, which Stg12ContExec uses for
// the hum. A timer other than 0 means it has arrived and is bouncing. With wreck set it just
// drifts on at its speed, with no end stop and no turn.
bool Stg12SlideSpring(TaskData1* d, f32 p1, f32 top, f32* o, f32* speed, bool wreck) {
    const bool back = d->action == SLIDE_BACK;
    const f32 sign = back ? -1.0f : 1.0f;
    if (d->timer != 0 || wreck) {
        *o += sign * *speed;
        if (wreck) return false;
        // With p1 = 50 and an arrival at speed 2, the next step to 52 is clamped to 50 and the
        // speed becomes -1.2. Then the offset is 48.8 and the speed 0.6 * 1.2 - 0.92 * 1.2 =
        // -0.384, so the pull towards the end soon wins.
        if (back ? *o < -p1 : *o > p1) {
            *o = sign * p1;
            *speed = -0.6f * *speed;
        } else {
            *speed = 0.6f * (back ? *o + p1 : p1 - *o) + 0.92f * *speed;
        }
        if (d->timer++ > SLIDE_SETTLE_FRAMES) {
            d->action = back ? 1 : SLIDE_BACK;
            d->timer = 0;
            *speed = 0.0f;
        }
        return false;
    }
    *speed = std::min(*speed + 0.1f * top, top);
    *o += sign * *speed;
    // The speed is kept on arrival because the bounce above starts from it; the timer leaving 0 is
    // what switches to that branch.
    if (back ? *o < -p1 : *o > p1) {
        *o = sign * p1;
        d->timer++;
    }
    return true;
}

void Stg12PlatformFollow(Task* task, KZS_OBJECT* node, const KZS_VECTOR& offset, f32 reach) {
    TaskData1* d = task->data1;
    const auto* model = static_cast<const LandColliModel*>(node->model);
    if (!model) return;
    const KZS_VECTOR at = Stg12FramePoint(d, offset);
    // Taken before the node is moved, since the difference from its old position is this frame's
    // movement, given below to both carry records.
    const KZS_VECTOR move = {at.x - node->pos[0], at.y - node->pos[1], at.z - node->pos[2]};
    node->pos[0] = at.x;
    node->pos[1] = at.y;
    node->pos[2] = at.z;
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        carry[0].move = move;
        carry[1].move = move;
    }
    const KZS_VECTOR local = {offset.x + model->centre.x, offset.y + model->centre.y, offset.z + model->centre.z};
    const KZS_VECTOR centre = Stg12FramePoint(d, local);
    ComObjNearBit(d, &centre, model->radius + reach);
}

// The destructor identifies the platform: for a task with another one, work64 is not taken for
// this record and null is returned.
Stg12PlatformWork* Stg12PlatformWorkOf(const Task* task) {
    return task && task->dest == Stg12ContDestruct ? reinterpret_cast<Stg12PlatformWork*>(task->work64) : nullptr;
}

void Stg12ContACreate(Task* task) {
    Create(task, CONT_A);
}
void Stg12ContBCreate(Task* task) {
    Create(task, CONT_B);
}
void Stg12ContCCreate(Task* task) {
    Create(task, CONT_C);
}

void Stg12ContExec(Task* task) {
    TaskData1* d = task->data1;
    Stg12PlatformWork* w = Stg12PlatformWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const ContKind k = KindOf(task);
    const Kind& kind = kKinds[k];
    // The placement's scale holds settings here, not a size: x gives the end distance and y the
    // top speed.
    const f32 p1 = SetParamFloat(d->scale.x), top = SetParamSpeed(d->scale.y, 0.1f);
    f32 speed = Stg12SlideSpeed(task);
    f32* o = &Axis(w->offset, kind.zAxis);
    if (kind.spring) {
        if (Stg12SlideSpring(d, p1, top, o, &speed, false) && !PlayerTaskTbl[1])
            SeKeepOwned(4, d, &d->pos, 1, 0, 5);
    } else {
        SlideHard(d, p1, top, o, &speed);
    }
    Stg12SlideSpeedSet(task, speed);
    // Comes after the slide and before the follow, so the pieces burst at the new offset and a
    // swapped land model is already used for the near test.
    if (kind.spring) Break(task, w, k);
    if (Task* child = task->child; child && child->data1) child->data1->pos = Stg12FramePoint(d, w->offset);
    Stg12PlatformFollow(task, &w->node, w->offset, kind.reach);
}

void Stg12ContDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const Stg12PlatformWork* w = Stg12PlatformWorkOf(task);
    const ContKind k = KindOf(task);
    // A platform draws with its kind's list, and not without it.
    if (!d || !w || !TexListSetIfLoaded(&g_tex[k]) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // The offset is applied after the turn, so the platform slides along its own axis and not the
    // world's.
    kzRotateY(m, d->ang[1]);
    kzTranslate(m, w->offset.x, w->offset.y, w->offset.z);
    DrawCtrlSet(0x2400);
    LateDrawModel(g_data.Mesh((s32)k * N_PER_KIND + N_DECK));
    // The box is still drawn while byte3 counts from 1 to 4 after the burst, and goes at 5.
    if (kKinds[k].spring && d->byte3 < 5) LateDrawModel(g_data.Mesh((s32)k * N_PER_KIND + N_BOX));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Stg12ContDestruct(Task* task) {
    auto* w = reinterpret_cast<Stg12PlatformWork*>(task->work64);
    // byte3 leaves 0 in the frame of the burst, so a platform removed in the middle of its break
    // is remembered as broken too.
    if (task->setStatus && task->data1 && kKinds[KindOf(task)].spring && task->data1->byte3 != 0)
        task->setStatus->userByte = 1;
    if (w && w->node.model) DynColliRemove(task, &w->node);
    // Cleared because it holds the bits of a float and would otherwise look like a pointer.
    task->work16 = nullptr;
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbContainerTextureLists[] = {&g_tex[0], &g_tex[1], &g_tex[2], nullptr};

// Cage gates (see o_pi_cage.h). The kind is kept in the task's last record word.
#include "src/stg09_pibboprison/o_pi_cage.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs four kinds of gate that open when their enemy group is empty and shut again when it is not.
// The four create functions share one routine and differ in the kind they store, which picks the
// travel, shapes, models and textures. Exec moves a single travel value through the closed,
// opening and open states and writes it into the panel's collision shape. The display shifts the
// panel model by the same value, so picture and collision stay together.
const char kFile[] = "o_tp_cage";

ColliShape Box(KZS_VECTOR c, f32 a, f32 b, f32 cc, u32 attr = 0) {
    return PrisonShape(COLLI_FORM_BOX, c, a, b, cc, 0, attr);
}

struct Kind {
    f32 travel; // full travel T
    f32 dustWidth;
    // The first two kinds list a sill and two posts beside the panel, so their panel is shape 1;
    // the other two have a panel alone, shape 0. Exec moves the shape named here.
    s32 panelShape; // index of the panel among the shapes
    s32 shapeCount;
    ColliShape shapes[4];
};

// The rows are indexed by kind and must keep the order of the kind numbers. In the first two rows
// a panel of half height 19.5 and a travel of 39 bring its top from 39 down to 0, level with the
// gate's origin.
const Kind kKinds[4] = {
    {39.0f,
     39.0f,
     1,
     4,
     {Box({0, -7, 0}, 44, 5.5f, 10), Box({0, 19.5f, 0}, 44, 19.5f, 5), Box({46, 19.5f, 0}, 5, 24.5f, 10),
      Box({-46, 19.5f, 0}, 5, 24.5f, 10)}},
    {39.0f,
     73.5f,
     1,
     4,
     {Box({0, -7, 0}, 78.5f, 5.5f, 10), Box({0, 19.5f, 0}, 78.5f, 19.5f, 5),
      Box({80.5f, 19.5f, 0}, 5, 24.5f, 10), Box({-80.5f, 19.5f, 0}, 5, 24.5f, 10)}},
    {48.0f, 30.0f, 0, 1, {Box({0, 26, 0}, 35, 26, 5)}},
    {50.0f, 30.0f, 0, 1, {Box({0, 30, 0}, 5, 31, 30, 0x2000)}},
};

// Texture lists: CAGEB and CAGEC share one.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_sinkNames[6] = {TEX("zud128_ig001"), TEX("zud64_ig019"), TEX("zud64_pl001"),
                                   TEX("pr128_7"),      TEX("pr128_8"),     TEX("pr64_6")};
KZS_TEXTURE_NAME g_riseNames[6] = {TEX("zud64_ig002"), TEX("zud64_ig016"), TEX("pr128_2"),
                                   TEX("pr128_8"),     TEX("pr32_1"),      TEX("pr64_6")};
KZS_TEXTURE_NAME g_slideNames[3] = {TEX("zud64_pl001"), TEX("pr128_8"), TEX("pr64_6")};
#undef TEX
// The counts are written by hand and must match the name arrays above.
KZS_TEXTURE_LIST g_sinkTex = {g_sinkNames, 6};
KZS_TEXTURE_LIST g_riseTex = {g_riseNames, 6};
KZS_TEXTURE_LIST g_slideTex = {g_slideNames, 3};
DataExportCache g_frame[3], g_panel[4];

// The frame (none for the sliding gate) and panel of each kind.
KZS_MESH_MODEL* FrameOf(u32 kind) {
    switch (kind) {
    case CAGE_KIND_B:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_frame[0], "mesh_stg09_cageb_frame", "cage gate"));
    case CAGE_KIND_C:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_frame[1], "mesh_stg09_cagec_frame", "cage gate"));
    case CAGE_KIND_RISE:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_frame[2], "mesh_stg09_cage_frame", "cage gate"));
    // The sliding gate has no frame; the display takes null as nothing to draw.
    default:
        return nullptr;
    }
}
KZS_MESH_MODEL* PanelOf(u32 kind) {
    switch (kind) {
    case CAGE_KIND_B:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panel[0], "mesh_stg09_cageb_panel", "cage gate"));
    case CAGE_KIND_C:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panel[1], "mesh_stg09_cagec_panel", "cage gate"));
    case CAGE_KIND_RISE:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panel[2], "mesh_stg09_cage_panel", "cage gate"));
    default:
        return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panel[3], "mesh_stg09_caged_panel", "cage gate"));
    }
}

// The mask keeps the result within 0 to 3, the rows of kKinds.
u32 KindOf(const Task* task) {
    return task->userWord & 3;
}
// The low byte of rotation x is the enemy group and not an angle: 0x0105 gives group 5.
u8 Group(const TaskData1* d) {
    return (u8)(d->ang[0] & 0xFF);
}
// The sign of CAGED's slide: rotation z bit 0 set: local +z.
f32 SlideSign(const TaskData1* d) {
    return (d->ang[2] & 1) ? 1.0f : -1.0f;
}

// The record is allocated before the callbacks are set, so a failed allocation leaves the task in
// its create step to try again.
void Create(Task* task, u32 kind) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    CageWork* w = static_cast<CageWork*>(MemCallocG(1, sizeof(CageWork), kFile, 71));
    if (!w) {
        GameLogRefuse(kFile, "cage gate: no memory for its record; it tries again next frame");
        return;
    }
    SlotSet(task->work64, w);
    task->userWord = kind;
    StageObjectStart(task, CageExec, CageDisplay, CageDestroy);
    const Kind& k = kKinds[kind];
    ColliAttach(task, k.shapes, k.shapeCount, 4);
    d->action = CAGE_CLOSED;
    d->timer = 0;
    // A nonzero SET status byte starts the gate open. The sliding gate starts at 60, past its
    // travel of 50: the first open step clamps it to 50 with speed -4, so it bounces into place,
    // while the other kinds start at rest.
    if (task->setStatus && task->setStatus->userByte) {
        d->action = CAGE_OPEN;
        w->travel = kind == CAGE_KIND_D ? 60.0f : k.travel;
    }
}
} // namespace

CageWork* CageWorkOf(const Task* task) {
    return task ? SlotAs<CageWork*>(task->work64) : nullptr;
}

void CageBCreate(Task* task) {
    Create(task, CAGE_KIND_B);
}
void CageCCreate(Task* task) {
    Create(task, CAGE_KIND_C);
}
void CageCreate(Task* task) {
    Create(task, CAGE_KIND_RISE);
}
void CageDCreate(Task* task) {
    Create(task, CAGE_KIND_D);
}

void CageExec(Task* task) {
    TaskData1* d = task->data1;
    CageWork* w = CageWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const u32 kind = KindOf(task);
    const Kind& k = kKinds[kind];
    const u8 group = Group(d);
    switch (d->action) {
    case CAGE_CLOSED:
        // An empty group opens the gate even if its enemies have yet to appear; the check after
        // the switch shuts it again once they do.
        if (EnemyGroupCount[group] == 0) {
            d->action = CAGE_OPENING;
            d->timer = 0;
        }
        break;
    case CAGE_OPENING:
        w->travel += SetParamSpeed(d->scale.x, 0.0f);
        // Short of full travel the gate just keeps its moving sound going; the block below runs
        // once, on the frame that reaches the end.
        if (w->travel < k.travel) {
            SeKeepOwned(SE_CAGE_MOVE, d, &d->pos, 1, 100, 3);
            break;
        }
        {
            // For the sliding gate a quarter turn about z tips the dust rectangle on its side.
            KZS_ANGLE ang[3] = {0, d->ang[1], kind == CAGE_KIND_D ? 0x4000 : 0};
            KZS_VECTOR at = d->pos;
            if (kind == CAGE_KIND_D) {
                // The dust goes 30 up and 25 short of the travel on the slide's side: a travel of
                // 50 gives z 25, or -25 when the bit is clear.
                const f32 z = (d->ang[2] & 1) ? w->travel - 25.0f : 25.0f - w->travel;
                KZS_MATRIX m = ComObjIdentity;
                // The offset is turned by the heading first and then added to the position, so the
                // dust follows a rotated gate.
                kzRotateY(&m, d->ang[1]);
                const KZS_VECTOR local = {0.0f, 30.0f, z};
                KZS_VECTOR off;
                kzCalcVector(&local, &off, &m);
                at = {at.x + off.x, at.y + off.y, at.z + off.z};
            }
            DustRectBurstD(&at, ang, k.dustWidth, 5.0f, 6.0f, 1.0f, 0.5f);
            SeKeepOwned(SE_CAGE_STOP, d, &d->pos, 1, 100, 60);
            d->action = CAGE_OPEN;
            // This push starts the settling bounce; with a speed of 0 the gate would stop dead at
            // the end.
            w->speed += 0.5f;
            d->timer = 0;
        }
        break;
    case CAGE_OPEN:
        w->travel += w->speed;
        // A damped spring pulls the panel to full travel. From 39 with speed 0.5, travel becomes
        // 39.5 and speed 0.48 - 0.2 = 0.28; the stop below makes that 39 and -0.28, and the next
        // frame gives 38.72.
        w->speed = w->speed * 0.96f - (w->travel - k.travel) * 0.4f;
        if (w->travel >= k.travel) {
            w->travel = k.travel;
            // The negated absolute value sends the panel back from the stop whichever way it was
            // moving.
            w->speed = -std::fabs(w->speed);
        }
        break;
    default:
        break;
    }
    // Enemies in the group shut the gate at once from either other state, without a closing
    // movement. Speed is cleared too, or the next opening would begin its bounce with what was
    // left of the last.
    if (d->action != CAGE_CLOSED && EnemyGroupCount[group] != 0) {
        d->action = CAGE_CLOSED;
        w->travel = 0.0f;
        w->speed = 0.0f;
        d->timer = 0;
    }
    // Without a collision record that reaches the panel's index there is nothing to move or
    // enlist.
    if (!d->colli || d->colli->shapeCount <= (u16)k.panelShape) return;
    ColliShape& panel = d->colli->shapes[k.panelShape];
    switch (kind) {
    case CAGE_KIND_B:
    case CAGE_KIND_C:
        panel.centre.y = 19.5f - w->travel;
        // Once open, these kinds are no longer enlisted at all, so the sill and posts stop
        // colliding along with the sunk panel.
        if (d->action != CAGE_OPEN) ColliEnlist(task);
        break;
    case CAGE_KIND_RISE:
        panel.centre.y = 26.0f + w->travel;
        // The panel's centre climbs from 26 to 74, so the radius is worked out again before the
        // shape is enlisted.
        ColliCalcRadius(task);
        ColliEnlist(task);
        break;
    default:
        // The slide runs along local z, and the panel stays enlisted when open because it still
        // stands beside the gateway.
        panel.centre.z = SlideSign(d) * w->travel;
        ColliEnlist(task);
        break;
    }
}

void CageDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const CageWork* w = CageWorkOf(task);
    if (!d || !w) return;
    const u32 kind = KindOf(task);
    // The cage draws with its kind's list, and not without it.
    if (!TexListSetIfLoaded(kind == CAGE_KIND_RISE ? &g_riseTex
                            : kind == CAGE_KIND_D  ? &g_slideTex
                                                   : &g_sinkTex) ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The frame is drawn before the travel is added to the matrix, so it stays put while the panel
    // moves.
    if (KZS_MESH_MODEL* frame = FrameOf(kind)) LateDrawModel(frame);
    if (KZS_MESH_MODEL* panel = PanelOf(kind)) {
        if (kind == CAGE_KIND_D)
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, SlideSign(d) * w->travel);
        else
            kzTranslate(kzMatrixStack.current, 0.0f, kind == CAGE_KIND_RISE ? w->travel : -w->travel, 0.0f);
        LateDrawModel(panel);
    }
    kzPopMatrix();
}

void CageDestroy(Task* task) {
    // Clearing the pointer after the free makes a second call harmless and lets CageWorkOf give
    // null.
    if (CageWork* w = CageWorkOf(task)) MemFreeG(w, kFile, 176);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* CageTextureLists[] = {&g_sinkTex, &g_riseTex, &g_slideTex, nullptr};

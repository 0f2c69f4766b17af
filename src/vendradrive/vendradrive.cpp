// Power drive: shoots up at 6, settles along the up axis (speed damped by 0.85 a step), spins,
// and is enlisted for collision once it no longer rises; a player's touch collects it, then it
// fades by 0.06 a step and retires. Its two trails go through the stage's trail hooks.
#include "src/vendradrive/vendradrive.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_item.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs a drive as one task: creation stores position and kind, the first step measures the ground
// and sets up collision and trails, and later steps move, spin and test for the touch. Stepping
// and drawing share the task's data record, whose scale fields hold ground height, speed and
// opacity instead of a size. Drawing only reads that record. Teardown gives back the trails and
// then the record that holds them.
const char kFile[] = "vendradrive";
constexpr f32 kNoGround = -1.0e8f;

const ColliShape kShape = {20, COLLI_FORM_SPHERE, 0x70, 0x0C, 0x8000, {0, 0, 0}, 4.0f, 0, 0, 0, {0, 0, 0}};

// The four drive models, one per kind, are the data module's.
const char* const kDriveNames[VDRIVE_KINDS] = {"object_vendradrive0", "object_vendradrive1",
                                               "object_vendradrive2", "object_vendradrive3"};
DataExportTable<VDRIVE_KINDS> g_drives = {kDriveNames, "power drive"};

// Per kind: the glow's red, green and blue; the trails' head and tail colours.
struct DriveLook {
    f32 r, g, b;
    u32 head, tail;
};
const DriveLook kLook[VDRIVE_KINDS] = {{1.0f, 1.0f, 0.0f, 0x30FFFF00u, 0x02FFFF00u},
                                       {0.0f, 1.0f, 0.0f, 0x3033FF33u, 0x0233FF33u},
                                       {1.0f, 0.0f, 0.0f, 0x30FF3333u, 0x02FF3333u},
                                       {0.8f, 0.0f, 1.0f, 0x30C02222u, 0x02C02222u}};

// Axes come in pairs: 0 and 1 give x, 2 and 3 give y, the rest z. The odd one of each pair has up
// toward plus, which Move reads from the lowest bit.
f32* AxisCoord(KZS_VECTOR* p, s32 axis) {
    return axis <= 1 ? &p->x : (axis <= 3 ? &p->y : &p->z);
}

u8 Kind(const TaskData1* d) {
    return (u8)(d->byte3 % VDRIVE_KINDS);
}

void Move(TaskData1* d) {
    const s32 axis = GravityAxis >= 0 && GravityAxis <= 5 ? GravityAxis : 3;
    f32& c = *AxisCoord(&d->pos, axis);
    f32& v = d->scale.y;
    const f32 ground = d->scale.x;
    const bool plus = (axis & 1) != 0;
    c += plus ? v : -v;
    if (plus) {
        // The pull of 0.05 stops only when the drive no longer rises and is within 7.5 of the
        // ground. With the 0.85 damping the fall levels off near 0.283 a step, since (0.283 +
        // 0.05) x 0.85 is 0.283 again. Once the pull stops, the leftover speed carries it about
        // 1.6 further and dies out. The other branch is the same test mirrored for up toward
        // minus.
        if (!(v <= 0.0f && c <= ground + 7.5f)) v -= 0.05f;
    } else if (v > 0.0f || c < ground - 7.5f) {
        v -= 0.05f;
    }
}
} // namespace

TrailStyle VendraDriveTrailStyle(s32 kind) {
    const DriveLook& look = kLook[kind >= 0 && kind < VDRIVE_KINDS ? kind : 0];
    return {0, 1.0f, 0.2f, look.head, look.tail};
}

VendraDriveWork* VendraDriveWorkOf(const Task* task) {
    return task ? SlotAs<VendraDriveWork*>(task->work64) : nullptr;
}

Task* VendraDriveCreate(const KZS_VECTOR* position) {
    Task* task = TaskSpawn(TASK_DATA1, 2, VendraDriveInit, "VendraDrive");
    if (!task) return nullptr;
    task->data1->pos = *position;
    // The draw gives 0 to 32767, so the quotient stays below 1 and the product below 4: 16384
    // gives 1.99995, kind 1, and 32767 gives kind 3.
    task->data1->byte3 = (u8)((f32)(GameRandom() & 0x7FFF) / 32768.0f * 3.9999f);
    return task;
}

f32 VendraDriveGroundHeight(const KZS_VECTOR* point) {
    if (GravityAxis == 3) {
        const f32 h = LandGetGroundHeight(point->x, point->y, point->z, nullptr);
        // Results this low count as no ground and become one value far below, so a drive over a
        // void keeps falling instead of coming to rest.
        return h <= -1000000.0f ? kNoGround : h;
    }
    LandAxesQuery q = {};
    q.pos = *point;
    LandGetNearestSides(&q);
    const LandRayResult* r;
    // On the even axes down is toward plus, so the side above holds the ground; on the odd ones it
    // is the side below. Axis 3 has already returned.
    switch (GravityAxis) {
    case 0:
        r = &q.xAbove;
        break;
    case 1:
        r = &q.xBelow;
        break;
    case 2:
        r = &q.yAbove;
        break;
    case 4:
        r = &q.zAbove;
        break;
    default:
        r = &q.zBelow;
        break;
    }
    return r->height;
}

void VendraDriveInit(Task* task) {
    TaskData1* d = task->data1;
    if (!d) {
        task->exec = TaskRelease;
        return;
    }
    const KZS_VECTOR above = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    d->scale = {VendraDriveGroundHeight(&above), 6.0f, 1.0f};
    if (ColliAttach(task, &kShape, 1, 4)) ColliCalcRadius(task);
    // The handlers go in before the record is allocated: if that fails, the drive still moves,
    // draws and can be collected, just without trails.
    task->exec = VendraDriveExec;
    task->disp2 = VendraDriveDisplay;
    task->dest = VendraDriveDestroy;
    VendraDriveWork* w = static_cast<VendraDriveWork*>(MemCallocG(1, sizeof(VendraDriveWork), kFile, 233));
    if (!w) return;
    SlotSet(task->work64, w);
    //! without the stage's trail hooks the drive goes without trails
    const TrailAllocFn alloc = TrailHookAlloc();
    if (alloc && TrailHookFree()) {
        w->trailFree = TrailHookFree();
        w->trail[0] = alloc(nullptr, VDRIVE_TRAIL_POINTS);
        w->trail[1] = alloc(nullptr, VDRIVE_TRAIL_POINTS);
    }
}

void VendraDriveExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    Move(d);
    d->ang[1] += 640;
    d->ang[2] += 704;
    d->scale.y *= 0.85f;
    if (d->action == VDRIVE_FLOATING) {
        if (ColliHit* hit = ColliHitByPlayer(task)) {
            const s32 p = TaskPlayerNumber(hit->other);
            if (p >= 0) {
                BonusPopupAdd(p, VDRIVE_POPUP_BASE + Kind(d));
                WalkerLifeAdd(p, 0.1f);
                ScoreAdd(VDRIVE_POINTS);
                d->action = VDRIVE_FADING;
            }
        }
        // The action is tested again because the touch above may just have changed it, and a
        // collected drive must not be enlisted once more. From a start speed of 6 the speed first
        // drops to zero or less in the 20th step.
        if (d->action == VDRIVE_FLOATING && d->scale.y <= 0.0f) ColliEnlist(task);
    } else if (d->scale.z > 0.0f) {
        // Opacity runs 0.94, 0.88 and so on to 0.04, then -0.02 in the 17th fading step; the step
        // after that retires the task.
        d->scale.z -= 0.06f;
    } else {
        TaskRetire(task);
    }
}

void VendraDriveModelDraw(s32 kind) {
    if (kind < 0 || kind >= VDRIVE_KINDS) return;
    if (KZS_OBJECT* model = g_drives.Object(kind)) kzDrawObjectCallback(model, kzNodeDrawModel);
}

void VendraDriveDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const DriveLook& look = kLook[Kind(d)];
    // The last fading step leaves -0.02 in the field, which would mirror the model and make the
    // alpha below negative before its unsigned conversion.
    const f32 opacity = d->scale.z > 0.0f ? d->scale.z : 0.0f;
    const u8 fog = KzFogEnable;
    if (!KzFogLock) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (GravityAxis == 0 || GravityAxis == 1) kzRotateZ(m, 0x4000);
        if (GravityAxis == 4 || GravityAxis == 5) kzRotateX(m, 0x4000);
        kzRotateY(m, d->ang[1]);
        kzScale(opacity, opacity, opacity);
        kzRotateX(m, 5120);
        kzRotateY(m, d->ang[1] / 2);
        kzScale(1.5f, 1.5f, 1.5f);
        VendraDriveModelDraw(Kind(d));
        kzPopMatrix();
    }
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR cam = CameraScreens[screen].view.pos;
    const f32 dist = kzDistance(&d->pos, &cam);
    KZS_VECTOR glow = d->pos;
    // The glow sits 5 units toward the eye from the drive's centre: at distance 50, k is 0.1. At
    // distance 0 there is no direction, and the division is skipped.
    if (dist > 0.0f) {
        const f32 k = 5.0f / dist;
        glow = {d->pos.x + (cam.x - d->pos.x) * k, d->pos.y + (cam.y - d->pos.y) * k,
                d->pos.z + (cam.z - d->pos.z) * k};
    }
    // The cosine swings the pulse between 0 and 0.6, so at full opacity the alpha byte reaches
    // about 153. The glow's size follows the same pulse.
    const f32 pulse = ((kzCos(d->ang[2]) - 1.0f) * 0.3f + 0.6f) * opacity;
    const u32 colour = (u32)(pulse * 255.0f) << 24 | (u32)(look.r * 255.0f) << 16 |
                       (u32)(look.g * 255.0f) << 8 | (u32)(look.b * 255.0f);
    // The glow is entry 0 of the session's "VENDRADRIVE_TEX" archive (none without it).
    if (SessionTextureListSet("VENDRADRIVE_TEX")) {
        kzSetTexture(0);
        SpriteDrawBegin(1);
        BillboardDraw(&glow, 0.0f, 1.6f * pulse * 4.0f, 0.5f * pulse * 4.0f, 0, colour, 0);
    }
    const VendraDriveWork* w = VendraDriveWorkOf(task);
    const TrailDrawFn draw = TrailHookDraw();
    // The trails only within 500 ahead of the eye (the view depth at the pass's own matrix).
    if (w && draw && ViewDepthInRange(&d->pos, 0.0f, 500.0f)) {
        const TrailStyle style = VendraDriveTrailStyle(Kind(d));
        for (TrailRec* t : w->trail)
            if (t) draw(&style, &d->pos, t);
    }
    if (!KzFogLock) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
}

void VendraDriveDestroy(Task* task) {
    VendraDriveWork* w = VendraDriveWorkOf(task);
    if (!w) return;
    for (TrailRec*& t : w->trail) {
        if (t && w->trailFree) w->trailFree(nullptr, t);
        t = nullptr;
    }
    MemFreeG(w, kFile, 301);
    // With the slot cleared VendraDriveWorkOf gives null, so a second call returns early.
    task->work64 = nullptr;
}

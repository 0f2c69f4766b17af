// Rope reel: the handle rests at one end, takes a touching player (after a cooldown of 61 steps),
// carries it to the other end with a springy stop there and lets it go with a push when it no
// longer holds on (or at once when the stage is cleared).
#include "src/OBJECT/o_udreel.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
const char kFile[] = "o_udreel";
// Marks a ground height that has not been found yet; ReelStep goes on searching and the ground
// blob is not drawn while it stands.
constexpr f32 kNoGround = -1000000.0f;

const ColliShape kHandle = {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0x8000, {0, 0, 0}, 8.0f, 0, 0, 0, {0, 0, 0}};

// The reel's land template is the data module's.
const KZS_OBJECT* Drum() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_udreel_cl_drum", "rope reel"));
}

struct Ends {
    f32 a, b;
};
Ends EndsOf(const TaskData1* d) {
    Ends e;
    ReelEnds(d->scale.x, d->scale.y, &e.a, &e.b);
    return e;
}


} // namespace

void ReelShape(ReelWork* w) {
    // The rope length follows the depth but never falls below 1, so the rope keeps a positive
    // scale even when the handle bounces at the top. A depth of 12 gives length 20, rope scale 1
    // and the handle at -23.5.
    const f32 h = w->depth > -7.0f ? w->depth + 8.0f : 1.0f;
    w->handleY = -3.5f - h;
    w->ropeScale = h / 20.0f;
}

void ReelRest(TaskData1* d, ReelWork* w) {
    // The two end parameters are put in ascending order in the task itself, so a is the upper end
    // from here on.
    if (SetParamFloat(d->scale.x) > SetParamFloat(d->scale.y)) {
        const f32 t = d->scale.x;
        d->scale.x = d->scale.y;
        d->scale.y = t;
    }
    const Ends e = EndsOf(d);
    // The x angle serves as a flag here, not as a turn: its lowest bit picks the lower end b as
    // the resting place.
    const bool atB = (d->ang[0] & 1) != 0;
    d->index = atB ? REEL_REST_B : REEL_REST_A;
    w->depth = atB ? e.b : e.a;
    w->speed = 0.0f;
    w->ground = kNoGround;
    ReelShape(w);
}

namespace {
void Moving(Task* task, const TaskData1* d, const ReelWork* w) {
    const KZS_VECTOR at = {d->pos.x, d->pos.y + w->handleY, d->pos.z};
    SeKeepOwned((SeId)SE_REEL, task, &at, 1, 0, 10);
}

} // namespace

void ReelThrow(TaskData1* d) {
    // Both bits go before the ride step that follows in ReelStep, so that step already finds
    // nobody holding on and parks the handle.
    d->action &= (u8) ~(REEL_HELD | REEL_LET_GO);
    const s32 p = d->timer;
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    // 0x3400 is about 73 degrees, so with no z angle the push is mostly sideways with a small
    // lift. The 1.1 gives a push even when the parameter is 0.
    kzRotateZ(&m, d->ang[2] + 0x3400);
    const KZS_VECTOR up = {0.0f, SetParamFloat(d->scale.z) + 1.1f, 0.0f};
    KZS_VECTOR v;
    kzCalcVector(&up, &v, &m);
    PlayerSetAngles(p, 0, 0x8000 - d->ang[1], 0);
    PlayerSetVelocity(p, v.x, v.y, v.z);
}

void ReelCarry(const TaskData1* d, const ReelWork* w) {
    const s32 p = d->timer;
    TaskData1* pd = PlayerData1Tbl[p];
    const PlayerWork* pw = PlayerWorkTbl[p];
    if (!pd || !pw) return;
    // Each step keeps 35 percent of the player's sideways distance, so 10 becomes 3.5 and then
    // about 1.2. The height is set outright, to keep the hands on the handle.
    PlayerSetPosition(p, d->pos.x + 0.35f * (pd->pos.x - d->pos.x),
                      d->pos.y + w->handleY - ReelHandHeight(pw->charId),
                      d->pos.z + 0.35f * (pd->pos.z - d->pos.z));
    // The 16-bit cast wraps the difference to the shorter way round: 0x9000 becomes -0x7000. The
    // player then turns by 35 percent of what is left.
    const s32 diff = (s16)(0x8000 - d->ang[1] - pd->ang[1]);
    pd->ang[1] += (s32)((f32)diff * 0.35f);
    pd->ang[0] = pd->ang[2] = 0;
}

// Advances the handle by one step. Each ride speeds up freely until it passes its end; the
// REEL_AT_A or REEL_AT_B bit then switches it to a damped spring about that end, which goes on
// until the player lets go.
void ReelRideStep(Task* task, TaskData1* d, ReelWork* w) {
    const Ends e = EndsOf(d);
    const bool held = (d->action & REEL_HELD) != 0;
    switch (d->index) {
    case REEL_REST_B:
        if (held) d->index = REEL_GRABBED_B;
        break;
    case REEL_GRABBED_B:
        // The speed of 1 given at the grab first carries the handle a little below b. The weak
        // spring turns it round, and the rise begins once the speed is negative.
        w->depth += w->speed;
        w->speed -= (w->depth - e.b) * 0.02f;
        if (w->speed < 0.0f) {
            w->speed -= 0.25f;
            if (w->speed < -2.5f) w->speed = -2.5f;
            d->action &= (u8)~REEL_AT_A;
            d->index = REEL_RISING;
        }
        break;
    case REEL_RISING:
        if (!(d->action & REEL_AT_A)) {
            w->speed -= 0.25f;
            if (w->speed < -2.5f) w->speed = -2.5f;
            w->depth += w->speed;
            if (w->depth < e.a) d->action |= REEL_AT_A;
            Moving(task, d, w);
        } else {
            w->depth += w->speed;
            // The handle bounces at -5, which keeps the spring's overshoot from running up into
            // the reel.
            if (w->depth < -5.0f) {
                w->depth = -5.0f;
                w->speed = std::fabs(w->speed);
            }
            w->speed = w->speed * 0.92f - (w->depth - e.a) * 0.1f;
        }
        if (!held) {
            w->speed = 0.0f;
            w->depth = e.a;
            d->action &= (u8)~REEL_AT_A;
            // A reel that rests at b does not stay up here. The next step takes the descending
            // case, finds nobody holding on and puts the handle at b at once.
            d->index = (d->ang[0] & 1) ? REEL_DESCENDING : REEL_REST_A;
        }
        break;
    case REEL_REST_A:
        // Clearing the speed here drops the 1 given at the grab, so a ride from a starts from
        // standstill, without the dip of a ride from b.
        w->speed = 0.0f;
        w->depth = e.a;
        if (held) d->index = REEL_DESCENDING;
        break;
    default:
        if (!(d->action & REEL_AT_B)) {
            w->depth += w->speed;
            w->speed += 0.25f;
            if (w->speed > 2.5f) w->speed = 2.5f;
            if (w->depth >= e.b) d->action |= REEL_AT_B;
            Moving(task, d, w);
        } else {
            w->depth += w->speed;
            w->speed = w->speed * 0.92f - (w->depth - e.b) * 0.1f;
        }
        if (!held) {
            w->speed = 0.0f;
            w->depth = e.b;
            d->action &= (u8)~REEL_AT_B;
            d->index = REEL_REST_B;
        }
        break;
    }
    // Letting go is noticed only during the two rides, not in the dip at b. The bit set here takes
    // effect on the next step, when ReelStep calls ReelThrow.
    if ((d->index == REEL_RISING || d->index == REEL_DESCENDING) && (d->action & REEL_HELD)) {
        const TaskData1* pd = PlayerData1Tbl[d->timer];
        if (!pd || pd->action != REEL_HOLD_ACTION) {
            d->action |= REEL_LET_GO;
            VibStart(d->timer, 15, 0, 4);
        }
    }
}
void ReelEnds(f32 p1, f32 p2, f32* a, f32* b) {
    // The order of the two parameters does not matter: 1 and 3, or 3 and 1, give a = 20 and b =
    // 80. Equal values still leave the ends 20 apart, so 2 and 2 give 40 and 60.
    f32 lo = SetParamFloat(p1), hi = SetParamFloat(p2);
    if (lo > hi) {
        const f32 t = lo;
        lo = hi;
        hi = t;
    }
    *a = 20.0f * lo;
    *b = 20.0f * (hi + 1.0f);
}

f32 ReelHandHeight(s32 charId) {
    switch (charId) {
    case 0:
    case 1:
        return 16.3f;
    case 4:
        return 17.7f;
    case 5:
        return 15.4f;
    case 6:
        return 35.0f;
    case 7:
        return 34.8f;
    case 8:
        return 16.2f;
    case 12:
        return 16.8f;
    case 13:
        return 34.5f;
    case 14:
        return 34.9f;
    case 15:
        return 15.8f;
    case 16:
        return 17.5f;
    default:
        return 16.5f;
    }
}

ReelWork* ReelWorkOf(const Task* task) {
    return task ? SlotAs<ReelWork*>(task->work64) : nullptr;
}

void ReelCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    ReelSetUp(task);
}

void ReelSetUp(Task* task) {
    // Unlike ReelCreate this makes no cull test. Without a record it returns before a shape or
    // land is attached.
    TaskData1* d = task->data1;
    if (!d) return;
    ReelWork* w = ComObjWorkNew<ReelWork>(task, kFile, 371, ReelDisplay, ReelExec, ReelDestroy);
    if (!w) return;
    task->disp2 = ReelShadowDisplay;
    ReelRest(d, w);
    ColliAttach(task, &kHandle, 1, 4);
    ComObjLandRegister(&w->node, Drum(), task, 1u, 5.0f);
}

void ReelExec(Task* task) {
    const TaskData1* d = task->data1;
    // A reel with a player on it is not tested for culling, so it cannot go away in the middle of
    // a ride.
    if (d && ReelWorkOf(task) && !(d->action & REEL_HELD) && ComObjCull(task)) return;
    ReelStep(task);
}

void ReelStep(Task* task) {
    TaskData1* d = task->data1;
    ReelWork* w = ReelWorkOf(task);
    if (!d || !w) return;
    // Clearing both bits ends the ride without ReelThrow, and the ride step below then parks the
    // handle.
    if (StageCleared == 1) d->action &= (u8) ~(REEL_HELD | REEL_LET_GO);
    // The ground is searched on every 16th step, and the counter runs only until a height has been
    // found.
    if (w->ground <= kNoGround && (++task->userWord & 15) == 0)
        w->ground = LandGetGroundHeight(d->pos.x, d->pos.y + w->handleY, d->pos.z, nullptr);
    if (d->action & REEL_LET_GO) ReelThrow(d);
    // The handle height is worked out once, before the depth changes; the player, the touch sphere
    // and the drawing all use this one value, so they stay together.
    ReelShape(w);
    ReelRideStep(task, d, w);
    if (d->colli && d->colli->shapes) d->colli->shapes[0].centre.y = w->handleY - 1.0f;
    ReelHandleStep(task, task, w, ComObjLandRadius(Drum()) + 32.0f, 15, true);
}

void ReelHandleStep(Task* lift, Task* handle, ReelWork* w, f32 nearRadius, s32 grabFrames, bool grabAllowed) {
    // The ride's state belongs to the lift and the touch shape to the handle. They may be two
    // tasks; the rope reel passes itself as both.
    TaskData1* d = lift->data1;
    if (PlayerInSphere(&d->pos, nearRadius))
        d->status |= REEL_NEAR;
    else
        d->status &= (u16)~REEL_NEAR;
    if (d->action & REEL_HELD) {
        ReelCarry(d, w);
        // Zeroing the count throughout the ride makes the cooldown start when the player comes
        // off.
        d->byte3 = 0;
        return;
    }
    if (const ColliHit* hit = ColliHitByPlayer(handle)) {
        const s32 p = TaskPlayerNumber(hit->other);
        if (p >= 0 && d->byte3 >= REEL_COOLDOWN && grabAllowed) {
            d->action |= REEL_HELD;
            // From here on the timer word holds the rider's player number, which ReelCarry,
            // ReelRideStep and ReelThrow use as their index.
            d->timer = (s16)p;
            w->speed = 1.0f;
            PlayerRequest(p, 20, 75);
            VibStart(p, grabFrames, 0, 5);
            return;
        }
    }
    ColliInfo* colli = handle->data1 ? handle->data1->colli : nullptr;
    if (colli && colli->shapes) {
        ColliShape& s = colli->shapes[0];
        ColliCalcRadius(handle);
        ColliEnlist(handle);
        if (d->byte3 >= REEL_COOLDOWN)
            s.attr &= ~0x10u;
        else
            s.attr |= 0x10u;
    }
    // The count stops at the limit, so the byte cannot wrap round and start another cooldown.
    if (d->byte3 < REEL_COOLDOWN) d->byte3++;
}

void ReelHangDraw(const TaskData1* d, const ReelWork* w, s32 (*draw)(void* model), void* pulley, void* rope,
                  void* handle) {
    if (!d || !w || !draw || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400);
    if (pulley) draw(pulley);
    DrawCtrlClear(0x2400);
    // The rope is stretched inside its own matrix, so the handle drawn after it keeps its size.
    if (rope && kzPushMatrix()) {
        kzScale(1.0f, w->ropeScale, 1.0f);
        draw(rope);
        kzPopMatrix();
    }
    kzTranslate(m, 0.0f, w->handleY, 0.0f);
    if (handle) {
        // This object lives until the end of the block, which limits its effect to the handle.
        const StageFogPause fog;
        draw(handle);
    }
    kzPopMatrix();
}

void ReelGroundBlobDraw(const TaskData1* d, const ReelWork* w, f32 scale) {
    if (!d || !w || w->ground <= kNoGround || !kzPushMatrix()) return;
    // Half a unit above the ground keeps the blob from lying in the same plane as the surface.
    kzTranslate(kzMatrixStack.current, d->pos.x, w->ground + 0.5f, d->pos.z);
    kzScale(scale, 1.0f, scale);
    FixedModelDrawScaled();
    kzPopMatrix();
}

// The reel's texture list and its reel, rope and handle meshes are the data module's.
const char* const kReelNames[4] = {"texlist_udreel", "mesh_udreel", "mesh_udreel_rope", "mesh_udreel_handle"};
DataExportTable<4> g_reel = {kReelNames, "rope reel"};

// The reel, its rope and its handle as meshes.
void ReelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ReelWork* w = ReelWorkOf(task);
    if (!d || !w || !g_reel.SetList(0)) return;
    ReelHangDraw(
        d, w, [](void* m) { return kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(m)); }, g_reel.Get(1), g_reel.Get(2),
        g_reel.Get(3));
}

void ReelShadowDisplay(Task* task) {
    ReelGroundBlobDraw(task->data1, ReelWorkOf(task), 3.6f);
}

void ReelDestroy(Task* task) {
    ReelWork* w = ReelWorkOf(task);
    if (!w) return;
    // The land node is part of the record, so it must be taken off the list before the record is
    // freed.
    DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 386);
    task->work64 = nullptr;
}

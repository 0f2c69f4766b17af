// The last-step platform (see o_lc_lastasiba.h).
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_object_start.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/utility.h"

// Runs a floating platform that bobs, travels by its placed type and, as a one-shot lift, grips
// its rider for the trip. Setup allocates the work block with the path, the counters and the
// collision node, then hangs the box that is later tested for riders. Each frame the step finds
// who stands, serves a running hold, moves the platform, and only then updates the hold state, so
// a lift and its hold begin in the same frame. The draw only reads that state.
const LastStepStyle LastStepStyle27 = {0, {0, 0, 0}};
const LastStepStyle LastStepStyle34 = {1, {0, 0, 0}};

namespace {
// The platform, glow and clamp models and their lists are the data module's (the dark base's as
// mesh models through the late list, the Wendrel copy's as chunk models), and so is the
// platform's collision model ("object_stg27_cl_laststep", both copies).
DataExportCache g_mesh[4], g_chunk[4], g_list27, g_list34; // platform, glow, left clamp, right clamp
const char* const kMeshNames[4] = {"mesh_stg27_laststep", "mesh_stg27_laststep_glow", "mesh_stg27_laststep_clamp0",
                                   "mesh_stg27_laststep_clamp1"};
const char* const kChunkNames[4] = {"object_stg34_laststep", "object_stg34_laststep_glow",
                                    "object_stg34_laststep_clamp0", "object_stg34_laststep_clamp1"};
DataExportCache g_land;
const ColliShape kBox = {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, -6.0f, 0.0f}, 15.0f, 5.0f, 15.0f, 0, {0, 0, 0}};
// The clamps' rest places on the platform.
const KZS_VECTOR kClamp[2] = {{-10.75f, -4.0f, 0.0f}, {10.75f, -4.0f, 0.0f}};

f32 NodeRadius(const KZS_OBJECT& node) {
    const auto* m = static_cast<const LandColliModel*>(node.model);
    return m ? m->radius : 0.0f;
}

// The held player (byte 3: the player who stood on it as the hold began) pulled 35 % of the way
// to the platform's middle and turned toward its facing.
void Hold(const TaskData1* d, const StepWork* w, s32 held) {
    PlayerRequest(held, 9, 0);
    TaskData1* p = PlayerData1Tbl[held];
    if (!p) return;
    const KZS_VECTOR c = {d->pos.x, d->pos.y + 1.0f + w->bob, d->pos.z};
    PlayerSetPosition(held, p->pos.x + 0.35f * (c.x - p->pos.x), p->pos.y + 0.35f * (c.y - p->pos.y),
                      p->pos.z + 0.35f * (c.z - p->pos.z));
    // The s16 cast picks the shorter way round: with platform and player both at 0, 0xC000 becomes
    // -0x4000 and this frame turns the player by -5734. The fraction is dropped, so a difference
    // of 2 or less gives no turn.
    const s16 diff = (s16)(u16)((u32)(0xC000 - d->ang[1]) - (u32)p->ang[1]);
    p->ang[1] = (KZS_ANGLE)(s32)(p->ang[1] + (s32)(0.35f * (f32)diff));
}

// The one-shot lifts (types 4 up, 5 down); moves only in frames where counter B is 0 or above 29.
void Lift(Task* task, StepWork* w, bool standing) {
    // Two flags make the cycle: neither at the start, STEP_MOVING alone on the way out,
    // STEP_AT_FAR alone while waiting at the far end, both on the way back.
    TaskData1* d = task->data1;
    const bool up = StepTravelType(d->ang[0]) == 4;
    const f32 D = SetParamFloat(d->scale.x), step = StepLiftStep(d);
    const f32 farY = up ? w->start.y + D : w->start.y - D;
    // userWord still holds last frame's count, since the step resets it only after this call. A
    // rider who stays on after arrival therefore cannot restart the lift before leaving it for
    // more than 30 frames.
    const bool away = task->userWord > 30;
    // A new hold counts clamp up from 0, so the first movement comes at 30, while an empty
    // platform whose count is back at 0 moves at once.
    const bool allowed = w->clamp == 0 || w->clamp > 29;
    if (!(d->index & STEP_AT_FAR)) {
        if (d->index & STEP_MOVING) {
            if (!allowed) return;
            d->pos.y += up ? step : -step;
            // The step may overshoot, so the height is set to the end exactly.
            if (up ? d->pos.y >= farY : d->pos.y <= farY) {
                d->pos.y = farY;
                d->index = (u8)((d->index & ~STEP_MOVING) | STEP_AT_FAR);
            }
        } else if (standing && away) {
            d->index |= STEP_MOVING;
        }
        return;
    }
    if (d->index & STEP_MOVING) {
        if (!allowed) return;
        d->pos.y += up ? -step : step;
        if (up ? d->pos.y <= w->start.y : d->pos.y >= w->start.y) {
            d->pos.y = w->start.y;
            d->index &= (u8)~(STEP_MOVING | STEP_AT_FAR);
        }
    } else if (away) {
        // A byte of 0 gives a distance of 20, and 3 gives 80. It is measured from the start, not
        // from the platform, so a player waiting there calls an empty lift back without being
        // held.
        const f32 trigger = ((f32)(((u32)d->ang[0] >> 8) & 0xFF) * 10.0f + 10.0f) * 2.0f;
        if (standing || PlayerInSphere(&w->start, trigger)) d->index |= STEP_MOVING;
    }
}
} // namespace

// Follows the task tree that LastStepSetup builds, so the two must change together. Returns null
// if the box or the light zone above it was not made.
Task* LastStepBox(const Task* task, const LastStepStyle* style) {
    if (!task) return nullptr;
    Task* c = task->child;
    if (!style->wendrel && c) c = c->child; // under the light zone
    return c;
}

// The cull test comes before the allocation, so a culled object takes no work block. The block is
// zeroed, which starts the counters at 0 and leaves node.model null when the collision model is
// not found; the node is then not registered.
void LastStepSetup(Task* task, const LastStepStyle* style, TaskRoutine exec, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* w = static_cast<StepWork*>(MemCallocG(1, sizeof(StepWork), style->wendrel ? "o_cc_lastasiba" : "o_lc_lastasiba", __LINE__));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, exec, disp, stg27::LastStepEnd);
    w->start = d->pos;
    const f32 D = SetParamFloat(d->scale.x);
    w->end = D < 0.1f ? w->start : StepAlongHeading(w->start, D, d->ang[2]);
    if (const auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg27_cl_laststep", "last step")))
        LandNodeCopy(&w->node, land);
    w->node.evalFlags &= ~0x3u;
    // Only the heading is used: angles x and z of the placement hold travel settings, and would
    // tilt the floor.
    w->node.ang[0] = 0, w->node.ang[1] = d->ang[1], w->node.ang[2] = 0;
    w->node.pos[0] = d->pos.x, w->node.pos[1] = d->pos.y, w->node.pos[2] = d->pos.z;
    if (w->node.model) DynColliAdd(0x8000001u | LandSizeClass(NodeRadius(w->node) + 15.0f), &w->node, task);
    Task* holder = task;
    if (!style->wendrel) {
        holder = stg27::LightZoneCreate(task);
        if (holder) holder->data1->pos.y += 5.0f;
    }
    if (holder) {
        if (Task* box = ComObjColliChildCreate(holder, &kBox, 1, 0)) {
            // The pose comes from the platform, because the light zone as holder already stands 5
            // higher.
            box->data1->pos = d->pos;
            box->data1->ang[0] = 0;
            box->data1->ang[1] = d->ang[1];
            box->data1->ang[2] = 0;
        }
    }
}

void LastStepStep(Task* task, const LastStepStyle* style) {
    TaskData1* d = task->data1;
    StepWork* w = StepWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    // Standing: player 1 on its floor, or a player's body on the box; not while travelling or
    // holding. The player standing is the one a one-shot lift holds, so in two-player play player
    // 2 riding it is held and player 1 elsewhere is left alone.
    Task* box = LastStepBox(task, style);
    // stander is a player index, or -1 for nobody. The floor test stands for index 0 and comes
    // first; the box is asked only when it fails.
    s32 stander = StepStanding(task) ? 0 : -1;
    if (stander < 0 && box) {
        Task* by = nullptr;
        if (style->wendrel) {
            const ColliHit* h = ColliHitByPlayer(box);
            by = h ? h->other : nullptr;
        } else {
            by = ColliHitByPlayerTask(box);
        }
        if (by) stander = TaskPlayerNumber(by) == 1 ? 1 : 0;
    }
    bool standing = stander >= 0;
    // While travelling or holding, the platform counts as empty, so a player who lands on it
    // mid-trip is not gripped.
    if (d->index & (STEP_MOVING | STEP_HOLDING)) standing = false;
    // Holding.
    const s32 held = d->byte3 == 1 ? 1 : 0;
    if (d->index & STEP_HOLDING) {
        // holdTimer stops at 64 during the trip and is set to 127 once the platform rests, so a
        // value above 120 means arrival.
        if (w->holdTimer <= 120) {
            Hold(d, w, held);
        } else {
            d->index &= (u8)~STEP_HOLDING;
            PlayerSetPosition(held, d->pos.x, d->pos.y + 3.0f + w->bob, d->pos.z);
            PlayerRequest(held, 15, 0);
            PlayerSetPosition(held, d->pos.x, d->pos.y + 3.0f + w->bob, d->pos.z);
        }
        // clamp leaves 60 in this same frame, so the sound starts at most once per hold.
        if (style->wendrel && w->clamp == 60) SeStart(16, nullptr, 0, 125);
        if (w->clamp < 65) w->clamp++;
    } else if (w->clamp > 0) {
        w->clamp--;
    }
    // Travel.
    const KZS_VECTOR old = d->pos;
    const f32 oldBob = w->bob;
    const s32 T = StepTravelType(d->ang[0]);
    if (T >= 1 && T <= 3) StepTravelPath(task, w);
    if (T >= 4) Lift(task, w, standing);
    // Hold bookkeeping.
    if (!(d->index & STEP_HOLDING)) {
        w->holdTimer = 0;
        if (standing) {
            task->userWord = 0;
            // standing was cleared above if this flag was already set, so the flag seen here was
            // raised by this frame's travel. The stander is stored because later frames no longer
            // look for one during the hold.
            if (d->index & STEP_MOVING) {
                d->index |= STEP_HOLDING;
                d->byte3 = (u8)stander;
                PlayerRequest(stander, 9, 0);
            }
        } else if (task->userWord < 125) {
            task->userWord++;
        }
    } else {
        task->userWord = 0;
        if (w->holdTimer < 64) w->holdTimer++;
        if (!(d->index & STEP_MOVING)) w->holdTimer = 127;
    }
    // Bob, carry, node; the near bit within 80.
    StepFinish(task, w, old, oldBob);
    const KZS_VECTOR node = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
    ComObjNearBit(d, &node, 80.0f);
    if (!style->wendrel && task->child && task->child->data1) task->child->data1->pos = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    if (box && box->data1) {
        box->data1->pos = node;
        box->data1->ang[1] = d->ang[1];
    }
}

void LastStepDrawStyled(Task* task, const LastStepStyle* style) {
    const TaskData1* d = task->data1;
    const StepWork* w = StepWorkOf(task);
    if (!d || !w) return;
    // The platform, its glow and its clamps draw only with the stage's own list.
    const bool listed = style->wendrel ? DataTextureListSetOnce(&g_list34, "texlist_stg34_laststep", "last step")
                                       : DataTextureListSetOnce(&g_list27, "texlist_stg27_laststep", "last step");
    if (!listed || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    auto draw = [&](s32 i) {
        if (style->wendrel) {
            const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_chunk[i], kChunkNames[i], "last step"));
            kzDrawModel(tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr);
        } else {
            LateDrawModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_mesh[i], kMeshNames[i], "last step")));
        }
    };
    DrawCtrlSet(0x2400);
    draw(0);
    DrawCtrlClear(0x2400);
    const u8 fog = KzFogEnable; // given back as found after the glow
    StageDrawFog(0);
    draw(1);
    StageDrawFog(fog);
    // The drawn clamps follow holdTimer, not the clamp counter, so they vanish on release while
    // that counter still runs down.
    if (w->holdTimer > 0) {
        f32 c = (f32)w->holdTimer / 30.0f;
        if (c > 2.0f) c = 2.0f;
        for (s32 i = 0; i < 2; i++) {
            if (!kzPushMatrix()) break;
            const f32 side = i == 0 ? -1.0f : 1.0f;
            // The clamps rise by 4 over the first 30 frames and part by 6.25 each over the next
            // 30. At holdTimer 45, c is 1.5, so rise is 4, apart is 3.125 and the left clamp is at
            // x -13.875, y 0.
            const f32 rise = c <= 1.0f ? 4.0f * c : 4.0f;
            const f32 apart = c <= 1.0f ? 0.0f : (c - 1.0f) * 6.25f;
            kzTranslate(kzMatrixStack.current, kClamp[i].x + side * apart, kClamp[i].y + rise, kClamp[i].z);
            draw(2 + i);
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

namespace stg27 {
void LastStepCreate(Task* task) {
    LastStepSetup(task, &LastStepStyle27, LastStepExec, LastStepDisp);
}
void LastStepExec(Task* task) {
    LastStepStep(task, &LastStepStyle27);
}
void LastStepDisp(Task* task) {
    LastStepDrawStyled(task, &LastStepStyle27);
}
// Serves both styles, since the setup passes it for either. The node lies inside the work block,
// so it must leave the dynamic collision before the block is freed.
void LastStepEnd(Task* task) {
    StepWork* w = StepWorkOf(task);
    if (!w) return;
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, "o_lc_lastasiba", __LINE__);
    task->work64 = nullptr;
}
} // namespace stg27

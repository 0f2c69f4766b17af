// Rings: placed rings, scattered rings and the ring damage hook, the ring draw batch, the ring
// magnet, the collect burst and the gravity-axis helper.
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_sight.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/grotha/grotha.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_item.h"
#include "src/player_miss.h"
#include "src/player_hooks.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/task_disp.h"
#include "src/texture.h"

// Head of the batch's list, newest record first, linked through node.sibling. A ring task writes
// its place and shadow into its record on each step and the batch draws from the records alone.
// The batch also frees them; a ring only marks its own as dead.
RingDrawRec* RingDrawList = nullptr;
// Set by RingDestroy and cleared by RingModelExec, so the list is swept only after some ring has
// let go of a record.
u8 RingDrawReleasePending = 0;
// The task that draws the list. It is made with the first record and null again once it is
// destroyed, which lets a later ring make a new one.
Task* RingModelTask = nullptr;
u8 RingCheckPhase = 0;
KZS_MESH_MODEL* RingLastDrawn = nullptr;

namespace {
const char kFile[] = "o_ring";
const f32 kNoGround = LAND_NO_FLOOR;
const f32 kCull = 168100.0f;
const f32 kTobiLift = 3.44f;
// 65536 angle units to 360 degrees, so 90 degrees become 16384 (0x4000).
const f32 kDegToAngle = 182.04445f;

// The ring's models from the data module: near, middle and far mesh models, the shadow's.
DataExportCache g_ringModels[4];
KZS_TEXTURE_NAME g_ringTexNames[1] = {{"sikake_05_64", 0, nullptr}};
KZS_TEXTURE_LIST g_ringTex = {g_ringTexNames, 1};
KZS_TEXTURE_NAME g_shadowTexNames[1] = {{"kyotu32_marukage", 0, nullptr}};
KZS_TEXTURE_LIST g_shadowTex = {g_shadowTexNames, 1};

// The one sphere every ring shares: radius 5, ignoring collision kinds 2-3, 6-7 and 9.
ColliShape g_ringShape = {
    0, COLLI_FORM_SPHERE, 0, 0, (1u << 19) | (1u << 21) | (1u << 22), {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};

// Hands out 0 to 8 in turn and returns the value from before the step. Rings made together thus
// start their floor checks on different steps instead of all probing the land at once.
u8 NextPhase() {
    const u8 v = RingCheckPhase;
    RingCheckPhase = (u8)(v >= 8 ? 0 : v + 1);
    return v;
}

f32 DegToAngle(f32 deg) {
    return deg * kDegToAngle;
}

// The reward of a ring for player n (0 or 1 and not missed): points when asked, one ring, a
// little walker life and the pick-up cue.
void RingReward(Task* toucher, bool points) {
    const s32 n = TaskPlayerNumber(toucher);
    if (n != 0 && n != 1) return;
    if (!PlayerWorkTbl[n] || (PlayerWorkTbl[n]->status & PLWS_MISSED)) return;
    // Placed rings ask for points, scattered ones do not, so picking up spilled rings again adds
    // nothing to the score.
    if (points) ScoreAdd(10);
    RingsAdd(n, 1);
    if (points) {
        WalkerLifeAdd(n, 0.1f);
        SePlayerCue(n);
    } else {
        SePlayerCue(n);
        WalkerLifeAdd(n, 0.1f);
    }
}

void RotX(KZS_VECTOR* v, KZS_ANGLE a) {
    const f32 s = kzSin(a), c = kzCos(a);
    const f32 y = v->y * c - v->z * s, z = v->y * s + v->z * c;
    v->y = y;
    v->z = z;
}
void RotZ(KZS_VECTOR* v, KZS_ANGLE a) {
    const f32 s = kzSin(a), c = kzCos(a);
    const f32 x = v->x * c - v->y * s, y = v->x * s + v->y * c;
    v->x = x;
    v->y = y;
}

f32 Clamp4(f32 v) {
    return v < -4.0f ? -4.0f : v > 4.0f ? 4.0f : v;
}

// Axes come in pairs, 0 and 1 for x, 2 and 3 for y, 4 and 5 for z, as GravityAxisOf numbers them;
// the even one of each pair points the negative way.
f32* AxisCoord(KZS_VECTOR* v, s32 axis) {
    return axis < 2 ? &v->x : axis < 4 ? &v->y : &v->z;
}

// Scattered-ring extras in its 16-byte record: the floor coordinate along the gravity axis and
// the floor-probe countdown.
f32 TobiFloor(const Task* t) {
    return SlotAs<f32>(t->work16->word[0]);
}
void TobiFloorSet(Task* t, f32 v) {
    SlotSet(t->work16->word[0], v);
}
f32 TobiProbe(const Task* t) {
    return SlotAs<f32>(t->work16->word[1]);
}
void TobiProbeSet(Task* t, f32 v) {
    SlotSet(t->work16->word[1], v);
}

// The floor 100 units below the ring along the gravity axis.
void TobiFloorDefault(Task* t) {
    // An even axis means gravity pulls toward smaller values, so the floor lies below the
    // coordinate. With gravity along -y (axis 2) and the ring at y 30, the floor is taken to be at
    // -70.
    const s32 axis = GravityAxisOf(&GravityDir);
    f32 c = *AxisCoord(&t->data1->pos, axis);
    TobiFloorSet(t, (axis & 1) ? c + 100.0f : c - 100.0f);
}

// The record starts zeroed, so its flags and madeInStop are clear. The ring owns it through work64
// and RingDestroy frees it.
RingWork* WorkNew() {
    return static_cast<RingWork*>(MemCallocG(1, sizeof(RingWork), kFile, 310));
}

bool TimeStopped() {
    return TimeStopMask != 0;
}

void RingModelExec(Task* task);
void RingModelDestroy(Task* task);
} // namespace

KZS_MESH_MODEL* RingMeshModels[3] = {};
KZS_MESH_MODEL* RingShadowModel = nullptr;

// The slot belongs to the pattern, not to the ring: the ring may only mark it and must drop the
// pointer, never free it.
RingPatternSlot* RingPatternSlotOf(const Task* task) {
    return SlotAs<RingPatternSlot*>(task->work56);
}
// Null for a sight ring and for a ring that got no record, so callers must test it.
RingDrawRec* RingDrawRecOf(const Task* task) {
    return SlotAs<RingDrawRec*>(task->spare);
}
RingWork* RingWorkOf(const Task* task) {
    return SlotAs<RingWork*>(task->work64);
}

// For a unit vector at most one component can pass 0.9, so the order of the tests does not matter.
// A slanted direction such as (0, -0.7, 0.7) passes none of them and falls back to axis 0.
s32 GravityAxisOf(const KZS_VECTOR* v) {
    if (v->z < -0.9f) return 4;
    if (v->z > 0.9f) return 5;
    if (v->y < -0.9f) return 2;
    if (v->y > 0.9f) return 3;
    if (v->x < -0.9f) return 0;
    if (v->x > 0.9f) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Placed rings

namespace {
void RingModelsFetch();

// Seen only on a screen whose player wears the sight: the shadow under the ring while it has
// ground and is below the fade, then the ring's chunk model turned by its spin, without fog.
void SgRingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !SightShownHere()) return;
    RingModelsFetch();
    // For a placed ring scale.y holds the height of the ground under it, not a size. The push is
    // tested last so that the pop inside the block always has its match.
    if (d->scale.y != kNoGround && d->byte3 < 50 && RingShadowModel && TexListSetIfLoaded(&g_shadowTex) &&
        kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->scale.y + 0.2f, d->pos.z);
        kzRotateZ(m, d->ang[2]);
        kzRotateX(m, d->ang[0]);
        kzRotateY(m, d->ang[1]);
        kzScale(0.8f, 1.0f, 0.4f);
        kzDrawMeshModel(RingShadowModel);
        kzPopMatrix();
    }
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The fog switch is put back to what it was, not simply turned on, and each change needs
    // kzUpdateFog to follow it.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    RingModelDraw();
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}

void RingExec(Task* task, bool sight);
} // namespace

void Ring(Task* task) {
    RingExec(task, false);
}

void SgRing(Task* task) {
    RingExec(task, true);
}

namespace {
// The action drives the ring. The first step sets it up and turns RING_PLACED or RING_FROM_PATTERN
// into RING_LIVE; a live ring spins, follows a magnet, checks its floor and waits to be touched.
// Becoming RING_TAKEN ends that step, and the next one retires the ring. The sight kind shares all
// this but has its own display, no collision sphere and no batch record.
void RingExec(Task* task, bool sight) {
    TaskData1* d = task->data1;
    if (!d) return;
    const f32 clip = task->setStatus ? task->setStatus->clip : kCull;
    if (SetObjectCullFar(task, clip)) {
        // A pattern's ring culled before its first step leaves its slot too: the pattern must not
        // keep the freed task, nor the task's release free the slot as its record.
        RingPatternSlot* slot = RingPatternSlotOf(task);
        if (slot) {
            // Bit 1 marks a slot whose ring was culled and is cleared when a ring claims the slot;
            // bit 2, set further down, marks a ring that is gone for good.
            slot->flags |= 1;
            slot->task = nullptr;
            SlotSet(task->work56, (RingPatternSlot*)nullptr);
        }
        return;
    }
    RingDrawRec* rec = RingDrawRecOf(task);
    // The copy is made at the start of the step, so a move made later in this step reaches the
    // batch on the next one.
    if (rec) {
        std::memcpy(rec->node.pos, &d->pos, sizeof(rec->node.pos));
        rec->node.ang[0] = d->ang[0];
        rec->node.ang[1] = d->ang[1];
        rec->node.ang[2] = d->ang[2];
        std::memcpy(rec->shadowAng, d->ang, sizeof(rec->shadowAng));
        rec->shadowHeight = (d->scale.y == kNoGround || d->byte3 >= 50) ? kNoGround : d->scale.y;
    }
    if (d->action == RING_PLACED || d->action == RING_FROM_PATTERN) {
        // Only an ordinary ring made by a pattern keeps the slot pointer. For the others work56
        // must read as null, since the code below and RingDestroy write through it.
        if (d->action == RING_PLACED || sight) SlotSet(task->work56, (RingPatternSlot*)nullptr);
        RingPatternSlot* slot = RingPatternSlotOf(task);
        if (slot) {
            slot->flags &= ~1u;
            slot->task = task;
        }
        RingWork* w = WorkNew();
        if (!w) {
            // The ring frees itself without a destructor: a pattern's slot must not keep it, so
            // that the pattern makes the ring anew on its next step (said rate-limited, as the
            // pattern tries again every frame).
            GameLogRefuse(kFile, "ring: no memory for its record");
            if (slot) {
                slot->task = nullptr;
                SlotSet(task->work56, (RingPatternSlot*)nullptr);
            }
            task->exec = TaskRelease;
            return;
        }
        SlotSet(task->work64, w);
        // From here on RingDestroy cleans up. It is installed only once the record is stored, and
        // the same pointer is how RingOwnersLetGo recognises a ring.
        task->dest = RingDestroy;
        if (sight) {
            task->disp = SgRingDisplay;
        } else if (ColliAttachShared(6, task, &g_ringShape, 1) && d->colli) {
            d->colli->flags |= COLLI_NEAR_LIST;
            ColliSetRadius(task, nullptr, 5.0f);
        }
        // The incoming scale is a parameter: an x of -1 asks for the repeated floor check. It must
        // be read before the lines below overwrite scale with the ring's working values.
        d->index = d->scale.x == -1.0f ? NextPhase() : (u8)RING_NO_CHECK;
        // An x angle of exactly 1 is a switch rather than a tilt: such a ring has no ground
        // height, hence no shadow, and its flag keeps the floor check off.
        if ((d->ang[0] & 0xFFFF) == 1) {
            w->flags |= 1;
            d->scale.y = kNoGround;
        } else {
            d->scale.y = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, d->ang);
        }
        d->action = RING_LIVE;
        d->kind = RING_KIND;
        d->scale.x = -2.0f;
        d->scale.z = -4.0f;
        // A null record is not an error here: the ring can still be taken, it is just not drawn.
        rec = sight ? nullptr : RingModelAdd();
        SlotSet(task->spare, rec);
        if (rec) {
            std::memcpy(rec->node.pos, &d->pos, sizeof(rec->node.pos));
            std::memcpy(rec->node.ang, d->ang, sizeof(rec->node.ang));
            std::memcpy(rec->shadowAng, d->ang, sizeof(rec->shadowAng));
            rec->shadowHeight = kNoGround;
        }
        return;
    }
    if (d->action == RING_LIVE) {
        Task* toucher = nullptr;
        if (sight) {
            // Having no sphere, a sight ring is taken by distance alone, within 14 units; a
            // negative answer means nobody.
            const s32 seer = SightPlayerNear(&d->pos, 14.0f);
            toucher = seer >= 0 ? PlayerTaskTbl[seer] : nullptr;
        } else if (ColliWasHit(task)) {
            toucher = ColliHitByPlayerTask(task);
        }
        if (toucher) {
            d->action = RING_TAKEN;
            RingReward(toucher, true);
            RingCollectBurst(task);
        } else {
            // RingMagnet enlists the sphere itself when it returns 1, so only the other branch
            // does it here. Dropping the ground height ends the shadow and the floor check, which
            // would otherwise pull a moving ring back toward its old floor.
            if (RingMagnet(task)) {
                d->scale.y = kNoGround;
            } else {
                ColliEnlist(task);
                // 364 units are about 2 degrees, so a full turn takes about 180 steps. The spin
                // halts while time is stopped.
                if (!TimeStopped()) d->ang[1] += 364;
            }
            const RingWork* w = RingWorkOf(task);
            if (d->scale.y != kNoGround && !(w->flags & 1) && d->index != RING_NO_CHECK) {
                // The index is unsigned, so stepping down from 0 gives 255, which reads as -1
                // through the cast. A reset to 8 therefore puts the next check nine steps later.
                if ((s8)--d->index < 0) {
                    d->index = 8;
                    const KZS_VECTOR* cam = CameraViewPtr[0] ? &CameraViewPtr[0]->pos : nullptr;
                    if (cam) {
                        const f32 dx = cam->x - d->pos.x, dy = cam->y - d->pos.y, dz = cam->z - d->pos.z;
                        // The squared distance is compared with 400 * 400: a ring farther than 400
                        // units from the first camera skips the land lookup.
                        if (dx * dx + dy * dy + dz * dz < 160000.0f) {
                            const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, d->ang);
                            const f32 diff = h - d->scale.y;
                            // A floor that moved a little carries the ring: from 10 to 13 it rises
                            // by 3. A change of 8 or more counts as the floor having gone, and the
                            // ring is replaced by a scattered one that falls.
                            if (std::fabs(diff) < 8.0f) {
                                d->scale.y = h;
                                d->pos.y += diff;
                            } else {
                                d->action = RING_TAKEN;
                                Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, TobitiriExec, "Tobitiri");
                                if (t) {
                                    t->data1->pos = d->pos;
                                    // The scattered ring's first step moves it 10 units against
                                    // gravity. Under ordinary downward gravity this cancels that,
                                    // so the ring falls from where it hung.
                                    t->data1->pos.y -= 10.0f;
                                    t->data1->ang[1] = (KZS_ANGLE)(DegToAngle((f32)(GameRandom() % 360)));
                                }
                            }
                        }
                    }
                }
            }
            return;
        }
    }
    if (d->action == RING_TAKEN) {
        RingPatternSlot* slot = RingPatternSlotOf(task);
        if (slot) {
            // This tells the pattern that the ring was used up. The pointer to the freed task goes
            // at the same time.
            slot->flags |= 2;
            slot->task = nullptr;
        }
        SetObjectRetireOrRelease(task);
    }
}
} // namespace

// The end of placed and scattered rings alike. The draw record is not freed here: the list is
// linked one way only, so the ring hides the record, clears its model as the mark of a dead one
// and leaves the unlinking to RingModelExec. The ring's own record is freed at once.
void RingDestroy(Task* task) {
    RingDrawRec* rec = RingDrawRecOf(task);
    if (rec) {
        rec->node.evalFlags |= KZOBJ_HIDE;
        rec->node.model = nullptr;
        RingDrawReleasePending = 1;
        SlotSet(task->spare, (RingDrawRec*)nullptr);
    }
    RingPatternSlot* slot = RingPatternSlotOf(task);
    if (slot) {
        slot->flags &= ~1u;
        slot->task = nullptr;
    }
    SlotSet(task->work56, (RingPatternSlot*)nullptr);
    RingWork* w = RingWorkOf(task);
    if (w) MemFreeG(w, kFile, 1310);
    SlotSet(task->work64, (RingWork*)nullptr);
}

// ---------------------------------------------------------------------------------------------
// The magnet of the thunder barrier

s32 RingMagnet(Task* task) {
    // Looks for the nearest player with the barrier and returns 1 when there is one, whether or
    // not the ring is moved. A distance of -1 stands for a player without the barrier.
    TaskData1* d = task->data1;
    s32 chosen = -1;
    f32 dist[2] = {-1.0f, -1.0f};
    for (s32 n = 0; n < 2; ++n) {
        const PlayerWork* pw = PlayerWorkTbl[n];
        const TaskData1* p = PlayerData1Tbl[n];
        if (!pw || !p || !(pw->status & PLWS_TBARRIER)) continue;
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        dist[n] = std::sqrt(dx * dx + dy * dy + dz * dz);
        chosen = n;
    }
    if (chosen < 0) return 0;
    if (dist[0] >= 0.0f && dist[1] >= 0.0f) {
        if (dist[0] == dist[1]) return 0; // two at exactly the same distance pull nothing
        chosen = dist[0] < dist[1] ? 0 : 1;
    }
    const f32 best = dist[chosen];
    // The pull begins within 50 units. The timer then counts the pulled steps, and once it is
    // above zero the ring keeps following at any distance.
    if (best < 50.0f || d->timer != 0) {
        const TaskData1* p = PlayerData1Tbl[chosen];
        KZS_VECTOR centre = p->pos;
        // Aims at the centre of the player's first collision shape when there is one, and at the
        // plain position otherwise.
        if (p->colli && p->colli->shapeCount > 0) ColliShapeWorldCenter(p, &p->colli->shapes[0], &centre);
        const KZS_VECTOR dir = {centre.x - d->pos.x, centre.y - d->pos.y, centre.z - d->pos.z};
        const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // At the exact centre there is no direction, and the division below would be by zero.
        if (len > 0.0f) {
            const KZS_VECTOR& v = PlayerWorkTbl[chosen]->spd;
            // The factor grows with distance and stays between 0.85 and 1.3. At 40 units it is
            // 1.04, so with a player speed of 4 the ring moves (0.5 * 4 + 1) * 1.04 = 3.12; at 25
            // units 0.65 is raised to 0.85.
            f32 s = (best < 50.0f ? best : 50.0f) * 1.3f / 50.0f;
            s = s < 0.85f ? 0.85f : s > 1.3f ? 1.3f : s;
            const f32 step = (0.5f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + 1.0f) * s;
            d->pos.x += dir.x / len * step;
            d->pos.y += dir.y / len * step;
            d->pos.z += dir.z / len * step;
        }
        d->timer++;
    }
    // Enlisted after the move, so the hit test uses the new place.
    ColliEnlist(task);
    return 1;
}

void RingCollectBurst(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_VECTOR vel = {0.0f, 0.02f, 0.0f};
    // Four sparkles a quarter turn apart form a falling spiral: k runs from 4 to 1, giving heights
    // of 5.7, 3.9, 2.1 and 0.3 above the ring's position.
    for (s32 k = 4, a = 0; k >= 1; --k, a += 0x4000) {
        const KZS_VECTOR at = {d->pos.x + 4.0f * kzSin(a), d->pos.y + 1.8f * k - 1.5f,
                               d->pos.z + 4.0f * kzCos(a)};
        RingBurstSparkleSpawn(&vel, &at, 2.5f);
    }
}

// ---------------------------------------------------------------------------------------------
// Scattered rings

void RingScatter(s32 p) {
    // Without rings the hit costs the player a miss, except for the two walker characters, for
    // which nothing is done here.
    const s32 r = Rings[p & 1];
    if (r == 0) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        if (pw && (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER)) return;
        PlayerMiss(p);
        return;
    }
    // The player loses the whole count but at most 20 rings appear: from 35 rings, 20 fly out and
    // 15 are simply gone.
    const s32 n = r < 20 ? r : 20;
    RingsAdd(p, -r);
    const s32 offset = GameRandom() % 360;
    const TaskData1* pd = PlayerData1Tbl[p];
    for (s32 i = 0; i < n; ++i) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, TobitiriExec, "Tobitiri");
        // A ring that cannot be made is skipped; its count has already been taken from the player.
        if (!t) continue;
        if (!t->data1 || !t->work16) {
            TaskRelease(t);
            continue;
        }
        if (pd) t->data1->pos = pd->pos;
        // Spreads the rings evenly over a circle that is turned by one random offset. With 20
        // rings they stand 18 degrees apart.
        t->data1->ang[1] = (KZS_ANGLE)DegToAngle((f32)(360 * i / n + offset));
    }
    SeStart(SE_RING_SCATTER, nullptr, 0, 0);
}

// A scattered ring goes from TOBI_NEW to flying to resting, and from there expires; a touch in
// either of the last two states makes it TOBI_TAKEN. In this task scale holds the velocity, index
// counts up to the moment the ring can be caught, and timer counts the steps of the current state.
void TobitiriExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) {
        task->exec = TaskRelease;
        return;
    }
    if (SetObjectCullFar(task, kCull)) return;
    RingWork* w = RingWorkOf(task);
    RingDrawRec* rec = RingDrawRecOf(task);
    if (rec && w) {
        std::memcpy(rec->node.pos, &d->pos, sizeof(rec->node.pos));
        const KZS_ANGLE spin = (KZS_ANGLE)(w->spin * kDegToAngle);
        rec->node.ang[1] = spin;
        rec->shadowAng[0] = d->ang[0];
        rec->shadowAng[1] = spin;
        rec->shadowAng[2] = d->ang[2];
        if (d->action == TOBI_FLYING) {
            rec->shadowHeight = TobiFloor(task) + 0.4f;
            // A ring scattered before time stopped is hidden while it cannot yet be caught, and
            // shown once it can.
            if (TimeStopped() && w->madeInStop == 0) {
                if (d->index < TOBI_CATCH_FRAME)
                    rec->node.evalFlags |= KZOBJ_HIDE;
                else
                    rec->node.evalFlags &= ~(u32)KZOBJ_HIDE;
            }
        } else {
            rec->shadowHeight = w->restHeight + 0.4f;
            // A resting ring blinks, two steps hidden and two shown. While it is frozen the timer
            // stands still, so the blinking does too.
            if (d->timer & 2)
                rec->node.evalFlags &= ~(u32)KZOBJ_HIDE;
            else
                rec->node.evalFlags |= KZOBJ_HIDE;
        }
    }
    // Only rings made before the stop are held; those made during it keep flying and ageing.
    // Before the first step there is no record, which counts as not frozen.
    const bool frozen = w && TimeStopped() && !w->madeInStop;
    auto collect = [&]() -> bool {
        Task* toucher = ColliWasHit(task) ? ColliHitByPlayerTask(task) : nullptr;
        if (!toucher) return false;
        // The action changes now, while the burst and the release follow on the next step. The
        // position is lifted so that the burst starts around the ring's middle.
        d->colli->flags &= ~(u16)COLLI_HIT;
        w->spin = 0.0f;
        d->action = TOBI_TAKEN;
        d->scale.x = -2.0f;
        d->scale.z = -4.0f;
        d->pos.y += kTobiLift;
        RingReward(toucher, false);
        return true;
    };
    // Moves the ring to its lifted place just for the enlisting and then puts it back, so the lift
    // never builds up. A resting ring has zero x and z velocity, so only the height changes.
    auto enlistLifted = [&] {
        const KZS_VECTOR was = d->pos;
        d->pos.y += kTobiLift;
        d->pos.x += d->scale.x;
        d->pos.z += d->scale.z;
        ColliEnlist(task);
        d->pos = was;
    };
    switch (d->action) {
    case TOBI_NEW: {
        w = WorkNew();
        if (!w) {
            task->exec = TaskRelease;
            return;
        }
        SlotSet(task->work64, w);
        task->dest = RingDestroy;
        w->madeInStop = TimeStopped() ? 1 : 0;
        TobiFloorDefault(task);
        // The countdown starts at 0 to 8, shared out by the same counter as the placed rings'
        // checks, so rings of one scatter probe the land on different steps.
        TobiProbeSet(task, (f32)NextPhase());
        if (ColliAttachShared(7, task, &g_ringShape, 1) && d->colli) {
            ColliSetRadius(task, nullptr, 5.0f);
            d->colli->flags &= ~(u16)COLLI_NEAR_LIST;
        }
        d->action = TOBI_FLYING;
        // Starts the ring 10 units away from the floor, against the pull of gravity.
        d->pos.x -= 10.0f * GravityDir.x;
        d->pos.y -= 10.0f * GravityDir.y;
        d->pos.z -= 10.0f * GravityDir.z;
        // Upward 1.8 and outward 0.4 along the heading, then turned into the gravity's frame so
        // that "up" is right on walls and ceilings too.
        KZS_VECTOR v = {0.4f * kzSin(d->ang[1]), 1.8f, 0.4f * kzCos(d->ang[1])};
        RotZ(&v, GravityAngZ);
        RotX(&v, GravityAngX);
        d->scale = v;
        // The spin is counted in degrees and converted when it is copied to the record. A random
        // start keeps the rings from turning in step.
        w->spin = (f32)(GameRandom() % 65536);
        rec = RingModelAdd();
        SlotSet(task->spare, rec);
        if (rec) {
            std::memcpy(rec->node.pos, &d->pos, sizeof(rec->node.pos));
            rec->shadowHeight = d->pos.y + kTobiLift;
        }
        return;
    }
    case TOBI_FLYING: {
        if (!frozen) w->spin += 5.0f;
        if (collect()) return;
        TobiProbeSet(task, TobiProbe(task) - 1.0f);
        if (TobiProbe(task) < 0.0f) {
            const s32 axis = GravityAxisOf(&GravityDir);
            LandAxesQuery q;
            std::memset(&q, 0, sizeof(q));
            // The probe starts from a point shifted by the lift toward gravity.
            q.pos = {d->pos.x + kTobiLift * GravityDir.x, d->pos.y + kTobiLift * GravityDir.y,
                     d->pos.z + kTobiLift * GravityDir.z};
            LandGetNearestSides(&q);
            // This order must stay the numbering of GravityAxisOf, since the axis is used directly
            // as the index: gravity along -y is axis 2 and picks yBelow.
            const LandRayResult* rr[6] = {&q.xBelow, &q.xAbove, &q.yBelow, &q.yAbove, &q.zBelow, &q.zAbove};
            const LandRayResult* r = rr[axis];
            if (r->hit) {
                TobiFloorSet(task, r->height);
                d->ang[0] = r->angleX;
                d->ang[2] = r->angleZ;
            } else {
                // With no land found the floor is assumed 100 units away, so the ring keeps
                // falling. The last known tilt is kept.
                TobiFloorDefault(task);
            }
            TobiProbeSet(task, 8.0f);
        }
        // Up to here a held ring can still be collected and still probes its floor; below are the
        // ageing and the motion, which must wait.
        if (frozen) return;
        d->timer++;
        if (d->timer > TOBI_FLY_FRAMES) {
            d->action = TOBI_RESTING;
            w->restHeight = TobiFloor(task);
            // The floor height is kept for the shadow, the timer starts again for the resting
            // time, and the sideways speed is cleared because enlistLifted adds it to the
            // position.
            d->timer = 0;
            d->scale.x = 0.0f;
            d->scale.z = 0.0f;
            return;
        }
        KZS_VECTOR& v = d->scale;
        // With gravity along -y the first step turns 1.8 into 1.72, moves the ring by that much
        // and then damps it to 1.7114. Each component is held within 4 units a step.
        v.x += 0.08f * GravityDir.x;
        v.y += 0.08f * GravityDir.y;
        v.z += 0.08f * GravityDir.z;
        v.y = Clamp4(v.y);
        d->pos.y += v.y;
        v.x = Clamp4(v.x);
        d->pos.x += v.x;
        v.z = Clamp4(v.z);
        d->pos.z += v.z;
        v.x *= 0.995f;
        v.y *= 0.995f;
        v.z *= 0.995f;
        // Bounce on the floor plane, worked out in the floor's frame.
        KZS_VECTOR floorPt = d->pos;
        *AxisCoord(&floorPt, GravityAxisOf(&GravityDir)) = TobiFloor(task);
        KZS_VECTOR rel = {d->pos.x - floorPt.x, d->pos.y - floorPt.y, d->pos.z - floorPt.z};
        KZS_VECTOR lv = v;
        // Undoes the floor's tilt. The turns must run as X then Z, the reverse of the Z then X
        // used below to go back.
        RotX(&rel, -d->ang[0]);
        RotZ(&rel, -d->ang[2]);
        if (rel.y < kTobiLift) {
            RotX(&lv, -d->ang[0]);
            RotZ(&lv, -d->ang[2]);
            // The ring is set back to exactly 3.44 above the floor plane. Its speed away from the
            // floor is always made positive, so a fall of 2 becomes a bounce of 0.8, and the slide
            // along the floor loses 5 percent.
            rel.y = kTobiLift;
            lv.y = std::fabs(lv.y) * 0.4f;
            lv.x *= 0.95f;
            lv.z *= 0.95f;
            RotZ(&rel, d->ang[2]);
            RotX(&rel, d->ang[0]);
            RotZ(&lv, d->ang[2]);
            RotX(&lv, d->ang[0]);
            d->pos = {floorPt.x + rel.x, floorPt.y + rel.y, floorPt.z + rel.z};
            v = lv;
        }
        if (d->index < TOBI_CATCH_FRAME) d->index++;
        // The sphere is not enlisted until the count passes 46, which keeps a player from taking
        // the rings back the moment they burst out. After that it is enlisted on each moving step.
        if (d->index > 46) {
            d->index = TOBI_CATCH_FRAME;
            const KZS_VECTOR was = d->pos;
            d->pos.y += kTobiLift;
            ColliEnlist(task);
            d->pos = was;
        }
        return;
    }
    case TOBI_RESTING:
        if (!frozen) w->spin += 5.0f;
        if (collect()) return;
        enlistLifted();
        // The resting time does not run while the ring is held. An expired ring falls to the
        // default case on its next step and is released without a burst.
        if (!frozen && ++d->timer >= TOBI_REST_FRAMES) d->action = TOBI_EXPIRED;
        return;
    case TOBI_TAKEN:
        RingCollectBurst(task);
        TaskRelease(task);
        return;
    default:
        TaskRelease(task);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// The draw batch

namespace {
// Looks the ring's models up in the data module (once per loaded module, one log line for each
// one missing): a ring whose model is missing works and collides but is not drawn.
void RingModelsFetch() {
    RingMeshModels[0] =
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ringModels[0], "mesh_ring_near", "ring"));
    RingMeshModels[1] =
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ringModels[1], "mesh_ring_middle", "ring"));
    RingMeshModels[2] =
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ringModels[2], "mesh_ring_far", "ring"));
    RingShadowModel =
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ringModels[3], "mesh_ring_shadow", "ring"));
}
} // namespace

// Makes a zeroed record and puts it at the head of the list, creating the batch task if there is
// none. When that fails the record is freed at once, as nobody would draw or sweep it. The model
// set here only marks the record as alive: RingModelDisplay chooses what to draw by depth.
RingDrawRec* RingModelAdd() {
    RingDrawRec* rec = static_cast<RingDrawRec*>(MemCallocG(1, sizeof(RingDrawRec), kFile, 1520));
    if (!rec) return nullptr;
    if (!RingModelTask && !RingModelManagerCreate()) {
        MemFreeG(rec, kFile, 1525);
        return nullptr;
    }
    // Non-null while the owner lives: the near model, or the model table when the data have none.
    RingModelsFetch();
    rec->node.model =
        RingMeshModels[0] ? static_cast<void*>(RingMeshModels[0]) : static_cast<void*>(RingMeshModels);
    rec->node.scale[0] = rec->node.scale[1] = rec->node.scale[2] = 1.0f;
    rec->shadowHeight = kNoGround;
    rec->node.sibling = RingDrawList ? &RingDrawList->node : nullptr;
    RingDrawList = rec;
    return rec;
}

Task* RingModelManagerCreate() {
    Task* t = TaskNewLinked(1, RingModelExec, "RingModelExec");
    if (!t) return nullptr;
    t->disp = RingModelDisplay;
    t->disp2 = RingShadowDisplay;
    t->dest = RingModelDestroy;
    RingModelTask = t;
    return t;
}

namespace {
// The link points at the node inside the next record, so this cast holds only while node is the
// first member of RingDrawRec.
RingDrawRec* NextRec(const RingDrawRec* r) {
    return reinterpret_cast<RingDrawRec*>(r->node.sibling);
}

void RingModelExec(Task* task) {
    if (RingDrawReleasePending) {
        RingDrawReleasePending = 0;
        // Walks by the address of each link, so the head and a middle record are removed in the
        // same way: with A, B, C and B dead, A's link is set to C. The link moves on only past a
        // live record.
        RingDrawRec** link = &RingDrawList;
        while (*link) {
            RingDrawRec* r = *link;
            if (!r->node.model) {
                *link = NextRec(r);
                MemFreeG(r, kFile, 1580);
            } else {
                link = reinterpret_cast<RingDrawRec**>(&r->node.sibling);
            }
        }
    }
    // With no rings left the batch ends itself, and RingModelDestroy clears RingModelTask so that
    // the next ring can start a new one.
    if (!RingDrawList) TaskRelease(task);
}

// Every ring that still names a record lets go of it: the batch frees them all.
void RingOwnersLetGo(Task* head) {
    // The tasks of a level form a closed loop, so the walk ends when next is the head again. Child
    // tasks are searched as well.
    for (Task* t = head; t; t = t->next == head ? nullptr : t->next) {
        if (t->dest == RingDestroy) SlotSet(t->spare, (RingDrawRec*)nullptr);
        if (t->child) RingOwnersLetGo(t->child);
    }
}

void RingModelDestroy(Task*) {
    // The rings a pattern makes share the batch's level: when every level goes at once (the
    // session's end) those made after the batch are released after it, and must not find their
    // freed records.
    for (Task* head : TaskLevelHeads)
        RingOwnersLetGo(head);
    for (RingDrawRec* r = RingDrawList; r;) {
        // The link is read before the record holding it is freed.
        RingDrawRec* next = NextRec(r);
        MemFreeG(r, kFile, 1600);
        r = next;
    }
    RingDrawList = nullptr;
    RingDrawReleasePending = 0;
    RingModelTask = nullptr;
}
} // namespace

void RingModelDraw() {
    static DataExportCache ring;
    KZS_OBJECT* model = static_cast<KZS_OBJECT*>(DataExportOnce(&ring, "object_ring", "ring"));
    if (!model || !TexListSetIfLoaded(&g_ringTex)) return;
    kzDrawObject(model);
}

void RingCommonModelDraw() {
    RingModelsFetch();
    if (RingMeshModels[0] && TexListSetIfLoaded(&g_ringTex)) kzDrawMeshModel(RingMeshModels[0]);
}

namespace {
// The batch's passes draw without the stage fog, which comes back after them.
struct FogPause {
    // The initialiser runs before the constructor body, so this holds the state from before the
    // pause. The destructor restores it on the early returns of both passes too.
    u8 kept = KzFogEnable;
    FogPause() {
        if (kept) {
            KzFogEnable = 0;
            kzUpdateFog();
        }
    }
    ~FogPause() {
        if (kept) {
            KzFogEnable = kept;
            kzUpdateFog();
        }
    }
};
} // namespace

// Nothing while a two-player special-move pose hides the objects of this screen.
void RingModelDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    RingModelsFetch();
    if (!TexListSetIfLoaded(&g_ringTex)) return;
    const FogPause fog;
    for (RingDrawRec* r = RingDrawList; r; r = NextRec(r)) {
        if (r->node.evalFlags & KZOBJ_HIDE) continue;
        KZS_VECTOR view;
        const KZS_VECTOR at = {r->node.pos[0], r->node.pos[1], r->node.pos[2]};
        kzCalcPointCurrent(&at, &view);
        const f32 depth = -view.z;
        // Points in front of the camera have a negative view z. A ring more than 10 units behind
        // the camera is skipped; the margin keeps one whose centre has only just passed it.
        if (!(depth > -10.0f)) continue;
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
        kzRotateY(kzMatrixStack.current, r->node.ang[1]);
        // Less detail with distance: at depth 64 the near model, at 100 the middle one, from 130
        // on the far one. A missing model leaves just that range undrawn.
        KZS_MESH_MODEL* m = depth < 65.0f    ? RingMeshModels[0]
                            : depth < 130.0f ? RingMeshModels[1]
                                             : RingMeshModels[2];
        RingLastDrawn = m;
        if (m) kzDrawMeshModel(m);
        kzPopMatrix();
    }
}

void RingShadowDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    RingModelsFetch();
    if (!RingShadowModel || !TexListSetIfLoaded(&g_shadowTex)) return;
    const FogPause fog;

    for (RingDrawRec* r = RingDrawList; r; r = NextRec(r)) {
        // Both land marks for "nothing found" mean that there is no surface to put a shadow on.
        if (r->shadowHeight == LAND_NO_FLOOR || r->shadowHeight == LAND_NO_CEILING) continue;
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, r->node.pos[0], r->shadowHeight, r->node.pos[2]);
        kzRotateZ(kzMatrixStack.current, r->shadowAng[2]);
        kzRotateX(kzMatrixStack.current, r->shadowAng[0]);
        kzRotateY(kzMatrixStack.current, r->shadowAng[1]);
        // Applied after the tilt, so the half unit lifts the shadow along the floor's own normal
        // and keeps it clear of a slope as well as of level ground.
        kzTranslate(kzMatrixStack.current, 0.0f, 0.5f, 0.0f);
        kzScale(0.8f, 1.0f, 0.4f);
        kzDrawMeshModel(RingShadowModel);
        kzPopMatrix();
    }
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonRingTextureLists[] = {&g_ringTex, &g_shadowTex, nullptr};

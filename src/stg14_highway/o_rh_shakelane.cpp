// The shaking lanes of the highway (see o_rh_shakelane.h).
#include "src/stg14_highway/o_rh_shakelane.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs road lanes that shake, fall, tilt or swing when a player comes near. A trigger enters
// itself in this shared table under its lane number, and lanes with the same number look it up
// there each frame. The trigger reports whether a player is inside and how long the shake has
// lasted; a moving lane answers by setting the trigger's userWord, which keeps the camera shake
// going. The lane then moves its collision node, hands the same movement to the riders and draws
// itself intact, broken or fading. The first trigger allocates the table and the last one to go
// frees it.
Stg14TriggerTable* Stg14LaneTriggers = nullptr;


namespace {
constexpr const char* kFile = "stg14_highway/o_rh_shakelane";
// Angle units in one degree, 65536 / 360. A tilt of 15 degrees becomes 2730 units.
constexpr f32 kDeg = 182.04445f;

// The lane's land template, its intact and broken display models and its debris chain come from
// the data module.
DataExportCache g_intactModel, g_brokenModel, g_intactChunk, g_brokenChunk, g_debris, g_laneLand;
const KZS_OBJECT* LaneTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_laneLand, "object_stg14_cl_shakelane", "SLANE"));
}
KZS_OBJECT* Debris() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_debris, "meshobject_stg14_shakelane_debris", "SLANE"));
}

// The two shapes that go with a falling lane (kind 4), off until it falls.
const ColliShape kLaneShapes[2] = {
    {0, COLLI_FORM_BOX, 0x77, 0, COLLI_ATTR_DISABLED, {0.0f, -5.0f, 0.0f}, 50.0f, 5.0f, 100.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, COLLI_ATTR_DISABLED, {0.0f, -13.0f, 0.0f}, 50.0f, 13.0f, 100.0f, 0, {0, 0, 0}},
};

// Only the low four bits are the lane number, giving 0 to 15. Bit 0x100 of the same field reverses
// the tilt, so the field can't be compared as a whole.
s32 Lane(const TaskData1* d) {
    return d->ang[0] & 0xF;
}

// Looked up anew each frame and not stored, because a trigger empties its slot when it is freed.
// Null means that no trigger holds this number at present.
Task* TriggerOf(const TaskData1* d) {
    return Stg14LaneTriggers ? Stg14LaneTriggers->slot[Lane(d)] : nullptr;
}

void CarryMove(Task* task, const KZS_VECTOR& v0, const KZS_VECTOR& v1) {
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        carry[0].move = v0;
        carry[1].move = v1;
    }
}

// Replaces the y part and leaves x and z as they are. It doesn't add, so the last call in a frame
// decides how far the riders move up or down.
void CarryY(Task* task, f32 y) {
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        carry[0].move.y = y;
        carry[1].move.y = y;
    }
}

void ShapesSet(TaskData1* d, bool on, f32 drop) {
    if (!d->colli || !d->colli->shapes) return;
    for (s32 i = 0; i < d->colli->shapeCount && i < 2; i++) {
        if (on)
            d->colli->shapes[i].attr &= ~(u32)COLLI_ATTR_DISABLED;
        else
            d->colli->shapes[i].attr |= COLLI_ATTR_DISABLED;
    }
    // The second shape is held at the landing place while the lane falls. With 40 left its centre
    // is at -53; after the lane has dropped 5, 35 are left and the centre is at -48, which is the
    // same height in the world.
    if (on && d->colli->shapeCount > 1) d->colli->shapes[1].centre.y = -13.0f - std::fabs(drop);
}

// Each player is moved with the lane's change of tilt about its axis through the lane's place.
void CarryTilt(Task* task, Stg14LaneWork* w, s32 type, s32 newTilt) {
    const TaskData1* d = task->data1;
    KZS_VECTOR move[2] = {{0, 0, 0}, {0, 0, 0}};
    // The matrix goes to the lane's place, turns into its direction, applies only the change of
    // tilt and undoes the first two steps. It thus maps a world point on the old surface to the
    // new one. It needs the old w->tilt, so the caller stores the new value afterwards.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, w->node.ang[1]);
    if (type == 3)
        kzRotateZ(&m, newTilt - w->tilt);
    else
        kzRotateX(&m, newTilt - w->tilt);
    kzRotateY(&m, -w->node.ang[1]);
    kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
    FloorTurnMoves(m, move);
    CarryMove(task, move[0], move[1]);
}

// The fall: the lane steps down by its speed until the next step would pass the remaining drop,
// then by exactly what is left.
void Fall(Task* task, TaskData1* d, Stg14LaneWork* w, Task* trigger) {
    // The sign of scale.y chooses the ending and its size is the drop still to go: 40 falls 40 and
    // stays there, while -40 falls as far and then fades. Zero counts as fading and lands on the
    // first call.
    const bool rests = d->scale.y > 0.0f;
    const f32 left = std::fabs(d->scale.y);
    const f32 step = w->fallSpeed;
    if (std::fabs(step) < left) {
        d->pos.y += step;
        // The remainder keeps its sign, because the next frame reads the ending from it again.
        d->scale.y = rests ? left - std::fabs(step) : -(left - std::fabs(step));
        CarryY(task, step);
        // The speed starts at 0 and grows downwards, -0.0693 after the first step. The factor 0.99
        // keeps it from growing without limit.
        w->fallSpeed = (w->fallSpeed - 0.07f) * 0.99f;
        return;
    }
    // The last move is exactly what is left, so the lane stops at the placed depth whatever its
    // speed.
    d->pos.y -= left;
    CarryY(task, -left);
    d->scale.y = rests ? 0.0f : -0.0f;
    if (rests) {
        SeStart(3, nullptr, 0, 0);
        d->action = RHLANE_DOWN;
    } else {
        SeStart(2, nullptr, 0, 0);
        d->action = RHLANE_FADE;
    }
    const TaskData1* t = trigger->data1;
    if (t && t->index) VibStart(t->index - 1, 15, 0, 5);
    // Remembers the fall in the placement's record. A lane created again from it starts in its
    // final state and doesn't fall a second time.
    if (task->setStatus) task->setStatus->userByte = 1;
    const KZS_ANGLE ang[3] = {0, w->node.ang[1], 0};
    DustRectBurst(&d->pos, ang, 55.0f, 50.0f, 5.0f, 0.11f, 0.3f);
}

// The swing of a type-3 lane: out to 30 degrees on side s, back with damping, and over to the
// other side while a player is still on the trigger.
void Swing(Task* task, Stg14LaneWork* w, const TaskData1* t) {
    const f32 s = (task->userWord & RHLANE_SIDE) ? -1.0f : 1.0f;
    // For a swinging lane this flag means that it has settled against its limit and is on the way
    // back. It says nothing about the broken model, and Broken() doesn't test it for this state.
    if (!(task->userWord & RHLANE_BROKEN)) {
        w->swingAngle += s * w->swingSpeed;
        w->swingSpeed = w->swingSpeed * 0.998f + 0.08f;
        if (s * w->swingAngle > 30.0f) {
            w->swingAngle = 30.0f * s;
            // The lane rebounds with 0.6 of its speed, so 5 becomes -3. Once a rebound is slower
            // than 0.3 the outward part ends.
            w->swingSpeed = -w->swingSpeed * 0.6f;
            if (std::fabs(w->swingSpeed) < 0.3f) task->userWord |= RHLANE_BROKEN;
        }
        return;
    }
    // The way back shrinks the angle by 5 percent a frame; from 30 degrees it falls below 10 after
    // 22 frames.
    w->swingAngle *= 0.95f;
    if (std::fabs(w->swingAngle) < 10.0f) {
        // The flag stays set when the lane goes back to waiting. The next swing therefore enters
        // through this branch, changes side first and then starts outwards from zero speed.
        if (!t->action) {
            task->data1->action = RHLANE_WAIT;
        } else {
            task->userWord ^= RHLANE_SIDE;
            task->userWord &= ~(u32)RHLANE_BROKEN;
            w->swingSpeed = 0.0f;
        }
    }
}
} // namespace

Stg14LaneWork* Stg14LaneWorkOf(const Task* task) {
    return task ? reinterpret_cast<Stg14LaneWork*>(task->work64) : nullptr;
}

// The low four bits are folded to 0 to 5, so 7 gives type 1 and 15 gives type 3. The exec function
// has no movement for type 5, which stays waiting.
s32 Stg14ShakeLaneType(const Task* task) {
    return task && task->data1 ? (task->data1->ang[2] & 0xF) % 6 : 0;
}

// Counts from 0 at first. A negative number, or one past the end of the chain, gives null, so
// callers must test the result.
KZS_OBJECT* Stg14ShakeLaneDebrisNode(KZS_OBJECT* first, s32 n) {
    if (n < 0) return nullptr;
    KZS_OBJECT* node = first;
    for (s32 i = 0; node && i < n; i++)
        node = node->sibling;
    return node;
}

// ---- SCOL -------------------------------------------------------------------------------------

void Stg14ShakeTriggerCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // The table is made on first use. If that fails the function returns before it sets exec, so
    // creation can be tried again.
    if (!Stg14LaneTriggers) {
        Stg14LaneTriggers = static_cast<Stg14TriggerTable*>(MemCallocG(1, sizeof(Stg14TriggerTable), kFile, 242));
        if (!Stg14LaneTriggers) {
            GameLogRefuse(kFile, "SCOL: no memory for the trigger table; it tries again next frame");
            return;
        }
    }
    task->exec = Stg14ShakeTriggerExec;
    task->dest = Stg14ShakeTriggerFree;
    task->userWord = 0;
    // The radius as a number, as the column of the mission street reads it.
    d->scale.x = SetParamFloat(d->scale.x);
    const s32 lane = Lane(d);
    // The first trigger with a number keeps the slot. A second one with the same number still
    // runs, but no lane finds it and it isn't counted, which keeps count equal to the filled
    // slots.
    if (!Stg14LaneTriggers->slot[lane]) {
        Stg14LaneTriggers->slot[lane] = task;
        Stg14LaneTriggers->count++;
    }
}

void Stg14ShakeTriggerExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    if (TimeStopMask) return;
    const s32 n = PlayerInSphere(&d->pos, d->scale.x + 10.0f);
    d->action = n ? 1 : 0;
    // Kept after the player has left, so a shake that starts later still knows whose controller to
    // use. The number is one above the controller's, hence the - 1 in the vibration calls.
    if (n) d->index = (u8)n;
    // Set when a lane has asked for the shake since the last run. The vibration starts only if no
    // shake was under way, while byte3 is refilled to 60 on each request. The timer goes back to 0
    // only when the shake has fully died away, so lanes can use it as the age of the shake.
    if (task->userWord) {
        if (d->byte3 == 0 && d->index) VibStart(d->index - 1, 15, 60, 3);
        d->byte3 = 60;
    } else if (d->byte3 == 0) {
        d->timer = 0;
    }
    if (d->byte3) {
        const s32 c = d->timer++;
        // The strength fades with the remaining frames: full at 60, half at 30.
        const f32 k = (f32)d->byte3 / 60.0f;
        CameraScreens[0].shakeOffset = {WaveSum(c, WaveShakeX) * k, WaveSum(c, WaveShakeY) * k,
                                        WaveSum(c, WaveShakeZ) * k};
        if ((f32)GameRandom() / 32768.0f < 0.08f) SeStart(1, nullptr, 0, 0);
        d->byte3--;
    }
    // Cleared at the end, so a lane has to ask again each frame. Without a request the shake runs
    // out over its last 60 frames.
    task->userWord = 0;
}

void Stg14ShakeTriggerFree(Task* task) {
    if (!Stg14LaneTriggers || !task || !task->data1) return;
    const s32 lane = Lane(task->data1);
    // Only the trigger that holds the slot gives it up and lowers the count; a duplicate leaves
    // the table as it is.
    if (Stg14LaneTriggers->slot[lane] == task) {
        Stg14LaneTriggers->slot[lane] = nullptr;
        Stg14LaneTriggers->count--;
    }
    if (Stg14LaneTriggers->count <= 0) {
        MemFreeG(Stg14LaneTriggers, kFile, 269);
        Stg14LaneTriggers = nullptr;
    }
}

// ---- SLANE ------------------------------------------------------------------------------------

void Stg14ShakeLaneCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // The zeroed block gives tilt, bounce and both speeds their starting value of 0. On failure
    // nothing has been started yet, so the function simply returns.
    auto* w = static_cast<Stg14LaneWork*>(MemCallocG(1, sizeof(Stg14LaneWork), kFile, 466));
    if (!w) {
        GameLogRefuse(kFile, "SLANE: no memory for the lane; it tries again next frame");
        return;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, Stg14ShakeLaneExec, Stg14ShakeLaneDraw, Stg14ShakeLaneFree);
    task->disp3 = Stg14ShakeLaneDrawFade;
    task->userWord = 0;
    const s32 type = Stg14ShakeLaneType(task);
    // Without its land template the lane draws and shakes but carries nobody.
    const KZS_OBJECT* land = LaneTemplate();
    if (land && land->model) LandNodeCopy(&w->node, land);
    w->node.evalFlags &= ~3u;
    w->node.ang[0] = w->node.ang[2] = 0;
    // The collision node of a swinging lane is a quarter turn away from the lane's placed
    // direction. Code that works with the node must use w->node.ang[1], while Place draws with
    // d->ang[1].
    w->node.ang[1] = d->ang[1] - (type == 3 ? 0x4000 : 0);
    w->fade = 1.0f;
    // The drop as a number: a damaged one (not a number) would move the lane, and every rider it
    // carries, to no place; it falls no distance instead.
    d->scale.y = SetParamFloat(d->scale.y);
    // The fall has already happened here, so the lane goes straight to its ending and is lowered
    // by the whole drop. This comes before SlabLandStart, so the collision starts at the lowered
    // height.
    if (task->setStatus && task->setStatus->userByte) {
        d->action = d->scale.y > 0.0f ? RHLANE_DOWN : RHLANE_FADE;
        d->pos.y -= std::fabs(d->scale.y);
    }
    SlabLandStart(task, &w->node, land, kLaneShapes);
}

// Steps the lane's state from what the trigger reports, then writes height and tilt to the
// collision node. Without a trigger it returns early and the lane keeps its last place. In a time
// stop the states hold, but the node is still updated and the shapes are still enlisted.
void Stg14ShakeLaneExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    Stg14LaneWork* w = Stg14LaneWorkOf(task);
    if (!d || !w) return;
    // Only this frame's moves carry the riders: a lane at rest (or waiting) moves nobody.
    SlabCarryClear(task);
    Task* trigger = TriggerOf(d);
    if (!trigger || !trigger->data1) return;
    TaskData1* t = trigger->data1;
    const s32 type = Stg14ShakeLaneType(task);
    if (!TimeStopMask) {
        switch (d->action) {
        case RHLANE_WAIT:
            if (t->action) {
                // This delay is added to the trigger's timer in the bounce below, so lanes at
                // different places ride the same wave at different phases.
                d->timer = SlabTrembleDelay(d->pos, t->pos);
                if (type == 0 || type == 1 || type == 4)
                    d->action = RHLANE_SHAKE;
                else if (type == 2)
                    d->action = RHLANE_TILT;
                else if (type == 3)
                    d->action = RHLANE_SWING;
            }
            break;
        case RHLANE_SHAKE: {
            trigger->userWord = 1;
            // The trigger's clock, not the lane's own, so lanes that share a trigger break and
            // fall together.
            const s32 c = t->timer;
            if (c == 70) task->userWord |= RHLANE_BROKEN;
            // Odd counts from 57 to 77 give eleven sparks, one every second frame: 57 uses node
            // (57 - 55) / 2 = 1 and 77 uses node 11. Node 0 is left out.
            if (c >= 57 && c <= 77 && (c & 1)) {
                //! The spark's node number can run past the end of a short debris chain: no spark then.
                if (KZS_OBJECT* node = Stg14ShakeLaneDebrisNode(Debris(), (c - 55) / 2)) {
                    KZS_MATRIX m = kzUnitMatrix;
                    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
                    kzRotateY(&m, w->node.ang[1]);
                    const KZS_VECTOR local = {node->pos[0], node->pos[1], node->pos[2]};
                    KZS_VECTOR at;
                    kzCalcPoint(&m, &at, &local, 0);
                    const KZS_VECTOR v = {0.0f, 0.1f, 0.0f};
                    // The last value varies at random from 2 up to 4.
                    SparkSpawnB(&at, &v, 8.5f, 2.0f + 2.0f * (f32)GameRandom() / 32768.0f);
                }
            }
            if (c >= 120) d->action = RHLANE_FALL;
            break;
        }
        case RHLANE_FALL:
            trigger->userWord = 1;
            Fall(task, d, w, trigger);
            break;
        case RHLANE_FADE:
            // Takes the lane from solid to gone in about 70 frames. The function returns right
            // after the release, so the finished task isn't used further.
            w->fade -= 1.0f / 70.0f;
            if (w->fade <= 0.0f) {
                w->fade = 0.0f;
                SetObjectRetireOrRelease(task);
                return;
            }
            break;
        case RHLANE_TILT:
            // The lane stops asking for the shake once it has first hit its 15 degree limit.
            if (!(task->userWord & RHLANE_BROKEN)) trigger->userWord = 1;
            w->swingAngle += w->swingSpeed;
            w->swingSpeed = w->swingSpeed * 0.998f + 0.035f;
            if (w->swingAngle > 15.0f) {
                w->swingAngle = 15.0f;
                w->swingSpeed = -w->swingSpeed * 0.6f;
                task->userWord |= RHLANE_BROKEN;
            }
            if (t->timer > 150) d->action = RHLANE_TILTED;
            break;
        case RHLANE_SWING:
            Swing(task, w, t);
            trigger->userWord = 1;
            break;
        default:
            break;
        }
        if (d->action == RHLANE_TILT || d->action == RHLANE_SWING) {
            s32 tilt = (s32)(w->swingAngle * kDeg);
            if (d->ang[0] & 0x100) tilt = -tilt;
            // Must run before w->tilt is overwritten, since the riders' move comes from the
            // difference between the two.
            CarryTilt(task, w, type, tilt);
            w->tilt = tilt;
        }
        // The bounce of a shaken lane.
        if (t->byte3 > 50) d->byte3 = 30;
        if (d->byte3) {
            const f32 before = w->bounce;
            // Up to three times the wave, fading with the lane's own 30-frame counter. The riders
            // get the change since the last frame and not the height itself.
            w->bounce = WaveSum(t->timer + d->timer, WaveLane) * 3.0f * ((f32)d->byte3 / 30.0f);
            CarryY(task, w->bounce - before);
            d->byte3--;
        } else {
            w->bounce *= 0.99f;
        }
    }
    // The bounce isn't added here: the collision stays level, and the riders follow the visible
    // lane through the moves given to them.
    w->node.pos[1] = d->pos.y;
    if (type == 3)
        w->node.ang[2] = w->tilt;
    else
        w->node.ang[0] = w->tilt;
    // Both extra shapes are switched on only while the lane is falling; this runs each frame, so
    // they go off again as soon as it lands.
    ShapesSet(d, d->action == RHLANE_FALL, d->scale.y);
    if (d->colli) ColliEnlist(task);
}

namespace {
// The broken lane shows from its first hit in the shake, through the fall to the fade, and once a
// tilt has reached its limit; the intact one otherwise.
bool Broken(const Task* task) {
    const u8 s = task->data1->action;
    // The range test depends on the order of the state values: a state added between RHLANE_FALL
    // and RHLANE_DOWN would show the broken lane too.
    return (s == RHLANE_SHAKE && (task->userWord & RHLANE_BROKEN)) || (s >= RHLANE_FALL && s <= RHLANE_DOWN) ||
           (s == RHLANE_TILT && (task->userWord & RHLANE_BROKEN));
}

KZS_MESH_MODEL* ModelFor(const Task* task) {
    return static_cast<KZS_MESH_MODEL*>(Broken(task)
                                            ? DataExportOnce(&g_brokenModel, "mesh_stg14_shakelane_broken", "SLANE")
                                            : DataExportOnce(&g_intactModel, "mesh_stg14_shakelane", "SLANE"));
}

// The see-through copy of the same lane that the fade draws.
KZS_CHUNK_MODEL* ChunkFor(const Task* task) {
    return Broken(task) ? DataChunkModelOnce(&g_brokenChunk, "object_stg14_shakelane_broken", "SLANE")
                        : DataChunkModelOnce(&g_intactChunk, "object_stg14_shakelane", "SLANE");
}

// A true result leaves a pushed matrix that the caller has to pop; on false nothing was pushed.
bool Place(const Task* task, const Stg14LaneWork* w) {
    const TaskData1* d = task->data1;
    if (!TexListHoldsTexture(Stage14ObjectTextures()) || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + w->bounce, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (Stg14ShakeLaneType(task) == 3)
        kzRotateZ(kzMatrixStack.current, w->tilt);
    else
        kzRotateX(kzMatrixStack.current, w->tilt);
    // Both passes draw the lane with the stage's object textures, not with whatever list the
    // display before them left current.
    kzSetTextureList(Stage14ObjectTextures());
    return true;
}
} // namespace

// Exactly one of the two passes draws. The fade starts at exactly 1 and is lowered only in
// RHLANE_FADE, so the plain comparison is enough.
void Stg14ShakeLaneDraw(Task* task) {
    const Stg14LaneWork* w = Stg14LaneWorkOf(task);
    if (!w || !task->data1 || w->fade != 1.0f) return;
    KZS_MESH_MODEL* model = ModelFor(task);
    if (!model || !Place(task, w)) return;
    DrawCtrlSet(0x2400);
    LateDrawModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Stg14ShakeLaneDrawFade(Task* task) {
    const Stg14LaneWork* w = Stg14LaneWorkOf(task);
    if (!w || !task->data1 || w->fade == 1.0f) return;
    KZS_CHUNK_MODEL* model = ChunkFor(task);
    if (!model || !Place(task, w)) return;
    const f32 a = w->fade * 255.0f;
    // A fade of 0.5 gives 127. The colour stays white, so only the transparency changes.
    const u32 alpha = a <= 0.0f ? 0u : a >= 255.0f ? 255u : (u32)a;
    // Drawn at once: this pass runs from the late list's flush, which would drop a copy queued now.
    ModelDrawTinted((alpha << 24) | 0x00FFFFFFu, model);
    kzPopMatrix();
}

void Stg14ShakeLaneFree(Task* task) {
    Stg14LaneWork* w = Stg14LaneWorkOf(task);
    // The registered node lies inside the lane's work block, so its collision has to be removed
    // when the task ends.
    if (w) DynColliRemove(task, &w->node);
}

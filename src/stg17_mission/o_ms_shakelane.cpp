// Shake columns and shaking road slabs (see o_ms_shakelane.h).
#include "src/stg17_mission/o_ms_shakelane.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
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
#include "src/stg17_mission/mission_helpers.h"
#include "src/datalib.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs a shaking street stretch as two cooperating tasks: a column that senses players and shakes
// the camera, and slabs that tremble, fall, tilt or seesaw. They meet only through this table,
// where a slab looks its column up each frame by the low byte of its rotation x. The column's
// action tells waiting slabs to start; a moving slab sets the column's userWord, which the column
// consumes to refresh its shake time and advance its counter. Slabs read that counter back to time
// sparks, falling and trembling. A solid slab is drawn by the first display pass and a fading one
// by the third.
Task** ShakeColumnTable = nullptr;

namespace {
// Angle units per degree, 65536 / 360; a tilt of 15 degrees becomes roll 2730 after truncation.
constexpr f32 kDeg = 182.04445f;
// Bit 0 depends on the state: the first bounce reached while tilting, the swing settled while
// seesawing. A shaking slab stores its lit flag in the same bit.
constexpr u32 LANE_TILT_DONE = 1u;  // userWord bit 0
constexpr u32 LANE_SEESAW_BACK = 2u; // userWord bit 1

f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

// ---- stage data: models and textures ----
KZS_TEXTURE_NAME g_normalNames[7] = {{"nox64_ms001", 0, nullptr},  {"nox64_ms002", 0, nullptr},
                                     {"pr128_37", 0, nullptr},     {"shcity128_14", 0, nullptr},
                                     {"shcity128_19", 0, nullptr}, {"shcity256_5", 0, nullptr},
                                     {"shcity32_2", 0, nullptr}};
KZS_TEXTURE_NAME g_litNames[7] = {{"nox128_ms001", 0, nullptr}, {"nox64_ms001", 0, nullptr},
                                  {"nox64_ms002", 0, nullptr},  {"pr128_37", 0, nullptr},
                                  {"shcity128_14", 0, nullptr}, {"shcity256_5", 0, nullptr},
                                  {"shcity32_2", 0, nullptr}};
KZS_TEXTURE_LIST g_normalTex = {g_normalNames, 7};
KZS_TEXTURE_LIST g_litTex = {g_litNames, 7};
// The slab (mesh models while solid, chunk models while fading), plain and lit, from the data
// module.
DataExportCache g_normalMesh, g_litMesh, g_normalChunk, g_litChunk;

// The slab's collision models (the seesaw slab has its own), from the data module.
DataExportCache g_slabLand, g_seesawLand;
// The seesaw's own land model goes with the quarter turn that Create and Exec give its node's yaw;
// the two must change together.
const KZS_OBJECT* SlabTemplate(s32 variant) {
    if (variant == 3)
        return static_cast<const KZS_OBJECT*>(
            DataExportOnce(&g_seesawLand, "object_stg17_cl_shakelane_seesaw", "SLANE"));
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_slabLand, "object_stg17_cl_shakelane", "SLANE"));
}
// The stage's spark points along a slab's broken edge: a node chain counted from its root.
DataExportCache g_sparkPoints;
const KZS_OBJECT* SparkPoints() {
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&g_sparkPoints, "object_stg17_shakelane_sparks", "SLANE"));
}

// Both boxes start disabled and are enabled only while the slab falls. The second one is then
// moved down to the landing place.
const ColliShape kSlabShapes[2] = {
    {0, COLLI_FORM_BOX, 0, 0, 0x400 | COLLI_ATTR_DISABLED, {0.0f, -15.0f, 0.0f}, 48.0f, 10.0f, 48.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0, 0, COLLI_ATTR_DISABLED, {0.0f, -13.0f, 0.0f}, 48.0f, 10.0f, 48.0f, 0, {0, 0, 0}},
};

// Five owner keys so that up to five rumbles overlap.
u8 g_rumbleKeys[5];
u32 g_rumbleTurn = 0;

// Looked up anew every frame, so a slab may exist before its column and sees null once the column
// is freed. Low byte 18 gives slot 1, the same slot as low byte 1.
Task* ColumnOf(const Task* slab) {
    if (!ShakeColumnTable || !slab->data1) return nullptr;
    return ShakeColumnTable[(slab->data1->ang[0] & 0xFF) % SHAKE_COLUMN_SLOT_MOD];
}

// The request lasts until the column's next running exec clears it, so a slab must repeat it each
// frame to keep the shake and the counter going.
void Trigger(Task* column) {
    column->userWord = 1;
}

FloorCarryWork* Carry(Task* task) {
    return reinterpret_cast<FloorCarryWork*>(task->work56);
}

void CarryY(Task* task, f32 y) {
    if (FloorCarryWork* c = Carry(task)) {
        c[0].move.y = y;
        c[1].move.y = y;
    }
}

// The seesaw rolls about z and the other variants about x. Drawing, sparks and player carry all go
// through here, so they agree on the axis.
void Roll(KZS_MATRIX* m, s32 variant, KZS_ANGLE a) {
    if (a == 0) return;
    if (variant == 3)
        kzRotateZ(m, a);
    else
        kzRotateX(m, a);
}

void ShapesEnable(Task* task, bool on) {
    ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (!c || !c->shapes) return;
    for (s32 k = 0; k < c->shapeCount && k < 2; k++) {
        if (on)
            c->shapes[k].attr &= ~(u32)COLLI_ATTR_DISABLED;
        else
            c->shapes[k].attr |= COLLI_ATTR_DISABLED;
    }
}

// The cull test comes first, so a culled slab allocates nothing. The zeroed work record matters: a
// null node.model later tells the destructor that no land was copied, and speed, roll and tilt
// start at 0.
void Create(Task* task, bool second) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    auto* w = static_cast<ShakeLaneWork*>(MEM_CALLOC(1, sizeof(ShakeLaneWork)));
    if (!w) {
        static bool logged1 = false; // logged once
        if (!logged1) GameLogWarn("stg17: a road slab without its work record stays inert");
        logged1 = true;
        task->exec = NullRoutine;
        return;
    }
    SlotSet(task->work64, w);
    task->exec = second ? Stg17ShakeLane2Exec : Stg17ShakeLaneExec;
    task->disp = second ? Stg17ShakeLane2Display : Stg17ShakeLaneDisplay;
    task->disp3 = second ? Stg17ShakeLane2Display3 : Stg17ShakeLaneDisplay3;
    task->dest = Stg17ShakeLaneFree;
    const s32 v = ShakeLaneVariant(d->ang, second);
    // Without its land template the slab shakes and falls but carries nobody.
    const KZS_OBJECT* land = SlabTemplate(v);
    if (land && land->model) LandNodeCopy(&w->node, land);
    // The quarter turn lets the seesaw's roll, drawn about z, be stored in the node's x angle like
    // the roll of the other variants.
    w->node.ang[1] = v == 3 ? (KZS_ANGLE)(d->ang[1] - 0x4000) : d->ang[1];
    // The tilted slab's land is pitched about its x axis, as it is drawn and as its exec keeps
    // it (roll + pitch), from the first frame; nothing turns it about z.
    w->node.ang[0] = second ? d->ang[2] : 0;
    w->node.ang[2] = 0;
    w->node.evalFlags &= ~3u;
    // Exactly 1.0 means solid: Display draws only at this value and Display3 only at any other.
    w->fade = 1.0f;
    // The fall distance as a number (a damaged one falls no distance), as stage 14's lanes read it.
    d->scale.y = SetParamFloat(d->scale.y);
    const f32 distance = std::fabs(d->scale.y);
    // The status byte says the slab fell in an earlier life, so it starts at the bottom: placed at
    // 40 with distance 30 it begins at 10. A positive parameter rests there, any other goes on to
    // fade.
    if (task->setStatus && task->setStatus->userByte) {
        d->action = d->scale.y > 0.0f ? SLANE_FALLEN : SLANE_FADING;
        d->pos.y -= distance;
    }
    SlabLandStart(task, &w->node, land, kSlabShapes);
    ShapesEnable(task, false);
}

// One frame of a slab: clear the carry, step the state, turn the players by the change of roll,
// move the land node, then tremble and enlist the collision. Without its column the slab stands
// still, and even a fade waits.
void Exec(Task* task, bool second) {
    TaskData1* d = task->data1;
    ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (!d || !w) return;
    if (SetObjectCullFarSet(task)) return;
    Task* column = ColumnOf(task);
    if (!column || !column->data1) return;
    TaskData1* cd = column->data1;
    const s32 v = ShakeLaneVariant(d->ang, second);
    // Kept from before the state step, because players are carried by the difference between the
    // two rolls.
    const s32 lastRoll = w->roll;
    SlabCarryClear(task);
    const KZS_ANGLE heading = d->ang[1];
    // Read as unsigned, so a count beyond 32767 does not turn negative.
    const u16 counter = (u16)cd->timer;
    switch (d->action) {
    case SLANE_WAITING:
        if (cd->action) {
            // Distance from the column becomes a phase offset for the tremble wave, so slabs do
            // not all move in step.
            d->timer = SlabTrembleDelay(d->pos, cd->pos);
            if (v == 2)
                d->action = SLANE_TILTING;
            else if (v == 3)
                d->action = SLANE_SEESAW;
            else if (v != 5)
                d->action = SLANE_SHAKING;
        }
        break;
    case SLANE_SHAKING: {
        Trigger(column);
        const s32 t = counter;
        // The count belongs to the column, not to this slab. A slab that starts shaking when the
        // column is already at 100 has only 20 counts left before it falls.
        if (t >= SLANE_FALL_COUNT) {
            d->action = SLANE_FALLING;
            break;
        }
        if (t == 70) task->userWord = 1;
        // Odd counts 57 to 77 give k = 1 to 11, one spark point each; the chain's root, k = 0, is
        // never used.
        if (t >= 57 && t <= 77 && (t & 1)) {
            // The k-th point of the spark chain; a chain shorter than k gives no spark.
            const s32 k = (t - 55) / 2;
            const KZS_OBJECT* p = SparkPoints();
            for (s32 i = 0; p && i < k; i++)
                p = p->sibling;
            if (p) {
                KZS_MATRIX m = kzUnitMatrix;
                kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
                kzRotateY(&m, heading);
                Roll(&m, v, (KZS_ANGLE)w->roll);
                const KZS_VECTOR local = {p->pos[0], p->pos[1], p->pos[2]};
                KZS_VECTOR at;
                kzCalcPoint(&m, &at, &local, 0);
                const KZS_VECTOR dir = {0.0f, 0.1f, 0.0f};
                SparkSpawnB(&at, &dir, 2.0f + 2.0f * R(), 8.5f);
            }
        }
        break;
    }
    case SLANE_FALLING: {
        Trigger(column);
        ShapesEnable(task, true);
        const f32 distance = std::fabs(d->scale.y);
        // The distance still to fall is subtracted, so this box stays near the landing height
        // while the slab comes down to it: 100 left puts its centre at -113.
        if (ColliInfo* c = d->colli; c && c->shapes && c->shapeCount > 1) c->shapes[1].centre.y = -13.0f - distance;
        f32 step = w->upSpeed;
        // The next step would pass the landing height, so this frame lands. The step is cut to the
        // remaining distance below.
        if (w->upSpeed < -distance) {
            d->action = d->scale.y > 0.0f ? SLANE_FALLEN : SLANE_FADING;
            if (!second) {
                SeStart(d->action == SLANE_FALLEN ? 5 : 4, nullptr, (s8)d->action, 0);
                if (cd->index) VibStart(0, 15, 0, 5);
            }
            // Remembered in the SET status, so that a slab created again starts at the bottom
            // instead of falling a second time.
            if (task->setStatus) task->setStatus->userByte = 1;
            const KZS_ANGLE ang[3] = {0, heading, 0};
            DustRectBurst(&d->pos, ang, 55.0f, 50.0f, 5.0f, 0.11f, 0.3f);
            step = -distance;
        }
        d->pos.y += step;
        // Landed: exactly the fall distance below the placed height.
        if (step == -distance && task->setStatus && task->setStatus->entry) {
            // The height is taken from the SET entry, because scale.y has been counted down during
            // the fall and the summed steps carry rounding errors.
            const SetFileEntry* e = task->setStatus->entry;
            d->pos.y = e->pos[1] - std::fabs(SetParamFloat(e->param[1]));
        }
        CarryY(task, step);
        const f32 left = distance - std::fabs(step);
        // The remaining distance keeps the parameter's sign while it shrinks, since that sign
        // decides at landing between resting and fading.
        d->scale.y = d->scale.y > 0.0f ? (left > 0.0f ? left : 0.0f) : (left > 0.0f ? -left : 0.0f);
        // Gravity with drag: the speed goes 0, -0.0693, -0.138 and so on, and approaches -6.93
        // units per frame.
        w->upSpeed = (w->upSpeed - 0.07f) * 0.99f;
        break;
    }
    case SLANE_FADING:
        // The fade takes about 70 frames. The first step below 1.0 also hands the drawing over to
        // Display3.
        w->fade -= 1.0f / 70.0f;
        if (w->fade < 0.0f) {
            w->fade = 0.0f;
            SetObjectRetireOrRelease(task);
            // Leaves at once, since the task and its work record may be gone after the release.
            return;
        }
        break;
    case SLANE_TILTING:
        if (!second) SeKeep(6, task, 1, 0, 30);
        // Shaking is requested only until the first bounce; after that the column runs down unless
        // another slab keeps it going.
        if (!(task->userWord & LANE_TILT_DONE)) Trigger(column);
        if (counter > 150) d->action = SLANE_TILTED;
        w->degrees += w->angSpeed;
        w->angSpeed = w->angSpeed * 0.998f + 0.035f;
        // Bounces off the 15 degree stop with 60% of the speed, so an impact at 1.0 returns at
        // -0.6 and the rebounds die down.
        if (w->degrees > 15.0f) {
            w->angSpeed = -w->angSpeed * 0.6f;
            w->degrees = 15.0f;
            task->userWord |= LANE_TILT_DONE;
        }
        break;
    case SLANE_SEESAW:
        Trigger(column);
        // First phase: swing to 30 degrees on the side given by s and bounce there. It ends when a
        // rebound is slower than 0.3, that is after an impact below 0.5.
        if (!(task->userWord & LANE_TILT_DONE)) {
            const f32 s = (task->userWord & LANE_SEESAW_BACK) ? -1.0f : 1.0f;
            w->degrees += s * w->angSpeed;
            w->angSpeed = w->angSpeed * 0.998f + 0.08f;
            if (s * w->degrees > 30.0f) {
                w->angSpeed = -w->angSpeed * 0.6f;
                w->degrees = s * 30.0f;
                if (std::fabs(w->angSpeed) < 0.3f) task->userWord |= LANE_TILT_DONE;
            }
        } else {
            // Second phase: ease back by 5% a frame. From 30 degrees it takes 22 frames to get
            // under 10, where the swing either stops or changes sides.
            w->degrees *= 0.95f;
            if (std::fabs(w->degrees) < 10.0f) {
                if (cd->action == 0) {
                    // Bit 0 stays set, so when a player returns the slab enters this phase again
                    // and swings to the other side.
                    d->action = SLANE_WAITING;
                } else {
                    task->userWord ^= LANE_SEESAW_BACK;
                    task->userWord &= ~LANE_TILT_DONE;
                    w->angSpeed = 0.0f;
                }
            }
        }
        break;
    default: // resting: the roll keeps its value
        break;
    }
    if (d->action == SLANE_TILTING || d->action == SLANE_SEESAW) {
        s32 roll = (s32)(w->degrees * kDeg);
        // Bit 8 of rotation x mirrors the tilt; it lies above the byte that picks the column.
        if (d->ang[0] & 0x100) roll = -roll;
        w->roll = roll;
        if (FloorCarryWork* c = Carry(task)) {
            // Builds a turn about the slab's own centre and heading by this frame's change of roll
            // only; using the whole roll would carry the players again for turns already made.
            KZS_MATRIX m = kzUnitMatrix;
            kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
            kzRotateY(&m, heading);
            Roll(&m, v, (KZS_ANGLE)(roll - lastRoll));
            kzRotateY(&m, (KZS_ANGLE)-heading);
            kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
            KZS_VECTOR moves[2] = {c[0].move, c[1].move};
            FloorTurnMoves(m, moves);
            c[0].move = moves[0];
            c[1].move = moves[1];
        }
    }
    // The land node follows.
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y + w->shakeOffset;
    w->node.pos[2] = d->pos.z;
    w->node.ang[0] = second ? (KZS_ANGLE)(w->roll + d->ang[2]) : (KZS_ANGLE)w->roll;
    w->node.ang[1] = v == 3 ? (KZS_ANGLE)(heading - 0x4000) : heading;
    // Tremble with the column.
    if (cd->byte3 > 50) d->byte3 = 30;
    if (d->byte3) {
        // The amplitude falls in a line with the timer: 3 times the wave at 30, 1.5 times at 15.
        const f32 s = WaveSum((s32)counter + d->timer, WaveLane) * 3.0f * (f32)d->byte3 / 30.0f;
        if (FloorCarryWork* c = Carry(task)) {
            c[0].move.y = s - w->shakeOffset;
            c[1].move.y = s - w->shakeOffset;
        }
        w->shakeOffset = s;
        d->byte3--;
    } else {
        w->shakeOffset *= 0.99f;
    }
    if (d->action == SLANE_FALLING) {
        ShapesEnable(task, true);
        // The second box was moved in this frame, so the bounding radius has to be worked out
        // again before the slab is enlisted.
        ColliCalcRadius(task);
    } else {
        ShapesEnable(task, false);
    }
    ColliEnlist(task);
}

// Picks the texture list and the model together in both passes. Waiting and seesawing slabs are
// plain; a shaking one turns lit at count 70 and a tilting one at its first bounce.
bool Lit(const Task* task) {
    const TaskData1* d = task->data1;
    switch (d->action) {
    case SLANE_FALLING:
    case SLANE_TILTED:
    case SLANE_FADING:
    case SLANE_FALLEN:
        return true;
    case SLANE_SHAKING:
        return task->userWord != 0;
    case SLANE_TILTING:
        return (task->userWord & LANE_TILT_DONE) != 0;
    default:
        return false;
    }
}

// The kind (SLANE2 or not) comes from the display routine that draws, not from the exec: a culled
// slab's exec is already the release while it draws.
bool Place(const Task* task, const ShakeLaneWork* w, bool second) {
    // Returns true only with a matrix pushed, which the caller must pop. Yaw comes before pitch
    // and roll so that both turn about the slab's own axes.
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->shakeOffset, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (second && d->ang[2]) kzRotateX(m, d->ang[2]);
    Roll(m, ShakeLaneVariant(d->ang, second), (KZS_ANGLE)w->roll);
    return true;
}
} // namespace

ShakeLaneWork* ShakeLaneWorkOf(const Task* task) {
    return task ? SlotAs<ShakeLaneWork*>(task->work64) : nullptr;
}

// Four bits hold 0 to 15 and are wrapped by 6, so 8 gives variant 2 and 15 gives variant 3.
// Masking keeps the result from being negative.
s32 ShakeLaneVariant(const KZS_ANGLE* ang, bool second) {
    const s32 raw = second ? ((ang[0] >> 12) & 0xF) : (ang[2] & 0xF);
    return raw % 6;
}

void Stg17ShakeColumnCreate(Task* task) {
    if (!task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    // The radius as a number: a damaged one (infinite) held every player wherever he stood.
    task->data1->scale.x = SetParamFloat(task->data1->scale.x);
    StageObjectStart(task, Stg17ShakeColumnExec, NullRoutine, Stg17ShakeColumnFree);
    if (!ShakeColumnTable) {
        // Made by the first column that needs it and freed by the column that leaves it empty.
        // Zeroed entries mark free slots.
        ShakeColumnTable = static_cast<Task**>(MEM_CALLOC(SHAKE_COLUMN_SLOTS, sizeof(Task*)));
        if (!ShakeColumnTable) {
            static bool logged2 = false; // logged once
            if (!logged2) GameLogWarn("stg17: no shake column table; the column binds no slab");
            logged2 = true;
            return;
        }
    }
    const s32 slot = (task->data1->ang[0] & 0xFF) % SHAKE_COLUMN_SLOT_MOD;
    // The first column in a slot keeps it. A later one with the same slot still runs but no slab
    // finds it.
    if (!ShakeColumnTable[slot]) ShakeColumnTable[slot] = task;
}

void Stg17ShakeColumnExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // While time is stopped the shake counter stands still and a pending request is kept for
    // later.
    if (TimeStopMask) return;
    if (PlayerInSphere(&d->pos, d->scale.x + 10.0f)) {
        d->action = 1;
        // Never cleared again: once a player has been inside, shakes and landings may rumble the
        // pad even after he leaves.
        d->index = 1;
    } else {
        d->action = 0;
    }
    if (task->userWord) {
        // A timer at 0 means a new shake begins, so the pad is started once and not on every
        // refresh.
        if (d->byte3 == 0 && d->index) VibStart(0, 15, 60, 3);
        d->byte3 = 60;
    } else if (d->byte3 == 0) {
        // The count restarts only after the shake has run out completely; a request before that
        // continues the old count.
        d->timer = 0;
    }
    if (d->byte3) {
        const s32 n = (u16)d->timer;
        d->timer = (s16)(n + 1);
        // Full strength while requests refresh the timer to 60, then a linear fade: 30 left gives
        // half.
        const f32 h = (f32)d->byte3 / 60.0f;
        CameraScreens[0].shakeOffset = {WaveSum(n, WaveShakeX) * h, WaveSum(n, WaveShakeY) * h,
                                        WaveSum(n, WaveShakeZ) * h};
        d->byte3--;
        if (R() < 0.08f) {
            // The three results are dropped, but each call advances the random sequence; removing
            // them would change what later callers draw.
            GameRandom();
            GameRandom();
            GameRandom();
            SeStart(3, &g_rumbleKeys[g_rumbleTurn++ % 5], 0, 0);
        }
    }
    task->userWord = 0;
}

// A column clears only entries that point to itself, so one that never got a slot leaves the
// others bound. Nulling the table pointer lets ColumnOf and a later column see that it is gone.
void Stg17ShakeColumnFree(Task* task) {
    if (!ShakeColumnTable) return;
    bool any = false;
    for (s32 i = 0; i < SHAKE_COLUMN_SLOTS; i++) {
        if (ShakeColumnTable[i] == task) ShakeColumnTable[i] = nullptr;
        if (ShakeColumnTable[i]) any = true;
    }
    if (!any) {
        MEM_FREE(ShakeColumnTable);
        ShakeColumnTable = nullptr;
    }
}

void Stg17ShakeLaneCreate(Task* task) {
    Create(task, false);
}

void Stg17ShakeLane2Create(Task* task) {
    Create(task, true);
}

void Stg17ShakeLaneExec(Task* task) {
    Exec(task, false);
}

void Stg17ShakeLane2Exec(Task* task) {
    Exec(task, true);
}

namespace {
// The plain or the lit list made current when it holds its textures; without them (the stage's
// archives did not load, and their load said so) the slab draws nothing in either pass.
bool ListSet(bool lit) {
    return TexListSetIfLoaded(lit ? &g_litTex : &g_normalTex);
}

void Display(Task* task, bool second) {
    const ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (!w || !task->data1 || w->fade != 1.0f) return;
    const bool lit = Lit(task);
    // The placement is tested last because it pushes a matrix; a missing texture list must return
    // before that.
    if (!ListSet(lit) || !Place(task, w, second)) return;
    DrawCtrlSet(0x2400);
    auto* mesh = static_cast<KZS_MESH_MODEL*>(lit ? DataExportOnce(&g_litMesh, "mesh_stg17_slane_lit", "SLANE")
                                                   : DataExportOnce(&g_normalMesh, "mesh_stg17_slane", "SLANE"));
    if (mesh) LateDrawModel(mesh);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Display3(Task* task, bool second) {
    const ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (!w || !task->data1 || w->fade == 1.0f) return;
    const bool lit = Lit(task);
    if (!ListSet(lit) || !Place(task, w, second)) return;
    f32 a = w->fade * 255.0f;
    // Clamped before it goes into the top byte of the colour: fade 0.5 gives 127, so the tint is
    // 0x7FFFFFFF.
    const u32 alpha = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : (u32)a);
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    DrawCtrlFlags = flags | 0x2C00u;
    StripFlagAndMask = 255;
    StripFlagOrMask = 0xA00;
    KZS_CHUNK_MODEL* chunk = lit ? DataChunkModelOnce(&g_litChunk, "object_stg17_slane_lit", "SLANE")
                                 : DataChunkModelOnce(&g_normalChunk, "object_stg17_slane", "SLANE");
    if (chunk) ModelDrawTinted((alpha << 24) | 0xFFFFFFu, chunk);
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    // Restores the saved flags except the 0x2400 bits, which end cleared as they do after Display.
    DrawCtrlFlags = flags & ~0x2400u;
    kzPopMatrix();
}
} // namespace

void Stg17ShakeLaneDisplay(Task* task) {
    Display(task, false);
}

void Stg17ShakeLane2Display(Task* task) {
    Display(task, true);
}

void Stg17ShakeLaneDisplay3(Task* task) {
    Display3(task, false);
}

void Stg17ShakeLane2Display3(Task* task) {
    Display3(task, true);
}

void Stg17ShakeLaneFree(Task* task) {
    ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (!w) return;
    // The land node lies inside the work record, so it must leave the dynamic collision before the
    // record is freed.
    if (w->node.model) DynColliRemove(task, &w->node);
    MEM_FREE(w);
    task->work64 = nullptr;
}

// The named lists of the shaking lane, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17ShakeLaneTextureLists[] = {&g_normalTex, &g_litTex, nullptr};

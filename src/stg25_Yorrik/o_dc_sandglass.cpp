// The sandglass (see o_dc_sandglass.h).
#include "src/stg25_Yorrik/o_dc_sandglass.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

// An hourglass that players knock or throw over, and that then runs for a set number of frames
// which other code can query by key. Each glass has a work block and two child sensors: the top
// feels landings, the body feels strikes. They write a request that ObjectSandglassExec applies at
// the start of its next run. A hop or tumble ends in Land, which asks for the run, and the run
// ends by asking for standing. The registry is allocated for the first glass and freed with the
// last.
SandglassRegistryRecord* SandglassRegistry = nullptr;

namespace {
const ColliShape kTopShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x8000, {0.0f, 26.0f, 0.0f}, 5.0f, 2.0f, 0.0f, 0, {0, 0, 0}};
// The stone halls' glass is taller: its top sensor is wider and sits higher.
const ColliShape kTopShapeHalls = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x8000, {0.0f, 27.5f, 0.0f}, 6.25f, 2.5f, 0.0f, 0, {0, 0, 0}};
const ColliShape kBodyShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0xA000, {0.0f, 10.0f, 0.0f}, 7.5f, 10.0f, 0.0f, 0, {0, 0, 0}};

// The frame, glass, sand cones, stream, pile, run-out flash and shadow are the data module's; the
// sand, stream, falling sand and pile move by their shape motions.
DataExportCache g_frame, g_glass, g_tex, g_flash, g_shadow;
DataExportCache g_sandTree, g_sandMotion, g_sandShape;
DataExportCache g_streamTree, g_streamShape, g_fallTree, g_fallShape, g_pileTree, g_pileShape;
constexpr const char* kUser = "stage 25 sandglass";

KZS_CHUNK_MODEL* Frame() {
    return DataChunkModelOnce(&g_frame, "object_stg25_sandglass_frame", kUser);
}
KZS_CHUNK_MODEL* Glass() {
    return DataChunkModelOnce(&g_glass, "object_stg25_sandglass_glass", kUser);
}

// Words 0 to 2 of the work area hold the x, y and z velocity, stored as floats in place. The task
// must own a work64 block.
f32& Vel(Task* t, s32 i) {
    return reinterpret_cast<f32&>(t->work64->word[i]);
}
// Word 9 is the tilt added to the x angle per frame, as a signed whole number.
s32& Spin(Task* t) {
    return reinterpret_cast<s32&>(t->work64->word[9]);
}
// A new spin; the two words after it go with it and are cleared.
void SpinSet(Task* t, s32 spin) {
    Spin(t) = spin;
    t->work64->word[10] = 0;
    t->work64->word[11] = 0;
}
// The z angle serves as the glass's key and not as a turn, which is why MatrixUpdate leaves it
// out. Only the low byte counts, so 0x105 and 5 are the same key.
u8 Key(const Task* t) {
    return (u8)t->data1->ang[2];
}

void MatrixUpdate(Task* task, SandglassWork* w) {
    TaskData1* d = task->data1;
    // The glass rides on its sand: with sand 1 and an offset of -0.285 the lift is 3.715. The body
    // sensor reads this value too.
    w->lift = 4.0f * w->sand + w->bottomOffset;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y + 10.0f + w->lift, d->pos.z);
    // The tilt happens about an axis swung round by flipAxis, and the last turn takes that swing
    // out again. With a yaw of 0x1000 and a flipAxis of 0x4000 the turns are 0x5000 and -0x4000,
    // so an untilted glass keeps its yaw of 0x1000.
    const KZS_ANGLE turn = (KZS_ANGLE)(w->flipAxis + d->ang[1]);
    if (turn) kzRotateY(&m, turn);
    if (d->ang[0]) kzRotateX(&m, d->ang[0]);
    if (w->flipAxis) kzRotateY(&m, (KZS_ANGLE)-w->flipAxis);
    if (w->matrix) *w->matrix = m;
}

// Both kinds of flight end here. The glass is put exactly on its floor with its turns cleared, the
// count restarts at 0, and the run begins when the request is applied in the next exec.
void Land(Task* task, SandglassWork* w) {
    TaskData1* d = task->data1;
    d->pos.y = w->floor;
    Vel(task, 1) = 0.0f;
    d->ang[0] = 0;
    d->ang[1] = 0;
    w->flipAxis = 0;
    w->count = 0;
    w->bottomOffset = -0.285f;
    w->request = SANDGLASS_RUNNING;
}

// The spin with its half-turn stop.
void Turn(Task* task) {
    TaskData1* d = task->data1;
    // The spin loses a twentieth each frame and the fraction is dropped: -2048 becomes -1945, then
    // -1847.
    Spin(task) = (s32)((f32)Spin(task) * 0.95f);
    d->ang[0] += Spin(task);
    // Past half a turn the tilt snaps to 0 and the spin ends. Only the negative direction is
    // tested, so a spin given to SpinSet has to be negative, as the -2048 used here is.
    if (d->ang[0] < -0x8000) {
        d->ang[0] = 0;
        Spin(task) = 0;
    }
}

void SandglassRiseStep(Task* task, SandglassWork* w) {
    // The pull of 0.08 comes off before the drag, so a start of 2 becomes about 1.914 in the first
    // step.
    Vel(task, 1) = (Vel(task, 1) - 0.08f) * 0.997f;
    Turn(task);
    task->data1->pos.y += Vel(task, 1);
    // The test is strict, so a glass exactly at floor height is still in flight.
    if (w->floor > task->data1->pos.y) Land(task, w);
}

// The thrown glass also drifts sideways, with drag but no pull on x and z.
void SandglassTumbleStep(Task* task, SandglassWork* w) {
    TaskData1* d = task->data1;
    Vel(task, 0) *= 0.997f;
    Vel(task, 1) = (Vel(task, 1) - 0.08f) * 0.997f;
    Vel(task, 2) *= 0.997f;
    Turn(task);
    d->pos.x += Vel(task, 0);
    d->pos.y += Vel(task, 1);
    d->pos.z += Vel(task, 2);
    if (w->floor > d->pos.y) {
        Land(task, w);
        Vel(task, 0) = Vel(task, 2) = 0.0f;
        // With the countdown at 0, the first step of the run ticks at once. Land clears only the
        // vertical speed, so the sideways speed is cleared here.
        w->tick = 0;
    }
}

void SandglassRunStep(Task* task, SandglassWork* w) {
    // Counts down between ticks. The next interval is taken from the frames still left, so the
    // ticks come faster towards the end.
    if (--w->tick <= 0) {
        // The tomb's glass ticks only when it is the one its doors follow; the stone halls' every
        // running glass ticks.
        if (w->heroRule || SandglassFindByKey(Key(task)) == task) SeStart(4, nullptr, 0, 100);
        w->tick = SandglassTickInterval(task->data1->scale.x, w->count);
    }
    // Set again on each running frame, because the spring in SandglassTopExec would otherwise draw
    // the offset back towards 0.
    w->topOffset = -2.0f;
    w->count++;
    // The count has just been raised, so a duration of 600 ends on the 600th step. A duration of 0
    // or less ends on the first.
    if (task->data1->scale.x <= (f32)w->count) {
        w->request = SANDGLASS_STANDING;
        // Refills the sand by 0.2 a frame, about five frames from empty, while both ends are
        // knocked out by 0.57 and spring back.
        w->sandRate = 0.2f;
        w->topOffset = 0.57f;
        w->bottomOffset = 0.57f;
    }
}

void SandglassHopSound(Task* task) {
    SeStart(3, task, 0, 100);
    SeSetVolume(task, -1, 100);
}

void Follow(Task* child, const Task* parent, f32 raise) {
    child->data1->pos = parent->data1->pos;
    child->data1->pos.y += raise;
    for (s32 i = 0; i < 3; i++) child->data1->ang[i] = parent->data1->ang[i];
}

// Besides sensing landings, this child moves the springs of both ends and the sand level for the
// whole glass, so those stand still without it.
void SandglassTopExec(Task* top) {
    Task* glass = top->parent;
    SandglassWork* w = glass ? SandglassWorkOf(glass) : nullptr;
    if (!w) return;
    Follow(top, glass, 0.0f);
    w->topOffset += w->topSpeed;
    // A damped spring towards 0. From an offset of 0.57 at rest the speed becomes -0.3591, and the
    // next frame's offset is 0.2109.
    w->topSpeed = w->topSpeed * 0.82f - w->topOffset * 0.63f;
    w->bottomOffset += w->bottomSpeed;
    w->bottomSpeed = w->bottomSpeed * 0.82f - w->bottomOffset * 0.63f;
    w->sand += w->sandRate;
    // Keeps the level within 0 to 1 and stops the flow at either end, so the rate needs setting
    // only once per fill or drain.
    if (w->sand < 0.0f || w->sand > 1.0f) {
        w->sand = w->sand < 0.0f ? 0.0f : 1.0f;
        w->sandRate = 0.0f;
    }
    // Only a standing glass's top is in the players' near lists (they can land on it).
    ColliInfo* colli = top->data1->colli;
    if (w->fromBoss || glass->data1->action != SANDGLASS_STANDING) {
        // Outside the standing state the sensor is also lowered by 10 after Follow has placed it,
        // so this must stay below that call.
        top->data1->pos.y -= 10.0f;
        if (colli) colli->flags &= (u16)~COLLI_NEAR_LIST;
    } else {
        if (colli) colli->flags |= COLLI_NEAR_LIST;
        // These hits come from the pass before. The first one alone decides who landed, and the
        // glass hops even if that was not a player.
        if (ColliHitCount(top) > 0 && top->data1->colli) {
            Task* other = top->data1->colli->hits[0].other;
            SandglassHopSound(glass);
            w->request = SANDGLASS_HOPPING;
            // A landing sends the glass up at 2, higher than the 1.5 of a strike or a throw. The
            // speed is set now, but the flight starts when the glass applies the request.
            Vel(glass, 1) = 2.0f;
            SpinSet(glass, -2048);
            const s32 p = TaskPlayerNumber(other);
            // The stone halls' glass bounces player 1 only; the tomb's either player.
            if ((p == 0 || (p == 1 && !w->heroRule)) && other == PlayerTaskTbl[p]) {
                SeStart(0x1000, nullptr, 0, 0);
                PlayerRequestWithVelocity(p, 0.0f, 2.0f, 0.0f);
                VibStart(p, 15, 0, 4);
            }
            w->topOffset = -0.57f;
            w->bottomOffset = 0.57f;
            // Drains a full glass in about ten frames while it is turning over.
            w->sandRate = -0.1f;
        }
    }
    ColliEnlist(top);
}

void SandglassTopInit(Task* top) {
    const SandglassWork* w = top->parent ? SandglassWorkOf(top->parent) : nullptr;
    // The shape is chosen once, so heroRule must be settled before this routine runs.
    ColliAttach(top, w && w->heroRule ? &kTopShapeHalls : &kTopShape, 1, 4);
    top->exec = SandglassTopExec;
    // Run at once, so the sensor is placed and enlisted in the same frame it gets its collision.
    SandglassTopExec(top);
}

void SandglassBodyExec(Task* body) {
    Task* glass = body->parent;
    SandglassWork* w = glass ? SandglassWorkOf(glass) : nullptr;
    if (!w) return;
    // Raised by the lift that MatrixUpdate left, so the sensor follows the glass as it is drawn.
    Follow(body, glass, w->lift);
    // A glass already turning, running or carried ignores strikes, so its flight cannot be
    // restarted halfway.
    if (!w->fromBoss && glass->data1->action == SANDGLASS_STANDING && ColliHitCount(body) > 0) {
        const ColliHit* hit = ColliHitByPlayer(body);
        Task* other = hit ? hit->other : nullptr;
        // heroRule decides whose attack counts: that of the character PlayerAttackCheck accepts,
        // or a treasure hunter's.
        const bool struck = other && (w->heroRule ? PlayerAttackCheck(other) : HunterAttackCheck(other));
        if (struck) {
            const s32 p = TaskPlayerNumber(other);
            // These moves carry the attacker forward, so the player is put into another state with
            // velocity and push cleared. Other accepted attacks turn the glass without stopping
            // the player.
            if ((w->heroRule ? PlayerSpinCheck(other) : HunterPunchCheck(other)) && p >= 0) {
                PlayerRequest(p, 15, 0);
                PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
                if (p < PLAYER_MAX && PlayerWork64Tbl[p]) PlayerMove(PlayerWork64Tbl[p])->push = {0.0f, 0.0f, 0.0f};
            }
            SandglassHopSound(glass);
            w->request = SANDGLASS_HOPPING;
            if (p >= 0)
                w->flipAxis = (s32)(u16)(AngleToPlayer(glass, p) - glass->data1->ang[1] - 0x8000);
            // The spin is the same for each strike; only flipAxis, taken from the player's bearing
            // less the glass's yaw and half a circle, sets the direction. A bearing of 0x2000 with
            // no yaw gives 0xA000.
            SpinSet(glass, -2048);
            Vel(glass, 1) = 1.5f;
            w->sandRate = -0.1f;
        }
    }
    // A boss's glass is not entered for collision through its body, so it cannot be struck there.
    if (!w->fromBoss) ColliEnlist(body);
}

void SandglassBodyInit(Task* body) {
    ColliAttach(body, &kBodyShape, 1, 4);
    body->exec = SandglassBodyExec;
    SandglassBodyExec(body);
}

// Read from the slot itself: a culled or retired glass reaches its destructor with TaskRelease as
// its exec, where SandglassWorkOf no longer names the work.
void SandglassWorkFree(Task* task) {
    auto* w = reinterpret_cast<SandglassWork*>(task->work16);
    if (!w) return;
    // The matrix goes first because its only pointer lies in the block freed next. Clearing the
    // slot afterwards makes a second call harmless.
    if (w->matrix) MemFreeG(w->matrix, __FILE__, __LINE__);
    MemFreeG(w, __FILE__, __LINE__);
    task->work16 = nullptr;
}

bool SandglassWorkNew(Task* task) {
    auto* matrix = static_cast<KZS_MATRIX*>(MEM_ALLOC(sizeof(KZS_MATRIX) + 4));
    auto* w = static_cast<SandglassWork*>(MEM_CALLOC(1, sizeof(SandglassWork)));
    Task* top = TaskSpawnChild(TASK_DATA1, SandglassTopInit, task);
    Task* body = TaskSpawnChild(TASK_DATA1, SandglassBodyInit, task);
    // All or nothing: if one of the four is missing, those that were made are undone and the task
    // stays as it was, so the creation can be tried again.
    if (!matrix || !w || !top || !body) {
        if (matrix) MemFreeG(matrix, __FILE__, __LINE__);
        if (w) MemFreeG(w, __FILE__, __LINE__);
        if (top) TaskRelease(top);
        if (body) TaskRelease(body);
        return false;
    }
    w->matrix = matrix;
    w->top = top;
    w->body = body;
    // The block comes zeroed, and 0 would be read as a request, so no request has to be written
    // explicitly.
    w->request = -1;
    task->work16 = reinterpret_cast<TaskWork16*>(w);
    // The first matrix before the sand is in (no lift); the callers fill the glass.
    MatrixUpdate(task, w);
    w->sand = 1.0f;
    return true;
}

void Routines(Task* task) {
    // SandglassWorkOf recognises a glass by this routine, so both creators call Routines before
    // they ask for the work.
    task->exec = ObjectSandglassExec;
    task->disp = SandglassDisplay;
    task->disp2 = SandglassGlassDisplay;
    task->dest = SandglassDestruct;
    SandglassRegister(task);
}
} // namespace

// Accepts null and tasks of other kinds, giving null for both. Callers use that as their test for
// a live glass.
SandglassWork* SandglassWorkOf(const Task* task) {
    return task && task->exec == ObjectSandglassExec ? reinterpret_cast<SandglassWork*>(task->work16) : nullptr;
}

void SandglassCreate(Task* task) {
    if (ComObjCull(task)) return;
    // Checked before anything is allocated, since the velocity and spin live in work64 and the
    // state and duration in data1.
    if (!task->data1 || !task->work64) return;
    if (!SandglassWorkNew(task)) {
        // The creation stays the exec and runs again on the next frame: said rate-limited.
        GameLogRefuse("o_dc_sandglass", "sandglass: no memory for its work; it tries again next frame");
        return;
    }
    Routines(task);
    // The run's length as a number: one of no number never ended, and its doors never closed.
    SetParamScaleRead(task->data1, SET_X);
    SandglassWork* w = SandglassWorkOf(task);
    task->data1->action = SANDGLASS_STANDING;
    // The creation height becomes the floor for each later hop, so the glass comes back to where
    // it was set.
    w->floor = task->data1->pos.y;
    w->fromBoss = 0;
}

// Makes a glass that is carried from its first frame, with no SET record behind it. The caller
// moves it with SandglassCarry and lets go with SandglassThrow; null means nothing was made.
Task* SandglassSpawn(s32 key, const KZS_VECTOR* position, KZS_ANGLE angle, f32 duration) {
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "ObjectSandglassExec");
    if (!task) return nullptr;
    if (!SandglassWorkNew(task)) {
        GameLogWarn("sandglass: no memory for the work of a carried sandglass; none is made");
        TaskRetire(task);
        return nullptr;
    }
    Routines(task);
    SandglassWork* w = SandglassWorkOf(task);
    TaskData1* d = task->data1;
    if (position) d->pos = *position;
    d->ang[1] = angle;
    d->ang[2] = key & 0xFF;
    d->scale.x = duration;
    // Written directly and not as a request, so SandglassCarry and SandglassThrow accept the glass
    // right after this call.
    d->action = SANDGLASS_CARRIED;
    // There is no resting place to copy, so a thrown glass lands at the fixed height of -40.
    w->floor = -40.0f;
    // This flag exempts the glass from culling and switches off landings and strikes by players.
    w->fromBoss = 1;
    return task;
}

void ObjectSandglassExec(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    if (!w) return;
    if (!w->fromBoss && ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The one place where a glass changes state after its creation. Steps and sensors only leave a
    // request, so one frame runs under one state and a later request replaces an earlier one not
    // yet applied.
    if (w->request != -1) {
        d->action = (u8)w->request;
        w->request = -1;
    }
    switch (d->action) {
    case SANDGLASS_STANDING:
        w->count = 0;
        break;
    case SANDGLASS_HOPPING:
        SandglassRiseStep(task, w);
        break;
    case SANDGLASS_TUMBLING:
        SandglassTumbleStep(task, w);
        break;
    case SANDGLASS_RUNNING:
        SandglassRunStep(task, w);
        break;
    default:
        break;
    }
    // Comes last, so the drawn matrix and the lift include this frame's movement. A carried glass
    // has no step of its own and needs only this.
    MatrixUpdate(task, w);
}

namespace {
// A shape draw under a material colour override of (a, r, g, b); a negative a draws plainly.
void ShapeDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* tree, f32 frame, f32 a, f32 r, f32 g,
               f32 b) {
    if (a < 0.0f) {
        StageShapeTreeDraw(motion, shape, tree, frame);
        return;
    }
    // The flags are kept and put back whole, and the colour is zeroed, so the override covers this
    // one draw.
    const u32 flags = DrawCtrlFlags;
    ConstMaterialColour = {a, r, g, b};
    DrawCtrlFlags = (flags & ~0x220u) | DRAWCTRL_CONST_MATERIAL;
    StageShapeTreeDraw(motion, shape, tree, frame);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = flags;
}

// Frames count from 0, so a motion of 60 frames ends at 59. A null or empty motion gives 0.
f32 LastFrame(const KZS_MOTION* m) {
    return m && m->frameCount > 0 ? (f32)(m->frameCount - 1) : 0.0f;
}

// The two sand cones, posed by the sand's level; nothing unless listed (the glass's list made
// current).
void SandglassSandDraw(const Task* task, const SandglassWork* w, bool paleBoss, bool listed) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sandTree, "object_stg25_sandglass_sand", kUser));
    const auto* motion = static_cast<const KZS_MOTION*>(DataExportOnce(&g_sandMotion, "motion_stg25_sandglass_sand", kUser));
    const auto* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_sandShape, "shape_stg25_sandglass_sand", kUser));
    if (!tree || !shape || !listed) return;
    // A full glass shows frame 0 and an empty one the last. With 60 frames and sand at 0.25 the
    // pose is at 44.25.
    const f32 frame = (1.0f - w->sand) * LastFrame(shape);
    f32 a = -1.0f, c = 1.0f;
    // Three cases: the boss's glass is half transparent, one not standing gets a darker 0.67 grey,
    // and a standing one keeps the negative a and draws plainly.
    if (paleBoss) a = 0.5f;
    else if (task->data1->action != SANDGLASS_STANDING) a = 1.0f, c = 0.67f;
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, w->topOffset, 0.0f);
        ShapeDraw(motion, shape, tree, frame, a, c, c, c);
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, w->bottomOffset, 0.0f);
        // The lower cone is the same model turned upside down by half a circle, moved by its own
        // offset.
        kzRotateX(kzMatrixStack.current, 0x8000);
        ShapeDraw(motion, shape, tree, frame, a, c, c, c);
        kzPopMatrix();
    }
}

// The falling sand while the glass turns; the stream, the pile and the run-out flash otherwise;
// nothing unless listed.
void SandglassStreamDraw(const Task* task, const SandglassWork* w, bool paleBoss, bool listed) {
    const TaskData1* d = task->data1;
    const u8 state = d->action;
    if (state == SANDGLASS_HOPPING || state == SANDGLASS_TUMBLING) {
        auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_fallTree, "object_stg25_sandglass_fall", kUser));
        const auto* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_fallShape, "shape_stg25_sandglass_fall", kUser));
        SandglassSpillDraw(listed ? tree : nullptr, shape, task, w);
        return;
    }
    auto* pile = static_cast<KZS_OBJECT*>(DataExportOnce(&g_pileTree, "object_stg25_sandglass_pile", kUser));
    const auto* pileShape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_pileShape, "shape_stg25_sandglass_pile", kUser));
    // The last frame is the resting pose of the pile; only a running glass replaces it with a
    // frame from its progress.
    f32 a = LastFrame(pileShape);
    if (state == SANDGLASS_RUNNING) a = SandglassRunFrame(d->scale.x, w->count);
    // A standing glass has no stream, just the pile.
    if (state != SANDGLASS_STANDING) {
        auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_streamTree, "object_stg25_sandglass_stream", kUser));
        const auto* shape =
            static_cast<const KZS_MOTION*>(DataExportOnce(&g_streamShape, "shape_stg25_sandglass_stream", kUser));
        if (listed && tree && shape) StageShapeTreeDraw(nullptr, shape, tree, a);
    }
    if (listed && pile && pileShape) ShapeDraw(nullptr, pileShape, pile, a, paleBoss ? 0.75f : -1.0f, 1.0f, 1.0f, 1.0f);
    if (state != SANDGLASS_RUNNING) return;
    KZS_CHUNK_MODEL* flash = DataChunkModelOnce(&g_flash, "object_stg25_sandglass_flash", kUser);
    if (!listed || !flash || !kzPushMatrix()) return;
    const f32 frames = pileShape ? (f32)pileShape->frameCount : 60.0f;
    f32 s = 1.0f;
    // The flash widens over the first 15 frames of the pose and narrows over the last 15: at frame
    // 3 the scale is 0.2, and at 54 of 60 it is 0.4. Its height does not change.
    if (a < 15.0f) s = a / 15.0f;
    else if (frames - a < 15.0f) s = (frames - a) / 15.0f;
    kzScale(s, 1.0f, s);
    kzDrawModel(flash);
    kzPopMatrix();
}

// The floor shadow under the glass, twice, the second 0.01 higher; nothing unless listed.
void SandglassShadeDraw(const Task* task, const SandglassWork* w, bool listed) {
    KZS_CHUNK_MODEL* shadow = DataChunkModelOnce(&g_shadow, "object_stg25_sandglass_shadow", kUser);
    if (!shadow || !listed) return;
    const TaskData1* d = task->data1;
    for (f32 up : {0.1f, 0.11f}) {
        if (!kzPushMatrix()) return;
        // The height comes from the glass's floor and not from its position, so the shadow stays
        // on the ground.
        kzTranslate(kzMatrixStack.current, d->pos.x, w->floor + up, d->pos.z);
        DrawModelUniform(shadow, 1.125f);
        kzPopMatrix();
    }
}
} // namespace

// The caller passes a null tree when the texture list is not there, and nothing is drawn then.
void SandglassSpillDraw(KZS_OBJECT* tree, const KZS_MOTION* shape, const Task* task, const SandglassWork* w) {
    if (!tree || !shape || !task || !w || !kzPushMatrix()) return;
    const TaskData1* d = task->data1;
    f32 frame = LastFrame(shape);
    if (d->ang[0]) {
        // The pose follows the tilt: a quarter turn of -0x4000 in a shape of 60 frames gives frame
        // 30. Without tilt the last frame is used and the extra turns are left out.
        frame = (f32)std::abs(d->ang[0]) / 32768.0f * (f32)shape->frameCount;
        kzRotateX(kzMatrixStack.current, 0x8000);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(-w->flipAxis - 0x4000));
    }
    StageShapeTreeDraw(nullptr, shape, tree, frame);
    kzPopMatrix();
}

void SandglassDisplay(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    if (!w || !w->matrix || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
    // The frame, the sand, the streams and the shadow draw with the glass's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg25_sandglass", kUser);
    const u8 s = task->data1->action;
    // In this case the frame is left to SandglassGlassDisplay, which draws it together with the
    // glass in the paler colour.
    const bool paleBoss = w->fromBoss && (s == SANDGLASS_STANDING || s == SANDGLASS_RUNNING);
    if (!paleBoss) {
        KZS_CHUNK_MODEL* frame = Frame();
        if (listed && frame) kzDrawModel(frame);
    }
    DrawCtrlSet(0x2400);
    SandglassSandDraw(task, w, paleBoss, listed);
    SandglassStreamDraw(task, w, paleBoss, listed);
    DrawCtrlClear(0x2400);
    // Popped before the shadow, which is placed by its own position and must not take on the
    // glass's tilt.
    kzPopMatrix();
    if (s != SANDGLASS_HOPPING && s != SANDGLASS_TUMBLING && !(w->fromBoss && s == SANDGLASS_CARRIED))
        SandglassShadeDraw(task, w, listed);
}

void SandglassGlassDisplay(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    if (!w || !w->matrix || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg25_sandglass", kUser);
    const u8 state = task->data1->action;
    // Frame and glass are both drawn here, to make up for the frame SandglassDisplay leaves out
    // under the same condition.
    if (w->fromBoss && (state == SANDGLASS_STANDING || state == SANDGLASS_RUNNING)) {
        // The boss's glass stands out in a paler light.
        KZS_CHUNK_MODEL* frame = Frame();
        KZS_CHUNK_MODEL* glass = Glass();
        if (!listed) frame = glass = nullptr;
        DrawModelColourOverride(frame, 0.5f, 1.0f, 1.0f, 1.0f);
        DrawModelColourOverride(glass, 0.5f, 1.0f, 1.0f, 1.0f);
    } else if (KZS_CHUNK_MODEL* glass = Glass(); listed && glass) {
        kzDrawModel(glass);
    }
    kzPopMatrix();
}

void SandglassDestruct(Task* task) {
    SandglassUnregister(task);
    SandglassWorkFree(task);
}

// Gives 1 when the glass was listed, 0 when memory or a free slot was lacking. A glass not listed
// still works, but lookups by key do not find it.
s32 SandglassRegister(Task* task) {
    if (!SandglassRegistry) {
        SandglassRegistry = static_cast<SandglassRegistryRecord*>(MEM_CALLOC(1, sizeof(SandglassRegistryRecord)));
        if (!SandglassRegistry) return 0;
    }
    for (Task*& slot : SandglassRegistry->slot)
        if (!slot) {
            slot = task;
            SandglassRegistry->count++;
            return 1;
        }
    GameLogWarn("sandglass: the registry is full; no door finds this one");
    return 0;
}

void SandglassUnregister(Task* task) {
    if (!SandglassRegistry) return;
    // A task that is not listed matches no slot and leaves the count alone, so this may be called
    // for a glass whose registration failed.
    for (Task*& slot : SandglassRegistry->slot)
        if (slot == task) {
            slot = nullptr;
            SandglassRegistry->count--;
        }
    // The last glass takes the registry with it. The pointer must become null, as the lookups and
    // the next registration test it.
    if (SandglassRegistry->count <= 0) {
        MemFreeG(SandglassRegistry, __FILE__, __LINE__);
        SandglassRegistry = nullptr;
    }
}

// Gives the first glass in slot order with this key, whatever its state. Where several share a
// key, SandglassFindByKey prefers a running one.
Task* SandglassFind(s32 key) {
    if (!SandglassRegistry) return nullptr;
    for (Task* t : SandglassRegistry->slot)
        if (t && t->data1 && Key(t) == (u8)key) return t;
    return nullptr;
}

s32 SandglassIsRunning(s32 key) {
    const Task* t = SandglassFind(key);
    return t && t->data1->action == SANDGLASS_RUNNING ? 1 : 0;
}

// Frames left of the run: a duration of 600 with a count of 150 gives 450. An unknown key or a
// glass that is not running gives 0.
f32 SandglassTimeLeft(s32 key) {
    Task* t = SandglassFind(key);
    SandglassWork* w = SandglassWorkOf(t);
    if (!w || t->data1->action != SANDGLASS_RUNNING) return 0.0f;
    return t->data1->scale.x - (f32)w->count;
}

// Succeeds only on a standing glass. The state changes at the glass's next exec, so a
// SandglassCarry before that does nothing.
s32 SandglassGrab(Task* sandglass, const KZS_VECTOR* point, KZS_ANGLE angle) {
    SandglassWork* w = SandglassWorkOf(sandglass);
    if (!w || sandglass->data1->action != SANDGLASS_STANDING) return 0;
    w->request = SANDGLASS_CARRIED;
    if (point) sandglass->data1->pos = *point;
    // Keeps the glass's yaw relative to the carrier. Grabbed at 0x3000 by a carrier facing 0x1000
    // the offset is 0x2000, and when the carrier turns to 0x1800 the glass goes to 0x3800.
    w->grabOffset = (s32)(s16)(sandglass->data1->ang[1] - angle);
    return 1;
}

void SandglassCarry(Task* sandglass, const KZS_VECTOR* point, KZS_ANGLE angle) {
    SandglassWork* w = SandglassWorkOf(sandglass);
    if (!w || sandglass->data1->action != SANDGLASS_CARRIED) return;
    if (point) sandglass->data1->pos = *point;
    sandglass->data1->ang[1] = angle + w->grabOffset;
}

void SandglassThrow(Task* sandglass, KZS_ANGLE angle) {
    SandglassWork* w = SandglassWorkOf(sandglass);
    if (!w || sandglass->data1->action != SANDGLASS_CARRIED) return;
    w->request = SANDGLASS_TUMBLING;
    // Found from the yaw the glass has now, so the last SandglassCarry should come before the
    // throw.
    w->flipAxis = (s32)(s16)(angle - sandglass->data1->ang[1] - 0x8000);
    // Sideways speed is 0.5 in all, against the sine and cosine of the angle; SandglassTumbleStep
    // then wears it down.
    Vel(sandglass, 0) = -0.5f * kzSin(angle);
    Vel(sandglass, 1) = 1.5f;
    Vel(sandglass, 2) = -0.5f * kzCos(angle);
    SpinSet(sandglass, -2048);
}

Task* SandglassFindByKey(s32 key) {
    if (!SandglassRegistry) return nullptr;
    Task* first = nullptr;
    Task* best = nullptr;
    s32 bestCount = 0;
    for (Task* t : SandglassRegistry->slot) {
        if (!t || !t->data1 || Key(t) != (u8)key) continue;
        if (!first) first = t;
        const SandglassWork* w = SandglassWorkOf(t);
        // The lowest count wins, which is the run started most recently; on a tie the earlier slot
        // stays. With none running the first match is returned.
        if (w && t->data1->action == SANDGLASS_RUNNING && (!best || w->count < bestCount)) {
            best = t;
            bestCount = w->count;
        }
    }
    return best ? best : first;
}

s32 SandglassTickInterval(f32 duration, s32 count) {
    // Widened: the frames left of a SET duration may be as many as an s32 holds.
    const s64 x = (s64)SetParamInt(duration - (f32)count) + 15;
    // With 100 frames left x is 115 and the interval 12; with 10 left it is 3. Far enough past the
    // end, where x is 1 or less, it falls back to 15.
    return x > 1 ? (s32)(1 + x / 10) : 15;
}

f32 SandglassRunFrame(f32 duration, s32 count) {
    // Progress spread over frames 0 to 59: 150 of 600 gives 14.75. A zero duration gives 0 without
    // dividing.
    const f32 a = duration != 0.0f ? (f32)count / duration * 59.0f : 0.0f;
    return a >= 0.0f ? (a <= 59.0f ? a : 59.0f) : 0.0f; // a NaN reads as 0
}

namespace {
// The action number of a player whose baseChar is 0. Other tasks, other characters and players
// with no work give -1, which lies outside the ranges tested below.
s32 HeroAction(const Task* task) {
    const s32 p = TaskPlayerNumber(task);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return -1;
    return PlayerWorkTbl[p]->baseChar == 0 ? PlayerData1Tbl[p]->action : -1;
}
} // namespace

s32 PlayerAttackCheck(const Task* task) {
    const s32 a = HeroAction(task);
    return a >= 61 && a <= 69 ? 1 : 0;
}

s32 PlayerSpinCheck(const Task* task) {
    const s32 a = HeroAction(task);
    // One action narrower than PlayerAttackCheck: 69 turns the glass over but does not stop the
    // player.
    return a >= 61 && a <= 68 ? 1 : 0;
}

s32 HunterPunchCheck(const Task* task) {
    const s32 p = TaskPlayerNumber(task);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const s32 base = PlayerWorkTbl[p]->baseChar;
    const s32 action = PlayerData1Tbl[p]->action;
    // Both conditions are needed, since action numbers are tested here together with the character
    // they belong to: 4 or 5, in actions 71 to 76.
    return (base == 4 || base == 5) && action >= 71 && action <= 76 ? 1 : 0;
}

// Player shields and stars (see ef_barrier.h). The effect models (shield shell, thunder spark,
// invincibility ball, sparkle, the two stars) come from the data module; the pictures come from
// PlayerEffTexList.
#include "src/figure/commoneffect/ef_barrier.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"
#include "src/player_steer.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"

namespace {
// The effect models, from the data module.
enum : s32 { MODEL_SHELL, MODEL_SPARK, MODEL_BALL, MODEL_SPARKLE, MODEL_STAR_A, MODEL_STAR_B, MODEL_COUNT };
// The order must match the MODEL_ enum, because DrawShape and StarDisplay pick a model by that
// index.
const char* const kModelNames[MODEL_COUNT] = {"object_shield_shell",   "object_thunder_spark",
                                              "object_muteki_ball",    "object_muteki_sparkle",
                                              "object_star_a",         "object_star_b"};
DataExportTable<MODEL_COUNT> g_models = {kModelNames, "player shield"};
// PlayerEffTexList entries.
enum : s32 {
    // Each value is the first entry of a run that the displays index by frame: 0 to 7 ripples, 8
    // to 15 flames, 16 to 18 spark pictures, 19 to 26 sparkles.
    TEX_BARRIA_N01 = 0,
    TEX_BARRIA_T01 = 8,
    TEX_BARRIA_T09 = 16,
    TEX_MUTEKI01 = 19,
    TEX_MUTEKIBALL = 27
};

constexpr s32 kShieldSound = 0x801A;
constexpr s32 kRippleLife = 30;
constexpr s32 kSparkleLife = 16;
constexpr s32 kStarLife = 10;
// MutekiExec compares the value from before its increment, so a timer that starts at 0 passes 1261
// steps and the next one ends the task.
constexpr s16 kMutekiFrames = 1260; // the last timer value before counting that keeps it
constexpr f32 kStarCull = 168100.0f;

void EmptyDestructor(Task*) {}

// A random value of the draw R: trunc(R / 32768 x n).
s32 Scaled(s32 r, s32 n) {
    // The cast cuts toward zero, so a draw from 0 to 32767 gives 0 to n - 1 and n itself is not
    // reached: r = 16384 with n = 3 gives 1.
    return (s32)((f32)r / 32768.0f * (f32)n);
}

KZS_ANGLE RandomAngle() {
    return Scaled(GameRandom(), 65536);
}

// The player's status bit is gone (or the player): true.
bool BitGone(const TaskData1* d, u16 bit) {
    // A missing player counts as a cleared bit, so a shield ends with its player as well as with
    // its status.
    const PlayerWork* pw = EffPlayerWork(d->index);
    return !EffPlayerData1(d->index) || !pw || !(pw->status & bit);
}

Task* MakeTask(s32 player, TaskRoutine exec, const char* name) {
    Task* task = TaskSpawn(TASK_DATA1, 3, exec, name);
    if (!task) return nullptr;
    task->dest = EmptyDestructor;
    task->data1->index = (u8)player;
    return task;
}

// A child particle of a shield or invincibility task, turned at random.
Task* Particle(Task* parent, TaskRoutine exec, TaskRoutine disp2) {
    // The index is copied so that a particle can look up its player without going through the
    // parent. byte3 is the particle's age and has to start at 0.
    Task* child = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!child) return nullptr;
    TaskData1* d = child->data1;
    d->index = parent->data1->index;
    d->byte3 = 0;
    d->ang[0] = RandomAngle();
    d->ang[1] = RandomAngle();
    child->disp2 = disp2;
    return child;
}

// T(pos) . Ry(ay) . Rx(ax) . S(s) on a pushed matrix; false when the stack is full.
bool PushPlaced(const KZS_VECTOR& pos, KZS_ANGLE ay, KZS_ANGLE ax, f32 s) {
    // The caller pops the matrix only after true; on false nothing was pushed, and a pop would
    // remove someone else's matrix.
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, pos.x, pos.y, pos.z);
    kzRotateY(m, ay);
    kzRotateX(m, ax);
    kzScale(s, s, s);
    return true;
}

// The model with one picture of the common player-effect list.
void DrawShape(s32 texture, s32 model) {
    if (!PlayerEffPictureSet(texture)) return;
    EffDrawModel(g_models.Object(model));
}

// The flame quad of a spark or prominence in the current frame: x 0, y 2 to 6, z -1.75 to 1.75,
// the left half of the picture for even frames and the right half for odd ones, faded by alpha.
void FlameQuad(s32 picture, s32 frame, f32 alpha) {
    // The frame's parity picks the half and the callers pass frame / 2 as the picture, so 16
    // frames cover 8 pictures: frame 11 is the right half of picture 5.
    const f32 u0 = (frame & 1) ? 0.5f : 0.0f, u1 = u0 + 0.5f;
    const f32 a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    // The clamp comes before the cast because a negative value has no defined unsigned result and
    // one above 1 would spill into the next colour byte. The fade goes into red, green and blue,
    // since under additive blending black adds nothing: 0.5 gives 127, colour 0xFF7F7F7F.
    const u32 c = (u32)(a * 255.0f);
    const u32 colour = 0xFF000000u | (c << 16) | (c << 8) | c;
    const KzWorldTexVertex v[4] = {{0.0f, 6.0f, -1.75f, colour, u0, 0.0f},
                                   {0.0f, 6.0f, 1.75f, colour, u1, 0.0f},
                                   {0.0f, 2.0f, -1.75f, colour, u0, 1.0f},
                                   {0.0f, 2.0f, 1.75f, colour, u1, 1.0f}};
    // Leaving here, before the blend change, means a missing picture does not leave additive
    // blending switched on.
    if (!PlayerEffPictureSet(TEX_BARRIA_T01 + picture)) return;
    EffBlendAdd();
    kzBeginTexturedPolygon3D(1);
    kzDrawTexturedStrip3D(v, 4);
    EffBlendNormal();
}

// The flame step shared by thunder sparks and prominences: a new picture frame (and kind) each
// frame for the first 11, then a fade from 0.5 by 0.025 a frame; retires at 0.
void FlameStep(Task* task, bool withKind) {
    TaskData1* d = task->data1;
    // byte3 from 0 to 10 gives the 11 flickering frames. After that timer and status keep their
    // last values, so the flame fades on a frozen picture.
    if (d->byte3 <= 10) {
        d->timer = (s16)Scaled(GameRandom(), 16);
        if (withKind) d->status = (u16)Scaled(GameRandom(), 3);
    } else {
        // scale.z is the brightness and the creators start it at 1. The first fading step cuts it
        // to 0.5 and draws 0.475; about 20 steps later the task retires.
        if (d->scale.z > 0.5f) d->scale.z = 0.5f;
        d->scale.z -= 0.025f;
        if (d->scale.z <= 0.0f) {
            TaskRetire(task);
            return;
        }
    }
    // The count stops at 255, since a wrap to 0 would start the flicker again.
    if (d->byte3 < 255) d->byte3++;
}

void AgeStep(Task* task, s32 life) {
    TaskData1* d = task->data1;
    // The count goes up before the test, so a life of 30 retires on the 30th step and the highest
    // age left to draw is 29. A life must fit in the byte, or the test is never met.
    if (++d->byte3 >= life) TaskRetire(task);
}

void NRippleExec(Task* task) {
    AgeStep(task, kRippleLife);
}

void NRippleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The place and size come from the parent shield's record, which ShieldAnchorDisplay
    // refreshes, so the ripple moves with the player. Without a parent there is nothing to place
    // it by.
    const TaskData1* anchor = task->parent ? task->parent->data1 : nullptr;
    if (!anchor) return;
    // Each picture holds for two frames: age 0 gives i = 0 and n08, age 14 gives i = 7 and n01,
    // age 16 gives i = 8 and n01 again. The ripple retires at 30, so the run stops at i = 14, n07.
    const s32 i = (d->byte3 / 2) % 16; // n08 ... n01, n01 ... n08
    EffFogOff();
    if (PushPlaced(anchor->pos, d->ang[1], d->ang[0], anchor->scale.x)) {
        DrawShape(TEX_BARRIA_N01 + (i < 8 ? 7 - i : i - 8), MODEL_SHELL);
        kzPopMatrix();
    }
    EffFogRestore();
}

void TSparkExec(Task* task) {
    FlameStep(task, true);
}

void TSparkDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const TaskData1* anchor = task->parent ? task->parent->data1 : nullptr;
    if (!anchor) return;
    const f32 a = d->scale.z;
    EffFogOff();
    if (PushPlaced(anchor->pos, d->ang[1], d->ang[0], anchor->scale.x)) {
        // The spark model darkens with the fade: the constant colour (0, a-1, a-1, a-1) is
        // added to its material colours for the draw.
        const KzColourF saved = ConstMaterialColour;
        const u32 flags = DrawCtrlFlags;
        ConstMaterialColour = {0.0f, a - 1.0f, a - 1.0f, a - 1.0f};
        DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
        DrawShape(TEX_BARRIA_T09 + (d->status % 3), MODEL_SPARK);
        DrawCtrlFlags = flags;
        ConstMaterialColour = saved;
        FlameQuad(d->timer / 2, d->timer, a);
        kzPopMatrix();
    }
    EffFogRestore();
}

void TProminenceExec(Task* task) {
    FlameStep(task, false);
}

void TProminenceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The cap keeps the index inside the eight flame pictures; a higher one would run into the
    // spark pictures that follow them in the list.
    const s32 picture = d->timer / 2 < 7 ? d->timer / 2 : 7;
    EffFogOff();
    // Unlike the thunder spark, this uses its own position at scale 1, fixed at creation, so it
    // does not follow a parent.
    if (PushPlaced(d->pos, d->ang[1], d->ang[0], 1.0f)) {
        FlameQuad(picture, d->timer, d->scale.z);
        kzPopMatrix();
    }
    EffFogRestore();
}


void MutekiSparkleDisplay(Task* task) {
    TaskData1* d = task->data1;
    // The sparkle finds the player itself rather than reading its parent. The next line then
    // replaces the scale.x written here with a fifth of scale.y.
    ShieldAnchorUpdate(d);
    d->scale.x = d->scale.y * 0.2f;
    EffFogOff();
    if (PushPlaced(d->pos, d->ang[1], d->ang[0], d->scale.x)) {
        // Ages stay below 16, so the eight pictures run through twice.
        DrawShape(TEX_MUTEKI01 + d->byte3 % 8, MODEL_SPARKLE);
        kzPopMatrix();
    }
    EffFogRestore();
}

// The view angles (pitch, yaw) of a camera view; zero without one.
void ViewAngles(const CameraView* v, KZS_ANGLE* pitch, KZS_ANGLE* yaw) {
    *pitch = v ? v->ang[0] : 0;
    *yaw = v ? v->ang[1] : 0;
}

// The calls multiply on the right, so the vector is turned about Y first and then about X.
KZS_VECTOR Turned(KZS_ANGLE ax, KZS_ANGLE ay, const KZS_VECTOR& v) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateX(&m, ax);
    kzRotateY(&m, ay);
    KZS_VECTOR out{};
    kzCalcPoint(&m, &out, &v, 1);
    return out;
}
} // namespace

void EffectAgeStep(Task* task) {
    AgeStep(task, kSparkleLife);
}

// Without a player the record keeps its last place and size. scale.x takes the player's own scale
// and scale.y a multiple of it, from which the displays derive their draw size.
void ShieldAnchorUpdate(TaskData1* d) {
    const TaskData1* pd = EffPlayerData1(d->index);
    const PlayerWork* pw = EffPlayerWork(d->index);
    if (!pd || !pw) return;
    const bool walker = pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
    d->scale.x = pd->scale.x;
    d->scale.y = pd->scale.x * (walker ? 13.0f : 6.0f);
    d->pos = pw->nodePos[walker ? 4 : 6];
}

void ShieldAnchorDisplay(Task* task) {
    TaskData1* d = task->data1;
    ShieldAnchorUpdate(d);
    // This draws nothing itself; it leaves the size that ripples and sparks read from their
    // parent. A player at scale 1 gives 6 x 0.2 = 1.2, a walker 13 x 0.2 = 2.6.
    d->scale.x = d->scale.y * 0.2f;
}

// The player's PLWS_NBARRIER bit must be set before the first exec, or the task retires at once.
// The sound starts only when the task exists.
Task* NBarrierCreate(s32 player) {
    Task* task = MakeTask(player, NBarrierExec, "NBarrier");
    if (!task) return nullptr;
    task->disp2 = ShieldAnchorDisplay;
    SeStart(kShieldSound, nullptr, 0, 0);
    return task;
}

Task* TBarrierCreate(s32 player) {
    Task* task = MakeTask(player, TBarrierExec, "TBarrier");
    if (!task) return nullptr;
    task->disp2 = ShieldAnchorDisplay;
    SeStart(kShieldSound, nullptr, 0, 0);
    return task;
}

void NBarrierExec(Task* task) {
    if (BitGone(task->data1, PLWS_NBARRIER)) {
        TaskRetire(task);
        return;
    }
    // About one frame in five passes this test. With a life of 30 frames, some six ripples overlap
    // on average.
    if ((f32)GameRandom() / 32768.0f > 0.8f) Particle(task, NRippleExec, NRippleDisplay);
}

void TBarrierExec(Task* task) {
    if (BitGone(task->data1, PLWS_TBARRIER)) {
        TaskRetire(task);
        return;
    }
    if ((f32)GameRandom() / 32768.0f > 0.8f) {
        Task* spark = Particle(task, TSparkExec, TSparkDisplay);
        // The brightness has to be set here, because Particle does not set it and the flame would
        // be drawn black at 0.
        if (spark) spark->data1->scale.z = 1.0f;
    }
}

Task* MutekiCreate(s32 player) {
    Task* task = MakeTask(player, MutekiExec, "Muteki");
    if (task) task->disp2 = MutekiDisplay;
    return task;
}

void MutekiExec(Task* task) {
    TaskData1* d = task->data1;
    PlayerWork* pw = EffPlayerWork(d->index);
    if (!EffPlayerData1(d->index)) {
        // The work record can be present without the player's data1, so the bit is cleared here
        // too; otherwise it would outlast the task that maintains it.
        if (pw) pw->status &= (u16)~PLWS_INVINCIBLE;
        TaskRetire(task);
        return;
    }
    const s16 before = d->timer;
    // The timer stops at the top of its 16-bit range instead of wrapping to a negative value,
    // which would pass the end test again.
    if (d->timer < 0x7FFF) d->timer++;
    if (before > kMutekiFrames || StageCleared == 1) {
        if (pw) pw->status &= (u16)~PLWS_INVINCIBLE;
        TaskRetire(task);
        return;
    }
    // The bit is set anew on every step, so clearing it elsewhere does not end the invincibility
    // while this task runs.
    if (pw) pw->status |= PLWS_INVINCIBLE;
    // An odd timer makes two sparkles and an even one makes one, three for every two frames.
    const s32 sparkles = (d->timer % 2) + 1;
    for (s32 i = 0; i < sparkles; i++)
        Particle(task, EffectAgeStep, MutekiSparkleDisplay);
}

void MutekiDisplay(Task* task) {
    TaskData1* d = task->data1;
    ShieldAnchorUpdate(d);
    KZS_ANGLE pitch, yaw;
    // Turning the ball by the yaw and pitch of this player's own view keeps it facing that camera.
    // It is drawn at the player's plain scale, without the one-fifth rule of the sparkles.
    ViewAngles(PlayerScreenView(d->index), &pitch, &yaw);
    EffFogOff();
    if (PushPlaced(d->pos, yaw, pitch, d->scale.x)) {
        DrawShape(TEX_MUTEKIBALL, MODEL_BALL);
        kzPopMatrix();
    }
    EffFogRestore();
}

void CrashStarSpawn(s32 player) {
    const TaskData1* pd = EffPlayerData1(player);
    if (!pd) return;
    // The player's position is the fallback, since PlayerBodyCentre leaves its output untouched
    // when there are no collision shapes.
    KZS_VECTOR centre = pd->pos;
    PlayerBodyCentre(player, &centre);
    for (s32 i = 0; i < 6; i++) {
        Task* task = TaskSpawn(TASK_DATA1, 3, CrashStarExec, "CrashStar");
        if (!task) return;
        task->disp = StarDisplay;
        task->dest = EmptyDestructor;
        TaskData1* d = task->data1;
        // One draw decides yaw, pitch and star kind together, so they are not independent. r =
        // 20000 gives yaw 19 x 2048 = 38912, pitch 65536 - 7500 = 58036 and 39 % 2 = 1, star B.
        const s32 r = GameRandom();
        d->ang[1] = Scaled(r, 32) * 2048;
        d->ang[0] = 65536 - (Scaled(r, 12288) % 16384);
        d->byte3 = (u8)(Scaled(r, 64) % 2);
        d->pos = centre;
        // StarDisplay does not read scale, which leaves it free to carry a velocity of 2 units a
        // frame.
        d->scale = Turned(d->ang[0], d->ang[1], {2.0f, 0.0f, 0.0f}); // the velocity
    }
}

void CrashStarExec(Task* task) {
    if (SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kStarCull)) return;
    TaskData1* d = task->data1;
    // A timer from 0 to 9 gives ten moves, 20 units in all, and the eleventh step retires the
    // star.
    if (d->timer >= kStarLife) {
        TaskRetire(task);
        return;
    }
    d->timer++;
    d->ang[2] += 4096;
    d->pos.x += d->scale.x;
    d->pos.y += d->scale.y;
    d->pos.z += d->scale.z;
}

void ConfuStarSpawn(s32 player) {
    for (s32 i = 0; i < 3; i++) {
        Task* task = TaskSpawn(TASK_DATA1, 3, ConfuStarExec, "ConfuStar");
        if (!task) return;
        task->dest = EmptyDestructor;
        TaskData1* d = task->data1;
        // Each star has its own draw, so the three are not evenly spaced round the head and may
        // coincide. No display is set yet because the position is still unknown.
        const s32 r = GameRandom();
        d->index = (u8)player;
        d->ang[1] = Scaled(r, 32) * 2048;
        d->ang[2] = Scaled(r, 12288) % 16384;
        d->byte3 = (u8)(Scaled(r, 64) % 2);
    }
}

void ConfuStarExec(Task* task) {
    TaskData1* d = task->data1;
    const PlayerWork* pw = EffPlayerWork(d->index);
    // timer2 must already be positive at the first exec, or the stars retire before they are
    // drawn.
    if (!pw || pw->timer2 <= 0) {
        TaskRetire(task);
        return;
    }
    // The star circles 3 units out from and 3 above nodePos[4]. At 2048 a frame, a full turn of
    // 65536 takes 32 frames.
    const KZS_VECTOR o = Turned(0, d->ang[1], {3.0f, 3.0f, 0.0f});
    d->pos = {pw->nodePos[4].x + o.x, pw->nodePos[4].y + o.y, pw->nodePos[4].z + o.z};
    d->ang[1] += 2048;
    // The display is attached only after the first position is worked out, so the star is not
    // drawn at an unset place.
    if (!task->disp) task->disp = StarDisplay;
}

void StarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_ANGLE pitch, yaw;
    ViewAngles(CameraViewDrawn(), &pitch, &yaw);
    EffFogOff();
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        // Only the yaw of the view is applied, so the star turns toward the camera but stays
        // upright when the camera tilts; ang[2] then rolls it in its own plane.
        kzRotateY(m, yaw);
        kzRotateZ(m, d->ang[2]);
        EffDrawModel(g_models.Object(d->byte3 ? MODEL_STAR_B : MODEL_STAR_A));
        kzPopMatrix();
    }
    EffFogRestore();
}

Task* TProminenceCreate(Task* parent, const KZS_VECTOR* centre, f32 radius) {
    if (!centre) return nullptr;
    Task* task = parent ? TaskSpawnChild(TASK_DATA1, TProminenceExec, parent)
                        : TaskSpawn(TASK_DATA1, 3, TProminenceExec, "TProminence");
    if (!task) return nullptr;
    task->dest = EmptyDestructor;
    TaskData1* d = task->data1;
    s32 ax = Scaled(GameRandom(), 28672);
    // Draws above 0x3800 are mirrored to negative angles: 17500 becomes -17500, while 10000 stays.
    // The sine is subtracted from y below, so a negative angle puts the flame above the centre.
    if (ax > 0x3800) ax = -ax;
    d->ang[0] = ax;
    d->ang[1] = RandomAngle();
    const f32 cx = kzCos(ax);
    // This is the point (0, 0, radius) turned by the same pitch and yaw that the display applies,
    // so the flame starts on a sphere of that radius round the centre.
    d->pos = {centre->x + radius * cx * kzSin(d->ang[1]), centre->y - radius * kzSin(ax),
              centre->z + radius * cx * kzCos(d->ang[1])};
    d->scale.z = 1.0f;
    d->byte3 = 0;
    d->timer = 0;
    task->disp2 = TProminenceDisplay;
    return task;
}

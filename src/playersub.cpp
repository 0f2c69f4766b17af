// Player sub-tasks (see playersub.h).
#include "src/playersub.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_splash.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzgeom.h"
#include "src/adx.h"
#include "src/player_local.h"
#include "src/player_file.h"
#include "src/land.h"
#include "src/gamelog.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/utility.h"

void (*PlayerSplashHook)(const KZS_VECTOR*, f32, f32) = nullptr;

// Base characters 0-10; the fox (2) looks less far with its eyes.
const s32 PlayerLookLimits[LOOK_LIMIT_ROWS][LOOK_LIMIT_COUNT] = {
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 3072, -512, 1024, -3328, 512, -3072, 1024, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
    {8192, -8192, 1024, -6144, 6912, -512, 2048, -3328, 512, -6912, 2048, -3328},
};

namespace {
constexpr u8 kLookBody = 1, kLookRequest = 3, kLookEnd = 4;
constexpr s32 kPoseAction = 54;

PlayerWork* Work(s32 player) {
    return player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
}
TaskData1* Data1(s32 player) {
    return player >= 0 && player < PLAYER_MAX ? PlayerData1Tbl[player] : nullptr;
}

// A task of the level with its display and a zeroed record of type W of its own in the 64-byte
// slot (line names the allocation); null, the task released again, without memory.
template <class W> Task* RecordTaskNew(s32 level, TaskRoutine exec, const char* name, TaskRoutine disp, s32 line,
                                       W** record) {
    Task* task = TaskSpawn(0, level, exec, name);
    if (!task) return nullptr;
    W* w = ComObjWorkNew<W>(task, __FILE__, line, disp, exec, nullptr);
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    *record = w;
    return task;
}

// v moved toward target by at most step (the difference taken as a signed 16-bit value), then
// held in [lo, hi].
s32 Approach(s32 v, s32 target, s32 step, s32 lo, s32 hi) {
    const s32 diff = (s16)(target - v);
    if (diff > step)
        v += step;
    else if (diff < -step)
        v -= step;
    else
        v += diff;
    return v < lo ? lo : v > hi ? hi : v;
}

PlayerLookWork* LookOf(Task* task) {
    return task && task->work64 ? SlotAs<PlayerLookWork*>(task->work64) : nullptr;
}

// The player's look point in world terms for modes 1 and 2; false (mode dropped) when the
// target task of mode 1 is gone.
bool LookPoint(PlayerWork* pw, KZS_VECTOR* out) {
    if (pw->lookMode == 2) {
        *out = pw->lookOfs;
        return true;
    }
    Task* t = pw->lookTask;
    if (!t || !t->data1 || t->exec == TaskRelease) return false;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateZYX(&m, t->data1->ang[2], t->data1->ang[1], t->data1->ang[0]);
    KZS_VECTOR o{};
    kzCalcPoint(&m, &o, &pw->lookOfs, 1);
    *out = {t->data1->pos.x + o.x, t->data1->pos.y + o.y, t->data1->pos.z + o.z};
    return true;
}

void Retire(Task* task) {
    TaskRetire(task);
}
} // namespace

// ---- Look-at ----

s32 PlayerLookCreate(s32 player, KZS_OBJECT* head, KZS_OBJECT* eye1, KZS_OBJECT* eye2) {
    PlayerWork* pw = Work(player);
    Task* parent = player >= 0 && player < PLAYER_MAX ? PlayerTaskTbl[player] : nullptr;
    if (!pw || !parent || !head || !eye1 || !eye2) return 0;
    Task* task = TaskSpawnChild(0, PlayerLookExec, parent);
    if (!task) return 0;
    PlayerLookWork* w = (PlayerLookWork*)MEM_CALLOC(1, sizeof(PlayerLookWork));
    if (!w) {
        TaskRelease(task);
        return 0;
    }
    SlotSet(task->work64, w);
    task->dest = PlayerLookDestroy;
    w->state = kLookBody;
    w->player = (u8)player;
    const s32 row = pw->baseChar >= 0 && pw->baseChar < LOOK_LIMIT_ROWS ? pw->baseChar : 0;
    for (s32 i = 0; i < LOOK_LIMIT_COUNT; i++)
        w->limits[i] = PlayerLookLimits[row][i];
    KZS_OBJECT* nodes[3] = {head, eye1, eye2};
    for (s32 n = 0; n < 3; n++) {
        nodes[n]->evalFlags &= ~0x2u; // the angles are used
        for (s32 a = 0; a < 3; a++)
            w->rest[n][a] = nodes[n]->ang[a];
    }
    w->head = head;
    w->eye1 = eye1;
    w->eye2 = eye2;
    return 1;
}

void PlayerLookHead(PlayerLookWork* w) {
    const s32* l = w->limits;
    w->headX = Approach(w->headX, w->headTargetX, 0x1000, l[LOOK_HEAD_X_MIN], l[LOOK_HEAD_X_MAX]);
    w->headZ = Approach(w->headZ, w->headTargetZ, 0x1000, l[LOOK_HEAD_Z_MIN], l[LOOK_HEAD_Z_MAX]);
    if (!w->head) return;
    w->head->ang[0] = w->headX + w->rest[0][0];
    w->head->ang[2] = w->headZ + w->rest[0][2];
}

void PlayerLookEyes(PlayerLookWork* w) {
    const s32* l = w->limits;
    w->eye1Y = Approach(w->eye1Y, w->eyeTargetY, 0x800, l[LOOK_EYE1_Y_MIN], l[LOOK_EYE1_Y_MAX]);
    w->eye2Y = Approach(w->eye2Y, w->eyeTargetY, 0x800, l[LOOK_EYE2_Y_MIN], l[LOOK_EYE2_Y_MAX]);
    w->eye1Z = Approach(w->eye1Z, w->eyeTargetZ, 0x800, l[LOOK_EYE_Z_MIN], l[LOOK_EYE_Z_MAX]);
    w->eye2Z = w->eye1Z;
    if (!w->eye1 || !w->eye2) return;
    w->eye1->ang[1] = w->eye1Y + w->rest[1][1];
    w->eye2->ang[1] = w->eye2Y + w->rest[2][1];
    w->eye1->ang[2] = w->eye1Z + w->rest[1][2];
    w->eye2->ang[2] = w->eye2Z + w->rest[2][2];
}

void PlayerLookExec(Task* task) {
    PlayerLookWork* w = LookOf(task);
    if (!w) return;
    PlayerWork* pw = Work(w->player);
    TaskData1* d = Data1(w->player);
    if (!pw || !d || PlayerTaskTbl[w->player] != task->parent) {
        w->state = kLookEnd;
        Retire(task);
        return;
    }
    if (pw->lookMode) {
        w->state = kLookRequest;
    } else {
        w->state = kLookBody;
        pw->lookMode = 0;
    }
    if (w->state == kLookBody) {
        const PlayerWork64* m = PlayerWork64Tbl[w->player] ? PlayerMove(PlayerWork64Tbl[w->player]) : nullptr;
        const s32 target = m ? m->target[1] : d->ang[1];
        w->headTargetX = -(s32)(s16)(target - d->ang[1]); // the head leads the body's pending turn
        w->headTargetZ = 0;
        PlayerLookHead(w);
        w->eyeTargetY = w->eyeTargetZ = 0;
        PlayerLookEyes(w);
        return;
    }
    if (pw->lookTime == 0) {
        w->state = kLookBody;
        pw->lookMode = 0;
        return;
    }
    if (pw->lookTime > 0) pw->lookTime--;
    KZS_ANGLE yaw = 0, pitch = 0;
    if (pw->lookMode == 1 || pw->lookMode == 2) {
        KZS_VECTOR point;
        if (!LookPoint(pw, &point)) {
            pw->lookMode = 0; // the target is gone
        } else {
            KZS_VECTOR centre = d->pos;
            if (d->colli && d->colli->shapes && d->colli->shapeCount > 0)
                ColliShapeWorldCenter(d, &d->colli->shapes[0], &centre);
            const KZS_VECTOR v = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
            KZS_VECTOR forward = {1.0f, 0.0f, 0.0f}; // the facing, the body's tilt included
            VecLocalToWorld(&forward, d);
            KZS_ANGLE out[3] = {0, 0, 0};
            VecDirectionAngles(&v, &forward, out);
            yaw = (s16)out[1];
            pitch = (s16)out[2];
        }
    } else if (pw->lookMode == 3) {
        yaw = pw->lookAng[0];
        pitch = pw->lookAng[1];
    }
    w->headTargetX = -yaw;
    w->headTargetZ = pitch;
    PlayerLookHead(w);
    w->eyeTargetY = yaw + w->headX; // what the head could not take
    w->eyeTargetZ = pitch - w->headZ;
    PlayerLookEyes(w);
}

void PlayerLookDestroy(Task* task) {
    PlayerLookWork* w = LookOf(task);
    if (!w) return;
    w->head = w->eye1 = w->eye2 = nullptr;
}

// ---- Afterimage ----

namespace {
PlayerAfterimageWork* AfterimageOf(Task* task) {
    return task && task->work64 ? SlotAs<PlayerAfterimageWork*>(task->work64) : nullptr;
}
} // namespace

Task* PlayerAfterimageCreate(KZS_OBJECT* model, KZS_MOTION* motion, KZS_TEXTURE_LIST* texlist, f32 frame,
                             s32 player) {
    if (!model) return nullptr;
    PlayerAfterimageWork* w;
    Task* task = RecordTaskNew(1, PlayerAfterimageExec, "ExecutePlayerDrawMotionWithAlphaReducing",
                               PlayerAfterimageDraw, __LINE__, &w);
    if (!task) return nullptr;
    w->matrix = kzMatrixStack.current ? *kzMatrixStack.current : kzUnitMatrix;
    w->player = (u8)player;
    w->alpha = -0.2f;
    w->model = model;
    w->motion = motion;
    w->texlist = texlist;
    w->frame = frame;
    return task;
}

void PlayerAfterimageExec(Task* task) {
    PlayerAfterimageWork* w = AfterimageOf(task);
    if (!w || w->player >= PLAYER_MAX || !PlayerTaskTbl[w->player]) {
        Retire(task);
        return;
    }
    w->alpha -= 0.04f;
    //! Half a step of tolerance: -0.2 less 0.04 twenty times lands on -1 only up to rounding.
    if (w->alpha <= -1.0f + 0.02f) Retire(task);
}

void PlayerAfterimageDraw(Task* task) {
    PlayerAfterimageWork* w = AfterimageOf(task);
    // The body's own list (the character's archive): nothing is drawn without its textures.
    if (!w || !TexListHoldsTexture(w->texlist) || !kzPushMatrix()) return;
    *kzMatrixStack.current = w->matrix;
    const KzColourF saved = ConstMaterialColour;
    const u32 savedCtrl = DrawCtrlFlags;
    const u32 savedAttr = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    ConstMaterialColour = {w->alpha, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    kzSetTextureList(w->texlist);
    if (w->motion)
        kzDrawMotion(w->motion, w->model, w->frame);
    else
        kzDrawObject(w->model);
    DrawCtrlFlags = savedCtrl;
    ConstMaterialColour = saved;
    if (kzCurrentTexState) kzCurrentTexState->attribute = savedAttr; // the blend goes back too
    kzPopMatrix();
}

// ---- Sounds ----

namespace {
void DelayedSoundExec(Task* task) {
    s32* w = reinterpret_cast<s32*>(task->work16);
    if (--w[1] > 0) return;
    SeStart(w[0], nullptr, 0, 0);
    Retire(task);
}

void ModeSoundExec(Task* task) {
    s32* w = reinterpret_cast<s32*>(task->work16);
    const s32 player = w[1];
    const TaskData1* d = Data1(player);
    if (!d || d->action != (u8)w[2]) {
        Retire(task);
        return;
    }
    SeKeepOwned(w[0], task, &PlayerData1Tbl[player]->pos, 1, 0, 2);
}
} // namespace

Task* PSubCallSEWithWaitCreate(s32 id, s32 frames) {
    Task* task = TaskSpawn(TASK_WORK16, 3, DelayedSoundExec, "PSubCallSEWithWait");
    if (!task) return nullptr;
    s32* w = reinterpret_cast<s32*>(task->work16);
    w[0] = id;
    w[1] = frames;
    return task;
}

Task* LoopSECallForTheModeCreate(s32 id, s32 player, s32 action) {
    Task* task = TaskSpawn(TASK_WORK16, 3, ModeSoundExec, "LoopSECallForTheMode");
    if (!task) return nullptr;
    s32* w = reinterpret_cast<s32*>(task->work16);
    w[0] = id;
    w[1] = player;
    w[2] = (s16)action;
    return task;
}

// ---- Flute and notes ----

namespace {
constexpr s16 kFluteMotion = 82, kFluteMotionEnd = 83;
constexpr s32 kNoteLife = 120;        // frames before a note fades
constexpr f32 kNoteScale = 0.6f;      // the scale a note starts at; it grows to 1
constexpr f32 kNoteStep = 1.0f / 60;  // fade and growth per frame
constexpr s32 kFluteModelNumber = 420; // the flute in the character model tables

struct FluteWork {
    u8 visible;
    u8 player;
    s16 noteTimer;
    KZS_VECTOR tip; // where notes leave the flute, world terms
    KZS_VECTOR dir; // the flute's direction, world terms
    KZS_OBJECT* model;
    KZS_TEXTURE_LIST* texlist;
    f32 alpha;
    u32 spare[2];
};
static_assert(sizeof(FluteWork) == 48);

struct NoteWork {
    u8 shape;
    u8 player;
    u8 pad[2];
    KZS_VECTOR pos, vel;
    f32 scale;
    f32 alpha; // colour offset: 0 opaque, -1 gone
    f32 colour[3];
    s32 counter;
};
static_assert(sizeof(NoteWork) == 52);

FluteWork* FluteOf(Task* task) {
    return task && task->work64 ? SlotAs<FluteWork*>(task->work64) : nullptr;
}
NoteWork* NoteOf(Task* task) {
    return task && task->work64 ? SlotAs<NoteWork*>(task->work64) : nullptr;
}

f32 Random01() {
    return (f32)GameRandom() / 32767.0f;
}

// The flute's alpha at a frame of its motion: it fades in over the first 5 frames and out over
// the last 6 (a motion of unknown length does not fade out).
f32 FluteAlpha(f32 frame, s32 last) {
    f32 a = 1.0f;
    if (frame < 5.0f)
        a = frame / 5.0f;
    else if (last > 0 && frame >= (f32)(last - 6))
        a = ((f32)last - frame - 1.0f) / 5.0f;
    return a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
}
} // namespace

namespace {
// The flute's texture list: the two walkers have their own, the others share one.
DataExportCache g_fluteTexlists[3] = {};
const char* const kFluteListNames[3] = {"texlist_flute", "texlist_flute_foxwalker", "texlist_flute_villainwalker"};
s32 FluteListIndex(s32 base) {
    return base == PLBASE_FOX_WALKER ? 1 : base == PLBASE_VILLAIN_WALKER ? 2 : 0;
}
KZS_TEXTURE_LIST* FluteTexlist(s32 base) {
    const s32 k = FluteListIndex(base);
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_fluteTexlists[k], kFluteListNames[k], "flute"));
}
// Makes the flute's list current; false, with the list left as it was, where the module lacks it.
bool FluteListSet(s32 base) {
    const s32 k = FluteListIndex(base);
    return DataTextureListSetOnce(&g_fluteTexlists[k], kFluteListNames[k], "flute");
}
} // namespace

Task* FluteCreate(s32 player) {
    PlayerWork* pw = Work(player);
    if (!pw || !Data1(player)) return nullptr;
    FluteWork* w;
    Task* task = RecordTaskNew(4, FluteExec, "psExecuteFlute", FluteDraw, __LINE__, &w);
    if (!task) return nullptr;
    w->player = (u8)player;
    w->model = PlayerModelTbl[kFluteModelNumber].model;
    w->texlist = FluteTexlist(pw->baseChar);
    static bool s_logged = false;
    if (!w->model && !s_logged) {
        GameLogWarn("flute: no model %d loaded; the flute is not drawn", kFluteModelNumber);
        s_logged = true;
    }
    return task;
}

void FluteExec(Task* task) {
    FluteWork* w = FluteOf(task);
    PlayerWork* pw = w ? Work(w->player) : nullptr;
    TaskData1* d = w ? Data1(w->player) : nullptr;
    if (!w || !pw || !d || (pw->motion.request != kFluteMotion && pw->motion.cur != kFluteMotion)) {
        Retire(task);
        return;
    }
    w->visible = pw->motion.request == kFluteMotion || pw->motion.request == kFluteMotionEnd;
    w->alpha = FluteAlpha(pw->motion.frame, PlayerMotionFrameCount(&pw->motion, pw->motion.cur));
    // Without the model's tip node the notes leave from the hand, along the player's forward.
    KZS_VECTOR fwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&fwd, d);
    w->dir = fwd;
    w->tip = pw->nodePos[0];
    if (!w->visible || w->alpha < 1.0f) return;
    if (w->noteTimer > 0) {
        w->noteTimer--;
        return;
    }
    w->noteTimer = (s16)(GameRandom() % 18);
    const KZS_VECTOR at = {w->tip.x + 2.0f * w->dir.x, w->tip.y + 2.0f * w->dir.y, w->tip.z + 2.0f * w->dir.z};
    NoteCreate(&w->dir, &at);
}

void FluteDraw(Task* task) {
    const FluteWork* w = FluteOf(task);
    const TaskData1* d = w ? Data1(w->player) : nullptr;
    const PlayerWork* pw = w ? Work(w->player) : nullptr;
    // The flute draws only with its own list.
    if (!w || !d || !pw || !w->visible || !w->model || !FluteListSet(pw->baseChar) || !kzPushMatrix()) return;
    // Placed as the body is: the angles z and x, then the heading.
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, 0x8000 - d->ang[1]);
    const KzColourF saved = ConstMaterialColour;
    const u32 savedCtrl = DrawCtrlFlags;
    ConstMaterialColour = {w->alpha - 1.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    // Posed with the player's own motion at the controller's frame.
    const PlayerMotionCtrl* mc = &pw->motion;
    const s16 mo = mc->entries && mc->cur >= 0 ? mc->entries[mc->cur].motion : -1;
    KZS_MOTION* motion = mo >= 0 && mo < PLAYER_MOTION_MAX ? PlayerMotionTbl[mo].motion : nullptr;
    if (motion)
        kzDrawMotion(motion, w->model, mc->frame);
    else
        kzDrawObject(w->model);
    DrawCtrlFlags = savedCtrl;
    ConstMaterialColour = saved;
    kzPopMatrix();
}

Task* NoteCreate(const KZS_VECTOR* direction, const KZS_VECTOR* position) {
    if (!direction || !position) return nullptr;
    NoteWork* w;
    Task* task = RecordTaskNew(4, NoteExec, "psExecuteNote", NoteDraw, __LINE__, &w);
    if (!task) return nullptr;
    const f32 along = 0.05f + 0.1f * Random01(), up = 0.03f + 0.05f * Random01();
    const KZS_VECTOR& g = GravityDir;
    w->pos = *position;
    w->vel = {direction->x * along - g.x * up, direction->y * along - g.y * up, direction->z * along - g.z * up};
    w->scale = kNoteScale;
    w->alpha = 0.0f;
    for (f32& c : w->colour)
        c = -0.5f * Random01();
    w->shape = (u8)(GameFrameCount & 1);
    return task;
}

void NoteExec(Task* task) {
    NoteWork* w = NoteOf(task);
    if (!w) {
        Retire(task);
        return;
    }
    if (++w->counter > kNoteLife) {
        w->alpha -= kNoteStep;
        if (w->alpha <= -1.0f) {
            Retire(task);
            return;
        }
    }
    if (w->scale < 1.0f) w->scale = w->scale + kNoteStep > 1.0f ? 1.0f : w->scale + kNoteStep;
    w->pos = {w->pos.x + w->vel.x, w->pos.y + w->vel.y, w->pos.z + w->vel.z};
    const f32 speed = sqrtf(w->vel.x * w->vel.x + w->vel.y * w->vel.y + w->vel.z * w->vel.z);
    const KZS_VECTOR& g = GravityDir;
    w->vel = {w->vel.x * 0.996f - g.x * 0.003f * speed, w->vel.y * 0.996f - g.y * 0.003f * speed,
              w->vel.z * 0.996f - g.z * 0.003f * speed};
}

namespace {
constexpr f32 kNoteHalfSize = 1.5f; // half the side of a note sprite at scale 1
DataExportCache g_noteSprites = {};
// One colour channel of a note: full, lowered by its offset (an offset is 0 or below).
u32 NoteChannel(f32 offset) {
    const f32 v = (1.0f + offset) * 255.0f;
    return v <= 0.0f ? 0u : v >= 255.0f ? 255u : (u32)v;
}
} // namespace

// The note's sprite (entry 0 or 1 of the notes' texture list by its shape), facing the camera,
// scaled, with its colour offsets and alpha.
void NoteDraw(Task* task) {
    const NoteWork* w = NoteOf(task);
    // The notes' own pictures, only while their list holds them (its archive loaded).
    KZS_TEXTURE_LIST* sprites = DataTextureListLoaded(&g_noteSprites, "texlist_note", "flute notes");
    if (!w || !sprites) return;
    kzSetTextureList(sprites);
    const u32 colour = NoteChannel(w->alpha) << 24 | NoteChannel(w->colour[0]) << 16 |
                       NoteChannel(w->colour[1]) << 8 | NoteChannel(w->colour[2]);
    const f32 half = kNoteHalfSize * w->scale;
    BillboardDrawIndexed(w->shape & 1, &w->pos, half, half, 0, colour, 0, 0.0f);
}

// ---- Pemu grenade ----

namespace {
// The grenade's one shape: an upright cylinder just under the hand, in collision list kind 6.
const ColliShape kPemunadeShape = {2, COLLI_FORM_CYLINDER, 0, 0, 0x48000u, {0.0f, -3.0f, 0.0f}, 3.0f, 3.0f,
                                   0.0f, 0, {0, 0, 0}};
constexpr s32 kPemunadeAction = 43, kPemunadeColliKind = 6, kPemunadeVoiceFrame = 30;
constexpr s32 kHandNode = 0; // the marked node of the throwing hand
// The thrower's voice by base character 0-5.
const s32 kPemunadeVoice[6] = {1517, 1516, 1729, 1726, 1242, 1243};
} // namespace

Task* PemunadeCreate(s32 player) {
    if (!Data1(player) || !Work(player)) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, PemunadeExec, "PemunadeExec");
    if (!task) return nullptr;
    if (!ColliAttach(task, &kPemunadeShape, 1, kPemunadeColliKind)) {
        TaskRelease(task);
        return nullptr;
    }
    task->data1->index = (u8)player;
    task->data1->pos = Work(player)->nodePos[kHandNode];
    return task;
}

void PemunadeExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 player = d->index;
    const TaskData1* pd = Data1(player);
    const PlayerWork* pw = Work(player);
    if (!pd || !pw || pd->action != kPemunadeAction) {
        Retire(task);
        return;
    }
    d->pos = pw->nodePos[kHandNode];
    ColliEnlist(task);
    s32& frames = *reinterpret_cast<s32*>(task->work16);
    if (++frames == kPemunadeVoiceFrame && pw->baseChar >= 0 && pw->baseChar < 6)
        VoiceStart(2, kPemunadeVoice[pw->baseChar]);
}

// ---- Pose cameras ----

namespace {
// The pose cameras: a slow sweep in front of the posing player toward its chest, held on its
// last frame until the pose ends. Two framings: close for the smaller characters, wide for the
// walkers and Lirra. Channels: position and target, both relative to the player and turned by
// its heading.
struct PoseCameraNode {
    const void* keys[2];
    u32 counts[2];
};
const KZS_KEY_VECTOR kPoseCamPosClose[2] = {{0, 26.0f, 9.0f, -10.0f}, {119, 20.0f, 7.0f, 6.0f}};
const KZS_KEY_VECTOR kPoseCamPosWide[2] = {{0, 40.0f, 14.0f, -14.0f}, {119, 32.0f, 11.0f, 10.0f}};
const KZS_KEY_VECTOR kPoseCamTarget[2] = {{0, 0.0f, 6.0f, 0.0f}, {119, 0.0f, 6.0f, 0.0f}};
const PoseCameraNode kPoseCamClose = {{kPoseCamPosClose, kPoseCamTarget}, {2, 2}};
const PoseCameraNode kPoseCamWide = {{kPoseCamPosWide, kPoseCamTarget}, {2, 2}};
KZS_MOTION kPoseCameras[2] = {{const_cast<PoseCameraNode*>(&kPoseCamClose), 120, 0x41, 2},
                              {const_cast<PoseCameraNode*>(&kPoseCamWide), 120, 0x41, 2}};
constexpr s32 kPoseCamNone = -1, kPoseCamCloseIdx = 0, kPoseCamWideIdx = 1;

// The pose camera of a base character (and character id): -1 none. Lirra (base 8) has one for
// the two-player start pose only, none for a special move.
s32 PoseCameraOf(s32 base, s32 charId, bool startPose) {
    switch (base) {
    case 0:
        return charId == 8 ? kPoseCamWideIdx : kPoseCamCloseIdx;
    case 1:
        return kPoseCamCloseIdx;
    case 4:
        return charId == 15 ? kPoseCamWideIdx : kPoseCamCloseIdx;
    case 5:
        return charId == 5 ? kPoseCamCloseIdx : kPoseCamWideIdx;
    case 6:
    case 7:
        return kPoseCamWideIdx;
    case 8:
        return startPose ? kPoseCamWideIdx : kPoseCamNone;
    default:
        return kPoseCamNone;
    }
}

// Starts pose camera `camera` on the player's screen at `speed` motion frames a frame.
void PoseCameraStart(const PlayerWork* pw, TaskData1* d, s32 camera, f32 speed) {
    if (camera < 0 || !pw || !d || pw->pl < 0 || pw->pl >= CAMERA_SCREEN_MAX) return;
    const s32 s = SplitScreen ? pw->pl : 0;
    for (s32 l = CAMERA_LEVEL_MOTION + 1; l < CAMERA_LEVELS; l++)
        CameraReleaseLevel(s, l);
    CameraMotionRequest r = {};
    r.speed = speed;
    r.yaw = 0x8000 - d->ang[1];
    r.motion = &kPoseCameras[camera];
    r.offset = &d->pos;
    r.flags = CAMERA_MOTION_HOLD | CAMERA_MOTION_PIVOT;
    CameraStartMotion(s, &r);
}

void PoseCameraEnd(s32 player) {
    const s32 s = SplitScreen ? player : 0;
    if (s >= 0 && s < CAMERA_SCREEN_MAX && CameraMotionWork[s]) CameraEndMotion(s);
}
} // namespace

// ---- Special-move pose ----

namespace {
struct PoseWork {
    u8 player;
    u8 pad[3];
    s32 motion; // the pose's entry
    f32 frame;  // effect frame
    u32 spare;
};
static_assert(sizeof(PoseWork) == 16);

PoseWork* PoseOf(Task* task) {
    return reinterpret_cast<PoseWork*>(task->work16);
}

// The pose is over: play goes on for everyone, the player back to standing.
void PoseEnd(Task* task, bool request) {
    FrozenPlayer = 0;
    SplitDrawSingle = 0;
    ObjectLevelsHidden &= (u8)~1u;
    if (request) PlayerRequest(PoseOf(task)->player, 15, 0);
    PoseCameraEnd(PoseOf(task)->player);
    Retire(task);
}
} // namespace

u8 PoseLightIndex;

void PlayerDrawLightSet(s32 player) {
    if (TaskLevelsHiddenHere()) {
        StageLightPlayer[player & 1] = PoseLightIndex;
        return;
    }
    StageLightSetForPlayer(player);
}

Task* PoseEffectManCreate(s32 player, s32 poseMotion) {
    if (StageCleared || StageLost) return nullptr;
    PlayerWork* pw = Work(player);
    TaskData1* d = Data1(player);
    if (!pw || !d) return nullptr;
    Task* task = TaskSpawn(TASK_WORK16, 0, PoseEffectManExec, "PoseEffectMan");
    if (!task) return nullptr;
    task->disp = PoseEffectManDraw;
    PoseWork* w = PoseOf(task);
    w->player = (u8)player;
    w->motion = poseMotion;
    w->frame = 0.0f;
    pw->motion.mode = PLMOT_SWITCH;
    pw->motion.flags = 0;
    pw->motion.request = (s16)poseMotion;
    d->action = kPoseAction;
    if (PlayerWork64Tbl[player]) PlayerMove(PlayerWork64Tbl[player])->target[1] = d->ang[1];
    FrozenPlayer = player == 0 ? 1 : 2;
    SplitDrawSingle = 1;
    ObjectLevelsHidden |= 1;
    PoseCameraStart(pw, d, PoseCameraOf(pw->baseChar, pw->charId, false), 1.0f);
    return task;
}

void PoseEffectManExec(Task* task) {
    PoseWork* w = PoseOf(task);
    //! A pose in the first 60 frames of a stage ends at once; it also lets play go on, so that
    //! no player stays held.
    if (GameFrameCount < 60) {
        PoseEnd(task, true);
        return;
    }
    if (StageCleared || StageLost) {
        PoseEnd(task, false);
        return;
    }
    const PlayerWork* pw = Work(w->player);
    const TaskData1* d = Data1(w->player);
    const PlayerMotionCtrl* c = pw ? &pw->motion : nullptr;
    // The controller never switches to an entry without a motion, so such a pose would hold
    // every player for good: it ends at once instead.
    if (c && PlayerMotionFrameCount(c, w->motion) == 0) {
        GameLogWarn("pose effect: motion entry %d is not loaded; the pose ends", (int)w->motion);
        PoseEnd(task, true);
        return;
    }
    const bool playing = d && c && d->action == kPoseAction &&
                         (c->cur == w->motion || c->prev != w->motion) && !(c->flags & PLMOT_FLAG_DONE);
    if (playing) {
        w->frame += 1.0f;
        return;
    }
    PoseEnd(task, true);
}

namespace {
// The pose effects of character ids 0, 1, 4, 5, 6, 7, 8, 13, 14, 15 and 16: model 440 + i and
// motion 280 + i of the character model and motion tables (provided by the character files
// that have one). -1: the character has none.
constexpr s32 kPoseEffectModelBase = 440, kPoseEffectMotionBase = 280;
s32 PoseEffectIndex(s32 charId) {
    static const s8 kIds[] = {0, 1, 4, 5, 6, 7, 8, 13, 14, 15, 16};
    for (s32 i = 0; i < (s32)sizeof(kIds); i++)
        if (kIds[i] == charId) return i;
    return -1;
}
// The pose effect's texture list, one per character of the table above, made current; false,
// with the list left as it was, where the data module lacks it.
DataExportCache g_poseTexlists[11] = {};
bool PoseEffectListSet(s32 i) {
    static const char* const kNames[11] = {
        "texlist_poseeffect_00", "texlist_poseeffect_01", "texlist_poseeffect_04", "texlist_poseeffect_05",
        "texlist_poseeffect_06", "texlist_poseeffect_07", "texlist_poseeffect_08", "texlist_poseeffect_13",
        "texlist_poseeffect_14", "texlist_poseeffect_15", "texlist_poseeffect_16"};
    return DataTextureListSetOnce(&g_poseTexlists[i], kNames[i], "pose effect");
}
} // namespace

void PoseEffectManDraw(Task* task) {
    const PoseWork* w = task ? PoseOf(task) : nullptr;
    const TaskData1* d = w ? Data1(w->player) : nullptr;
    const PlayerWork* pw = w ? Work(w->player) : nullptr;
    const s32 i = pw ? PoseEffectIndex(pw->charId) : -1;
    if (!d || i < 0) return;
    KZS_OBJECT* model = PlayerModelTbl[kPoseEffectModelBase + i].model;
    if (!model) {
        static bool s_logged = false;
        if (!s_logged) {
            GameLogWarn("pose effect: no model %d loaded; the effect is not drawn", (int)(kPoseEffectModelBase + i));
            s_logged = true;
        }
        return;
    }
    const KZS_MOTION* motion = PlayerMotionTbl[kPoseEffectMotionBase + i].motion;
    // The effect draws only with its own list.
    if (!PoseEffectListSet(i) || !kzPushMatrix()) return;
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYXZ(0x8000 - d->ang[1], 0, 0);
    const u8 fog = KzFogEnable; // off during the draw, then back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    if (motion)
        kzDrawMotion(motion, model, w->frame);
    else
        kzDrawObject(model);
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}

// ---- Two-player start poses ----

u8 PoseStart2PState = 0;
s16 PoseStart2PCounter = 0;
s16 PoseStart2PCountdown = 0;

namespace {
// Lirra's start-pose row. She is base character 0 (the hero type) with character id 8, and the
// rows go by base character but for her: her row is found by her character id.
constexpr s32 kLirraRow = 8;
constexpr s8 kLirraId = 8;
s32 StartPoseRowOf(const PlayerWork* pw) {
    return pw->charId == kLirraId ? kLirraRow : pw->baseChar;
}

// Start-pose rows by base character 0-10: motion entry and the voices A, B and C.
struct StartPoseRow {
    s32 motion, voiceA, voiceB, voiceC;
};
const StartPoseRow kStartPose[11] = {
    {119, 1527, 1533, 1535},
    {183, 1526, 1532, 1534},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {136, 1252, 1258, 1260},
    {179, 1253, 1259, 1261},
    {187, 1641, 1647, 1649},
    {136, 1640, 1646, 1648},
    {119, 2663, 2668, 2669},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
};
// The start-pose motion entry of character ids 0-16.
const s16 kStartPoseMotion[17] = {120, 184, 16,  16,  137, 180, 188, 137, 120,
                                  16,  16,  120, 184, 188, 188, 137, 180};

struct Start2PWork {
    u8 state;
    u8 pad;
    s16 counter;
    u32 spare[3];
};
static_assert(sizeof(Start2PWork) == 16);

s16 StartCounter(s32 player) {
    const PlayerWork* pw = Work(player);
    return pw && StartPoseRowOf(pw) == kLirraRow ? -60 : 0;
}

void Start2PPose(s32 player) {
    TaskData1* d = Data1(player);
    PlayerWork* pw = Work(player);
    if (d && pw) PoseStart2P(d, pw, 0);
}
} // namespace

void PoseStart2P(TaskData1* data1, PlayerWork* pw, s32 withoutVoice) {
    if (!data1 || !pw) return;
    const s32 base = StartPoseRowOf(pw);
    if (base < 0 || base >= 11) return;
    const StartPoseRow& row = kStartPose[base];
    // Camera distance (motion speed) by base character; 0 holds the first frame.
    static const f32 kDistance[11] = {1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f, 0.5f, 0.5f};
    PoseCameraStart(pw, data1, PoseCameraOf(base, pw->charId, true), withoutVoice ? 0.0f : kDistance[base]);
    if (withoutVoice) return;
    const s32 other = PlayerFindOther(pw->pl);
    const PlayerWork* ow = other >= 0 ? Work(other) : nullptr;
    const bool otherIsHero = ow && ow->charId == 0;
    s32 voice;
    if (RoundWinnerChar == 0xFF && ow) {
        switch (base) {
        case 0:
            voice = 1587;
            break;
        case 1:
            voice = 1461;
            break;
        case 4:
            voice = 1310;
            break;
        case 5:
            voice = 2284;
            break;
        case 6:
            voice = 2274;
            break;
        case 7:
            voice = pw->costume == 1 ? 2066 : row.voiceA;
            break;
        case kLirraRow:
            voice = otherIsHero ? 2686 : (GameRandom() & 1 ? 2685 : 2663);
            break;
        default:
            voice = row.voiceA;
            break;
        }
    } else if (RoundWinnerChar == (u8)pw->baseChar) {
        voice = base == kLirraRow && otherIsHero ? 2685 : row.voiceB;
    } else {
        voice = base == kLirraRow && ow && !otherIsHero ? 2684 : row.voiceC;
    }
    if (voice > 0) VoiceStart(2, voice);
    pw->motion.request = (s16)row.motion;
}

Task* PoseEffect2PStartManCreate() {
    if (!TwoPlayerMode || StageNumber > 60) return nullptr;
    for (s32 p = 0; p < 2; p++)
        if (!Data1(p) || !Work(p)) return nullptr;
    Task* task = TaskSpawn(TASK_WORK16, 0, PoseEffect2PStartManExec, "PoseEffect2PStartMan");
    if (!task) return nullptr;
    for (s32 p = 0; p < 2; p++) {
        TaskData1* d = Data1(p);
        PlayerWork* pw = Work(p);
        d->action = kPoseAction;
        if (p == 1) d->index = 0; // the second player's pending request is dropped
        d->timer = 0;
        d->status = 0;
        pw->motion.mode = PLMOT_SWITCH;
        pw->motion.flags = 0;
        pw->motion.request = pw->charId >= 0 && pw->charId < 17 ? kStartPoseMotion[pw->charId] : 16;
        StartPoseGet(p);
    }
    reinterpret_cast<Start2PWork*>(task->work16)->state = 255;
    PoseStart2PState = 255;
    FrozenPlayer = 1;
    SplitDrawSingle = 1;
    PoseStart2P(Data1(0), Work(0), 1);
    return task;
}

void PoseEffect2PStartManExec(Task* task) {
    if (StageLoopState != 16) return;
    Start2PWork* w = reinterpret_cast<Start2PWork*>(task->work16);
    switch (w->state) {
    case 255:
        Start2PPose(0);
        w->counter = StartCounter(0);
        PoseStart2PCountdown = (s16)(244 + (StartCounter(0) ? 60 : 0) + (StartCounter(1) ? 60 : 0));
        w->state = 0;
        break;
    case 0:
        if (++w->counter < 120) break;
        FrozenPlayer = 2;
        Start2PPose(1);
        w->counter = StartCounter(1);
        w->state = 1;
        break;
    default:
        if (++w->counter < 120) break;
        FrozenPlayer = 0;
        SplitDrawSingle = 0;
        for (s32 p = 0; p < 2; p++) {
            PlayerRequest(p, 15, 0);
            PlayerPutAtStart(p);
        }
        CameraCreate(SplitScreen ? 2 : 1);
        Retire(task);
        break;
    }
    if (PoseStart2PCountdown > 0) PoseStart2PCountdown--;
    PoseStart2PState = w->state;
    PoseStart2PCounter = w->counter;
}

// ---- Idle voice ----

namespace {
struct ClipPair {
    s32 charId, stage, first, second;
};
const ClipPair kIdleByChar[] = {{0, -1, 1468, 1462}, {4, -1, 1459, 1465}, {6, -1, 1463, 1469},
                                {2, -1, 1463, 1469}, {1, -1, 1467, 1461}, {5, -1, 1460, 1466},
                                {7, -1, 1464, 1458}, {3, -1, 1458, 1464}};
const ClipPair kIdleByStage[] = {
    {0, 13, 1810, 1811}, {0, 10, 1926, 1927}, {0, 3, 1900, 1901},  {0, 28, 1997, 1998}, {0, 22, 1750, 1751},
    {0, 30, 1906, 1908}, {0, 34, 1785, 1790}, {1, 14, 1936, 1937}, {1, 4, 1940, 1941},  {1, 6, 2041, 2042},
    {1, 40, 1898, 1899}, {4, 16, 1822, 1823}, {4, 5, 2011, 2012},  {4, 7, 1480, 1481},  {4, 25, 1843, 1844},
    {4, 32, 1981, 1982}, {4, 38, 1783, 1788}, {5, 18, 1834, 1835}, {5, 26, 1853, 1854}, {5, 8, 2037, 2038},
    {5, 44, 1967, 1968}, {5, 37, 1784, 1789}, {6, 9, 2017, 2018},  {6, 17, 1989, 1990}, {6, 23, 1931, 1932},
    {6, 24, 1892, 1893}, {6, 36, 1786, 1791}, {7, 11, 1918, 1919}, {7, 21, 2045, 2046}, {7, 27, 1951, 1952},
    {7, 12, 2065, 2066}, {7, 43, 2062, 2063}, {7, 35, 1782, 1787},
};
template <size_t N> const ClipPair* Find(const ClipPair (&table)[N], s32 charId, s32 stage) {
    for (const ClipPair& p : table)
        if (p.charId == charId && p.stage == stage) return &p;
    return nullptr;
}
} // namespace

void PlayerIdleVoice(PlayerWork* pw, s32 i) {
    if (!pw || pw->pl != 0 || TwoPlayerMode || MiniEventActive || StageNumber == 90) return;
    const f32 r = (f32)GameRandom() / 32768.0f;
    s32 clip = -1;
    if (r > 0.5f) {
        const ClipPair* p = Find(kIdleByChar, pw->charId, -1);
        if (p) clip = (i & 1) ? p->second : p->first;
    } else {
        const ClipPair* p = Find(kIdleByStage, pw->charId, StageNumber);
        if (p) clip = ((s32)(r * (f32)GameFrameCount) & 1) ? p->first : p->second;
    }
    if (clip > 0) VoiceStart(2, clip);
}

// ---- Water ----

void PlayerRippleSpawn(s32 player, const KZS_VECTOR* surface) {
    const PlayerWork* pw = Work(player);
    const TaskData1* d = Data1(player);
    if (!pw || !d || !surface || !RippleHook) return;
    if (d->pos.y + pw->phys.height < surface->y) return;
    const KZS_VECTOR& s = pw->spd;
    if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) return;
    if ((f32)GameRandom() / 32768.0f <= 0.85f) return;
    const KZS_VECTOR drift = {0.03f - 0.005f * s.y, 0.0f, 0.85f};
    RippleHook(surface, &drift, 0.1f * pw->phys.radius);
}

void PlayerSplashSpawn(const KZS_VECTOR* point, s32 player) {
    const PlayerWork* pw = Work(player);
    const TaskData1* d = Data1(player);
    if (!point || !pw || !d || !PlayerSplashHook) return;
    const KZS_VECTOR& s = pw->spd;
    const f32 speed = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (!(speed > 1.0f)) return;
    f32 size = 1.0f;
    switch (pw->baseChar) {
    case PLBASE_FOX:
        size = 0.8f;
        break;
    case PLBASE_VILLAIN:
        size = 2.0f;
        break;
    case PLBASE_FOX_WALKER:
    case PLBASE_VILLAIN_WALKER:
        size = 3.0f;
        break;
    default:
        break;
    }
    if (d->pos.y - pw->probe.floorHeight <= 8.0f) size = 0.0f; // within 8 of the ground below
    const TaskWork64* w64 = PlayerWork64Tbl[player];
    f32 half = 0.0f;
    if (w64) {
        const KZS_VECTOR& v = PlayerMove(const_cast<TaskWork64*>(w64))->velocity;
        half = 0.5f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    PlayerSplashHook(point, size, half);
    SeStartAt(28673, point, nullptr, 0, 0);
}

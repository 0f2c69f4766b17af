// The race's own hazards: the eight pits of the neutral land and the quiz of course maps 8 and 9
// (the question panel, four answer panels, eight toys carrying answers and the falling object),
// with the quiz table the creatures and the panels share.
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/move.h"
#include "src/sound.h"
#include "src/task.h"

RaceQuizTableRec RaceQuizTable;

namespace {
constexpr f32 kPitZ[8] = {-543.0f, -550.6f, -558.1f, -565.9f, -573.4f, -581.0f, -588.5f, -596.0f};
constexpr f32 kPanelZ[4] = {-152.5f, -164.0f, -175.5f, -187.0f};

f32 R() {
    return PemuRand();
}

Task* Make(TaskRoutine exec, const char* name, s32 level, const KZS_VECTOR& at) {
    Task* t = TaskSpawn(TASK_DATA1, level, exec, name);
    if (!t) return nullptr;
    t->data1->pos = at;
    return t;
}

void Sphere(Task* t, u8 tag, f32 up, f32 radius, s32 kind) {
    const ColliShape s = {tag, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0.0f, up, 0.0f}, radius, 0.0f, 0.0f,
                          0, {0, 0, 0}};
    ColliAttach(t, &s, 1, kind);
}

// A board or sign with its texture id set for the draw (every texture chunk of its root model).
void TexturedDraw(KZS_OBJECT* o, s32 texture, const KZS_VECTOR& at, s32 yaw) {
    if (!o) return;
    ChunkModelTexSet(kzNodeChunkModel(o, "race pits"), texture, nullptr);
    RaceArchiveObjectDraw(o, 3, at, yaw, 1.0f, 0);
}

// A pit draws the cover of its number while it is shut, in the shade flags for that draw.
void PitDisplay(Task* task) {
    static DataExportCache covers[8], tex;
    static const char* const kCovers[8] = {"object_race_pit_cover0", "object_race_pit_cover1", "object_race_pit_cover2",
                                           "object_race_pit_cover3", "object_race_pit_cover4", "object_race_pit_cover5",
                                           "object_race_pit_cover6", "object_race_pit_cover7"};
    TaskData1* d = task->data1;
    if (!d || d->action >= 2) return;
    const s32 n = d->byte3 & 7;
    // The cover draws only with the race's list, made current here.
    const bool listed = DataTextureListSetOnce(&tex, "texlist_al_stg_race_tex", "race pit");
    KZS_OBJECT* cover = RaceModel(&covers[n], kCovers[n], "race pit");
    if (!cover || !listed) return;
    RaceObjectDraw(cover, nullptr, d->pos, d->ang[1], 1.0f, 0x2400);
}

// The question boards blink: drawn in the first 30 frames of every 60.
void QuestionDisplay(Task* task) {
    static DataExportCache boards[2];
    TaskData1* d = task->data1;
    if (!d || (static_cast<u16>(d->timer) % 60) >= 30) return;
    TexturedDraw(RaceModel(&boards[0], "object_race_quiz_board0", "race quiz"), static_cast<s32>(d->scale.x),
                 d->pos, d->ang[1]);
    TexturedDraw(RaceModel(&boards[1], "object_race_quiz_board1", "race quiz"), static_cast<s32>(d->scale.y),
                 d->pos, d->ang[1]);
}

// An answer panel's sign: judging in stage 2, the verdict blinking in stage 3.
void PanelDisplay(Task* task) {
    static DataExportCache signs[4];
    static const char* const kSigns[4] = {"object_race_quiz_sign0", "object_race_quiz_sign1", "object_race_quiz_sign2",
                                          "object_race_quiz_sign3"};
    TaskData1* d = task->data1;
    if (!d || d->action < 2) return;
    if (d->action == 3 && (static_cast<u16>(d->timer) % 60) >= 30) return;
    const s32 p = d->byte3 & 3;
    TexturedDraw(RaceModel(&signs[p], kSigns[p], "race quiz"), static_cast<s32>(d->scale.x), d->pos,
                 d->ang[1]);
}

// A toy: the model and texture list of its answer, raised 1.3; answer 0's toy at scale 1.8.
void ToyDisplay(Task* task) {
    static DataExportCache models[4], lists[4];
    static const char* const kModels[4] = {"object_race_kari_toy0", "object_race_kari_toy1", "object_race_kari_toy2",
                                           "object_race_kari_toy3"};
    static const char* const kLists[4] = {"texlist_race_kari_toy0", "texlist_race_kari_toy1",
                                          "texlist_race_kari_toy2", "texlist_race_kari_toy3"};
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 a = d->byte3 & 3;
    KZS_OBJECT* model = RaceModel(&models[a], kModels[a], "race toy");
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&lists[a], kLists[a], "race toy"));
    if (!model || !list) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 1.3f, d->pos.z};
    RaceObjectDraw(model, list, at, d->ang[1], a == 0 ? 1.8f : 1.0f, 0);
}

// The falling object: the race robot's model in the creature body textures at scale 1.2 (the
// list made current here; not drawn without it).
void FallDisplay(Task* task) {
    static DataExportCache robot;
    TaskData1* d = task->data1;
    KZS_OBJECT* model = RaceModel(&robot, "object_race_vqk_original_original", "falling object");
    if (d && model && AlTexListSet("AL_BODY")) RaceObjectDraw(model, nullptr, d->pos, d->ang[1], 1.2f, 0);
}

// ---- Pits: action the stage (0 shut, 1 shut for good, 2 open), byte3 the pit number ----
void PitIdle(Task*) {}

void PitExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->action == 0) {
        ColliHitCursorReset();
        if (ColliHit* h = ColliHitByTag(task, 129)) {
            Task* c = h->other;
            if (c && c->exec == RaceCreatureExec && R() < 0.75f) {
                PemuWork* w = PemuWorkOf(c);
                w->flags = (w->flags & ~0x40u) | 0x80u;
                PemuBehaviorSet(c, RaceFall, 180);
                PemuBehaviorAppend(c, RaceRun);
                d->action = 2;
            } else {
                d->action = 1;
            }
            d->index = 0;
        }
    }
    ColliEnlist(task);
}

// ---- Question panel: action the stage, timer the frames since creation, scale.x and scale.y the
// two boards' texture ids ----
void QuestionExec(Task* task) {
    TaskData1* d = task->data1;
    d->timer++;
    if (d->action == 0) {
        d->scale.x = d->scale.y = 0.0f;
        d->action = 1;
    } else if (d->action == 1 && d->timer > 300) {
        d->scale.x = d->scale.y = static_cast<f32>(3 + RaceQuizAnswer);
        d->action = 2;
    }
}

// ---- Answer panels: action the stage, byte3 the panel, timer the counter, scale.x the sign's
// texture id ----
void PanelJudge(Task* task) {
    TaskData1* d = task->data1;
    const s32 p = d->byte3;
    Task* active = RaceQuizTable.active[p];
    ALW_Entry* toy = active ? ALW_GetPartner(active) : nullptr;
    if (toy && toy->task && toy->task->data1) {
        if (toy->task->data1->byte3 == RaceQuizAnswer) {
            d->scale.x = 1.0f;
            AlFieldCreate(200, &d->pos, 3.0f, 10);
            if (!GardenAreaChanging()) SeStart(3, nullptr, 0, 0);
        } else {
            const KZS_VECTOR above = {d->pos.x, d->pos.y + 30.0f, d->pos.z};
            FallObjectCreate(&above);
            d->scale.x = 2.0f;
            if (!GardenAreaChanging()) SeStart(4, nullptr, 0, 0);
        }
    }
    d->action = 3;
}

void PanelDelivered(TaskData1* d) {
    RaceQuizTable.delivered[d->byte3] = 0;
    d->scale.x = 0.0f;
    d->timer = 0;
    d->action = 2;
}

void PanelExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 p = d->byte3;
    switch (d->action) {
    case 0:
        if (++d->timer > 1800) {
            d->timer = 0;
            d->action = 1;
        }
        return; // outside the collision list
    case 1:
        if (RaceQuizTable.delivered[p]) PanelDelivered(d);
        break;
    case 2:
        if (++d->timer > 60) PanelJudge(task);
        break;
    default:
        if (RaceQuizTable.delivered[p]) {
            PanelDelivered(d);
            break;
        }
        if (++d->timer == 150) {
            RaceQuizTable.active[p] = RaceQuizTable.waiting[p];
            RaceQuizTable.waiting[p] = nullptr;
        }
        if (d->timer > 300) {
            d->timer = 0;
            d->action = 1;
        }
        break;
    }
    ColliEnlist(task);
}

// ---- Toys: action the stage, byte3 the answer, index the toy's number, timer the frames ----
s32 ToyAnswer() {
    if (R() < 0.6f) return RaceQuizAnswer;
    return (RaceQuizAnswer + 1 + static_cast<s32>(R() * 2.999f)) % 4;
}

KZS_VECTOR ToyPoint(s32 n) {
    return {n < 4 ? 318.0f : 338.0f, 70.05f, kPanelZ[n & 3]};
}

void ToyExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->action != 3) {
        s32 frames = d->timer;
        RaceItemStep(task, &frames, 1);
        d->timer = static_cast<s16>(frames);
        ColliEnlist(task);
        return;
    }
    ALW_Entry* e = ALW_EntryOf(task);
    if (e) e->command = 0;
    // Held while its holder's link to it stands (the held point itself is renewed by the holder).
    if (e && e->partner && e->partner->partner == e) {
        AlHeldFollow(task);
    } else {
        const s32 n = d->index;
        TaskRetire(task);
        RaceKariToyRespawn(n);
    }
}

void ToyFree(Task* task) {
    ALW_Remove(task);
    for (Task*& t : RaceQuizTable.toys)
        if (t == task) t = nullptr;
    RaceTargetForget(task);
}

// ---- Falling object: action the stage, timer the frames ----
void FallExec(Task* task) {
    TaskData1* d = task->data1;
    MoveWork* m = MoveWorkOf(task);
    if (d->action == 0) {
        ColliHitCursorReset();
        if (ColliHitByTag(task, 129)) {
            if (m && m->velocity.y < 0.0f) {
                m->velocity.y *= -0.6f;
                const s32 a = static_cast<s32>(R() * 65536.0f);
                m->velocity.x = kzSin(a) * 0.5f;
                m->velocity.z = kzCos(a) * 0.5f;
            }
            d->action = 1;
        }
    } else if (++d->timer > 61) {
        TaskRetire(task);
        return;
    }
    MoveWorkApply(task);
    if (m && !(m->flags & MOVE_RESTING)) MoveWorkLandStep(task);
    ColliEnlist(task);
}
} // namespace

void RacePitsCreate() {
    std::memset(RaceLaneTaken, 0, sizeof RaceLaneTaken);
    RaceLaneCount = 0;
    for (s32 i = 0; i < 8; i++) {
        Task* t = Make(PitIdle, "ALO_RacePitfallExecutor", 2, {-48.0f, -40.0f, kPitZ[i]});
        if (!t) continue;
        t->data1->byte3 = static_cast<u8>(i);
        t->disp = PitDisplay;
        if (RaceCourseMap == 8 || RaceCourseMap == 9) {
            Sphere(t, 0, 2.0f, 3.0f, 5);
            t->exec = PitExec;
        }
    }
}

void RaceQuizCreate() {
    if (Task* q = Make(QuestionExec, "ALO_RaceKarimonoQuestionPanelExecutor", 2, {278.0f, 30.05f, -170.0f}))
        q->disp = QuestionDisplay;
    RaceQuizTable = {};
    for (s32 p = 0; p < 4; p++) {
        Task* t = Make(PanelExec, "ALO_RaceKarimonoAnswerPanelExecutor", 2, {278.0f, 30.05f, kPanelZ[p]});
        if (!t) continue;
        t->data1->byte3 = static_cast<u8>(p);
        t->disp = PanelDisplay;
        Sphere(t, 198, 3.0f, 5.0f, 5);
    }
    RaceQuizAnswer = static_cast<s32>(R() * 3.9999f);
    for (s32 n = 0; n < 8; n++)
        RaceKariToyRespawn(n);
}

Task* RaceKariToyCreate(s32 number, const KZS_VECTOR* at, s32 yaw, const KZS_VECTOR* velocity) {
    Task* t = Make(ToyExec, "ALO_RaceKariToy", 4, at ? *at : KZS_VECTOR{0.0f, 0.0f, 0.0f});
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->ang[1] = yaw;
    d->index = static_cast<u8>(number);
    d->byte3 = static_cast<u8>(ToyAnswer());
    Sphere(t, 0, 1.2f, 2.0f, 5);
    t->disp = ToyDisplay;
    t->dest = ToyFree;
    RaceItemMoveSet(t, velocity);
    ALW_Register(ALW_CAT_TOY, t, 0, nullptr);
    AlItemHoldSet(t, 1.1f, 1.0f);
    return t;
}

void RaceKariToyRespawn(s32 number) {
    if (number < 0 || number >= 8) return;
    const KZS_VECTOR at = ToyPoint(number);
    const s32 yaw = static_cast<s32>(R() * 360.0f * 182.04445f);
    RaceQuizTable.toys[number] = RaceKariToyCreate(number, &at, yaw, nullptr);
}

Task* FallObjectCreate(const KZS_VECTOR* at) {
    Task* t = Make(FallExec, "FallObjectExecutor", 4, at ? *at : KZS_VECTOR{0.0f, 0.0f, 0.0f});
    if (!t) return nullptr;
    t->data1->ang[1] = static_cast<s32>(R() * 360.0f * 182.04445f);
    Sphere(t, 195, 0.0f, 5.0f, 4);
    t->disp = FallDisplay;
    if (MoveWork* m = MoveWorkCreate(t)) {
        m->gravity = -0.05f;
        m->probeHeight = 3.0f;
        m->groundBounce = 0.0f;
        m->groundFriction = 0.7f;
    }
    return t;
}

s32 RaceAnswerSlotTake(Task* creature) {
    if (!creature || !creature->data1) return 0;
    RaceCreatureWork* r = RaceCreatureWorkOf(creature);
    auto take = [creature, r](s32 p) {
        r->answerSlot = p;
        if (MoveWork* m = MoveWorkOf(creature)) m->goal = {278.0f, 30.05f, kPanelZ[p]};
    };
    for (s32 p = 0; p < 4; p++)
        if (!RaceQuizTable.active[p]) {
            RaceQuizTable.active[p] = creature;
            take(p);
            return 1;
        }
    for (s32 p = 0; p < 4; p++)
        if (!RaceQuizTable.waiting[p]) {
            RaceQuizTable.waiting[p] = creature;
            take(p);
            return 0;
        }
    //! No free entry: the answer slot says none, and the creature leaves the quiz and runs on.
    r->answerSlot = -1;
    return 0;
}

void RaceAnswerSlotLeave(Task* creature) {
    if (!creature) return;
    for (s32 p = 0; p < 4; p++) {
        if (RaceQuizTable.waiting[p] == creature) RaceQuizTable.waiting[p] = nullptr;
        if (RaceQuizTable.active[p] == creature) {
            RaceQuizTable.active[p] = RaceQuizTable.waiting[p];
            RaceQuizTable.waiting[p] = nullptr;
        }
    }
    if (creature->data1) RaceCreatureWorkOf(creature)->answerSlot = -1;
}

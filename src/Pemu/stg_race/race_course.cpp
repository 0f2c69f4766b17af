// The race course: its path from the data module, its SET files and object list, the field cube,
// decorations, the surprise box, the fruit trees and their fruit, the log, and the interaction
// fields the course and the creatures make.
#include "src/Pemu/stg_race/race_course.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "engine/resource_file.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg17_mission/mission_helpers.h"

s32 RaceQuizAnswer;

namespace {
constexpr const char* kStems[RACE_MAPS] = {"BegSwm", "BegFly", "BegRun", "BegPow", "JwlSwm",
                                           "JwlFly", "JwlRun", "JwlPow", "JwlIL",  "JwlLng"};
constexpr s32 kPathCounts[RACE_MAPS] = {31, 17, 24, 5, 31, 44, 73, 36, 63, 83};
constexpr const char* kLandSets[3] = {"PemuSetRaceLandNeut.bin", "PemuSetRaceLandHero.bin",
                                      "PemuSetRaceLandDark.bin"};

PemuStripCourse g_course;

f32 R() {
    return PemuRand();
}

bool Quiet() {
    return GardenArea != GardenAreaRequested;
}

} // namespace

const char* RaceMapStem(s32 map) {
    return kStems[map >= 0 && map < RACE_MAPS ? map : 0];
}

s32 RaceMapPathCount(s32 map) {
    return kPathCounts[map >= 0 && map < RACE_MAPS ? map : 0];
}

s32 RaceCoursePathLoad(s32 map) {
    PemuStripCourseCurrent = nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "RacePath%s", RaceMapStem(map));
    const auto* path = static_cast<const RaceCoursePath*>(GetDataExport(name));
    if (!path) {
        GameLogWarn("race: no course path \"%s\"; the creatures run without it\n", name);
        return 0;
    }
    s32 count = path->count;
    if (count < 2 || !path->left || !path->right) {
        GameLogWarn("race: course path \"%s\" has %d points; the creatures run without it\n", name, count);
        return 0;
    }
    if (count > RaceMapPathCount(map)) {
        GameLogWarn("race: course path \"%s\" has %d points, %d used\n", name, count, RaceMapPathCount(map));
        count = RaceMapPathCount(map);
    }
    g_course.left = static_cast<const PemuStripPoint*>(path->left);
    g_course.right = static_cast<const PemuStripPoint*>(path->right);
    g_course.lastSegment = count - 2;
    PemuStripCourseCurrent = &g_course;
    return 1;
}

void RaceCoursePathRelease() {
    if (PemuStripCourseCurrent == &g_course) PemuStripCourseCurrent = nullptr;
}

void* RaceSetLoad(s32 map, s32 land) {
    char course[48];
    std::snprintf(course, sizeof course, "PemuSetRace%s.bin", RaceMapStem(map));
    const char* landSet = kLandSets[land >= 0 && land < 3 ? land : 0];
    s32 size = 0;
    if (ResourceFileSizeGet(course, &size) != 0 || ResourceFileSizeGet(landSet, &size) != 0) {
        GameLogWarn("race: SET files \"%s\" and \"%s\" are not both there; the course has no objects\n", course,
                    landSet);
        return nullptr;
    }
    void* block = SetFileLoadPair(RACE_SET_MAX, course, landSet);
    if (!block) return nullptr;
    auto* header = static_cast<SetFileHeader*>(block);
    if (header->count > static_cast<u32>(RACE_SET_MAX)) {
        GameLogWarn("race: %u SET records, the first %d placed\n", header->count, RACE_SET_MAX);
        header->count = RACE_SET_MAX;
    }
    return block;
}

// ---- Course objects ----
namespace {
bool Culled(Task* task) {
    return SetObjectCullFarSet(task) != 0;
}

void FieldCubeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    if (d->action == 0) {
        const s32 param = static_cast<s32>(d->scale.x);
        const ColliShape shape = {static_cast<u8>(178 + (param & 15)), COLLI_FORM_BOX, 0, 0, 0, {0.0f, 0.0f, 0.0f},
                                  40.0f, 30.0f, 20.0f, 0, {0, d->ang[1], 0}};
        if (!ColliAttach(task, &shape, 1, 4)) return;
        ColliCalcRadius(task);
        d->action = 1;
        return;
    }
    ColliEnlist(task);
}

void DecorationExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    d->ang[1] += 0x2000;
}

void NoDisplay(Task*) {
    // The course's models are data of the program that this build does not hold: nothing drawn.
}

// ---- Surprise box ----
struct BoxWork {
    f32 lid;
    f32 spring, springVel;
    s32 wobbleA, wobbleB;
    s32 sprang;
    s32 passed;
    s32 frames;
};
static_assert(sizeof(BoxWork) <= 56);

BoxWork* Box(Task* task) {
    return reinterpret_cast<BoxWork*>(task->work56);
}

constexpr f32 kLidEnd = 10.0f;

void BoxExec(Task* task) {
    TaskData1* d = task->data1;
    BoxWork* b = Box(task);
    if (!d || !b || Culled(task)) return;
    ColliInfo* c = d->colli;
    switch (d->action) {
    case 0:
        ColliHitCursorReset();
        if (ColliHitByTag(task, 175)) {
            *b = {};
            if (R() < 0.35f) b->sprang = 1;
            if (c && c->shapes && c->shapeCount > 1) c->shapes[1].attr |= COLLI_ATTR_DISABLED;
            d->action = 2;
        }
        break;
    case 2:
        b->lid += 0.3f;
        if (b->lid > 1.0f && !b->passed) {
            b->passed = 1;
            if (b->sprang) {
                const KZS_VECTOR at = {d->pos.x + kzSin(d->ang[1]) * 2.0f, d->pos.y + 1.0f,
                                       d->pos.z + kzCos(d->ang[1]) * 2.0f};
                AlFieldCreate(162, &at, 3.0f, 2);
            }
        }
        if (b->lid >= kLidEnd) {
            b->lid = kLidEnd;
            b->frames = 0;
            d->action = 3;
        }
        break;
    case 3:
        if (++b->frames >= 61) d->action = 4;
        break;
    case 4:
        b->lid -= 0.1f;
        if (b->lid <= 0.0f) {
            *b = {};
            if (c && c->shapes && c->shapeCount > 1) c->shapes[1].attr &= ~COLLI_ATTR_DISABLED;
            d->action = 0;
        }
        break;
    default: break;
    }
    if (b->sprang && (d->action == 2 || d->action == 3)) {
        b->wobbleA += 0x1000;
        b->wobbleB += 0x1300;
        b->springVel = ((5.0f - b->spring) * 0.15f + b->springVel) * 0.96f;
        b->spring += b->springVel;
    }
    ColliEnlist(task);
}

// ---- Fruit tree ----
struct TreeWork {
    s32 record; // its fetch record, -1 none
    s32 shakeTime;
    s32 sway;
    s32 leafA, leafB;
    f32 leafValueA, leafValueB;
    s32 leafT;
};
static_assert(sizeof(TreeWork) <= 56);

TreeWork* Tree(Task* task) {
    return reinterpret_cast<TreeWork*>(task->work56);
}

void TreeLeaves(Task* task, TreeWork* t) {
    t->leafT += 0x400;
    const f32 s = 0.5f + 0.5f * kzSin(t->leafT);
    t->leafA += 0x720;
    t->leafB += 0x600;
    t->leafValueA = t->leafValueA * 0.98f + s;
    t->leafValueB = t->leafValueB * 0.986f + s;
    if (t->leafValueA > 14.0f) t->leafValueA = 14.0f;
    if (t->leafValueB > 6.0f) t->leafValueB = 6.0f;
    if (s < 0.1f && !Quiet()) SeKeepOwned(4104, task, &task->data1->pos, 1, -15, 60);
}

void TreeExec(Task* task) {
    TaskData1* d = task->data1;
    TreeWork* t = Tree(task);
    if (!d || !t || Culled(task)) return;
    ColliInfo* c = d->colli;
    switch (d->action) {
    case 0: {
        ColliHitCursorReset();
        ColliHit* h = ColliHitByTag(task, 175);
        if (!h) break;
        s32 power = 0;
        if (h->other && h->other->data1 && ALW_EntryOf(h->other) && ALW_EntryOf(h->other)->category == ALW_CAT_PEMU &&
            h->other->exec == RaceCreatureExec)
            power = PemuStatEffective(h->other, 3);
        t->shakeTime = (13000 - power) / 18;
        if (c && c->shapes && c->shapeCount > 1) c->shapes[1].attr |= COLLI_ATTR_DISABLED;
        d->action = 1;
        break;
    }
    case 1:
        t->sway += 0xA00;
        if (--t->shakeTime <= 0) {
            AlFieldCreate(170, &d->pos, 4.5f, 10);
            const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f, d->pos.z};
            const KZS_VECTOR v = {kzSin(d->ang[1]) * 0.2f, 0.0f, kzCos(d->ang[1]) * 0.2f};
            Task* fruit = RaceFruitCreate(&at, &v);
            if (t->record >= 0 && t->record < RACE_FETCH_MAX) RaceFetchTable[t->record].fruit = fruit;
            d->action = 2;
        }
        break;
    default: {
        s32 a = static_cast<s16>(t->sway);
        if (a > 512) a -= 512;
        else if (a < -512) a += 512;
        else a = 0;
        t->sway = a;
        break;
    }
    }
    TreeLeaves(task, t);
    ColliEnlist(task);
}

void TreeFree(Task* task) {
    for (RaceFetchRecord& f : RaceFetchTable)
        if (f.tree == task) f.tree = nullptr;
}

// ---- Race fruit ----
struct FruitWork {
    s32 bites;
    s32 eatFrames;
    s32 frames;
};
static_assert(sizeof(FruitWork) <= 16);

// In the 16-byte record: the 56-byte slot holds the fruit's registry entry.
FruitWork* Fruit(Task* task) {
    return reinterpret_cast<FruitWork*>(task->work16);
}

void FruitBiteSize(Task* task, FruitWork* f) {
    TaskData1* d = task->data1;
    if (d->colli && d->colli->shapes && d->colli->shapeCount > 1) d->colli->shapes[1].a = f->bites * 0.5f;
    if (ALW_Entry* e = ALW_EntryOf(task)) e->holdSize = f->bites * 0.5f;
}

} // namespace

void RaceItemStep(Task* task, s32* settleFrames, s32 heldWhileSettling) {
    TaskData1* d = task->data1;
    const bool held = ALW_HeldPosValid(task) != 0;
    switch (d->action) {
    case 0:
        MoveWorkApply(task);
        MoveWorkLandStep(task);
        if (++*settleFrames >= 11) d->action = 2;
        if (held && heldWhileSettling) d->action = 3;
        break;
    case 1:
        if (held) d->action = 3;
        else if (d->colli && (d->colli->flags & COLLI_PUSHED)) d->action = 2;
        break;
    case 2:
        if (held) {
            d->action = 3;
            break;
        }
        MoveWorkApply(task);
        MoveWorkLandStep(task);
        if (d->status & 1) d->action = 1;
        break;
    default: break;
    }
}

namespace {
void FruitExec(Task* task) {
    TaskData1* d = task->data1;
    FruitWork* f = Fruit(task);
    if (!d || !f) return;
    if (d->action != 3) {
        RaceItemStep(task, &f->frames, false);
        ColliEnlist(task);
        return;
    }
    {
        const s32 cmd = ALW_TakeCommand(task);
        if (cmd == 2 && ++f->eatFrames % 62 == 0) {
            f->bites--;
            FruitBiteSize(task, f);
            if (f->bites <= 0) {
                ALW_Entry* me = ALW_EntryOf(task);
                if (me && me->partner && me->partner->partner == me) me->partner->command = 4;
                TaskRetire(task);
                return;
            }
        }
        AlHeldFollow(task);
    }
    ColliEnlist(task);
}

void FruitFree(Task* task) {
    ALW_Remove(task);
    for (RaceFetchRecord& r : RaceFetchTable)
        if (r.fruit == task) r.fruit = nullptr;
}

SetObjListEntry kRaceEntries[12] = {
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, RaceDecoration, "OBJ ETC"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, RaceFieldCube, "K_CUBE"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, RaceDecoration, "BLINKET"},
    {TASK_DATA1 | TASK_WORK56, 2, SET_CLIP_ALWAYS, 0.0f, RaceSurpriseBox, "OBJ BOX"},
    {TASK_DATA1 | TASK_WORK56, 2, SET_CLIP_ALWAYS, 0.0f, RaceTree, "OBJ TREE"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, RaceLog, "OBJ LOG"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, RaceCrab, "OBJ KANI"},
    {TASK_DATA1 | TASK_WORK56, 2, SET_CLIP_ALWAYS, 0.0f, RaceRobot, "OBJ VQK"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, ColliSphereExec, "C_SPHERE"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, ColliCylinderExec, "C_CYL"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, ColliCubeExec, "C_CUBE"},
    {TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, ColliWallExec, "WALL_PLANE"},
};
} // namespace

SetObjList RaceObjects = {12, kRaceEntries};
Task* RaceStarterRobot;

namespace {
// ---- Crab: action the stage (0 resting, 1 right, 2 left, 3 waiting for its motion), timer the
// frames; it walks along its own x axis up to its first SET parameter (10 when none) either way.
// Every change of stage restarts the stage's motion (the motions themselves belong to the crab's
// model, which this build does not hold: the controller runs their frame ranges without a pose) ----
MotionEntry g_crabMotions[4] = {
    {nullptr, MOTION_PLAY_LOOP, 0, -1, 8, 0.0f, 60.0f, 1.0f}, // resting
    {nullptr, MOTION_PLAY_LOOP, 1, -1, 8, 0.0f, 20.0f, 1.0f}, // walking right
    {nullptr, MOTION_PLAY_LOOP, 2, -1, 8, 0.0f, 20.0f, 1.0f}, // walking left
    {nullptr, MOTION_PLAY_STOP, 3, -1, 8, 0.0f, 30.0f, 1.0f}, // once, then back to resting
};

void CrabStage(Task* task, RaceCrabWork* w, u8 stage) {
    if (task->data1->action == stage) return;
    task->data1->action = stage;
    MotionCtrlSet(&w->motion, stage);
}

void CrabExec(Task* task) {
    TaskData1* d = task->data1;
    RaceCrabWork* w = RaceCrabWorkOf(task);
    if (!d || !w || Culled(task)) return;
    const f32 limit = d->scale.x > 0.0f ? d->scale.x : 10.0f;
    d->timer++;
    switch (d->action) {
    case 0:
        if (d->timer % 60 == 0 && R() < 0.3f) CrabStage(task, w, R() < 0.5f ? 2 : 1);
        break;
    case 1:
    case 2: {
        const f32 step = d->action == 1 ? 0.25f : -0.25f;
        w->offset += step;
        if (w->offset > limit || w->offset < -limit) {
            w->offset = w->offset > 0.0f ? limit : -limit;
            CrabStage(task, w, 0);
        } else if (d->timer % 45 == 0 && R() < 0.3f) {
            CrabStage(task, w, 0);
        }
        d->pos.x = w->origin.x + kzCos(d->ang[1]) * w->offset;
        d->pos.z = w->origin.z - kzSin(d->ang[1]) * w->offset;
        break;
    }
    case 3:
        if (MotionCtrlEndReached(&w->motion)) CrabStage(task, w, 0);
        break;
    default: CrabStage(task, w, 0); break;
    }
    MotionCtrlStep(&w->motion);
}

void CrabFree(Task* task) {
    if (RaceCrabWork* w = RaceCrabWorkOf(task)) MEM_FREE(w);
    task->work56 = nullptr;
}

// ---- Robot: action the state, timer the frames; its kind is its SET parameter mod 6 ----
void RobotExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    d->timer++;
    switch (d->action) {
    case 0:
        if (d->timer % 60 != 0 && R() < 0.3f) d->action = 8;
        break;
    case 5:
        if (RaceMasterState() == 2) d->action = 6;
        break;
    case 6:
        if (RaceMasterState() != 2) {
            d->action = 7; // the shot
            d->index = 0;
            d->timer = 0;
        }
        break;
    case 7:
        if (d->timer >= 121) d->action = 5;
        break;
    case 8:
        if (d->timer % 60 == 0 && R() < 0.3f) d->action = 0;
        break;
    default: break;
    }
}

void RobotFree(Task* task) {
    if (task == RaceStarterRobot) RaceStarterRobot = nullptr;
}
} // namespace

RaceCrabWork* RaceCrabWorkOf(const Task* task) {
    return task ? SlotAs<RaceCrabWork*>(task->work56) : nullptr;
}

void RaceCrab(Task* task) {
    task->exec = CrabExec;
    task->disp = NoDisplay;
    task->dest = CrabFree;
    if (!task->data1) return;
    auto* w = static_cast<RaceCrabWork*>(MEM_ALLOC(sizeof(RaceCrabWork)));
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    w->origin = task->data1->pos;
    MotionCtrlInit(&w->motion, g_crabMotions);
    SlotSet(task->work56, w);
}

void RaceRobot(Task* task) {
    task->exec = RobotExec;
    task->disp = NoDisplay;
    task->dest = RobotFree;
    if (!task->data1) return;
    s32 kind = static_cast<s32>(task->data1->scale.x) % 6;
    if (kind < 0) kind += 6;
    task->data1->action = static_cast<u8>(kind);
    task->data1->byte3 = static_cast<u8>(kind);
    if (kind == 5) RaceStarterRobot = task;
}

void RaceFieldCube(Task* task) {
    task->exec = FieldCubeExec;
    task->disp = NoDisplay;
}

void RaceDecoration(Task* task) {
    task->exec = DecorationExec;
    task->disp = NoDisplay;
}

void RaceLog(Task* task) {
    task->exec = ObjectDeleteOutOfRange;
    task->disp = NoDisplay;
}

void RaceSurpriseBox(Task* task) {
    TaskData1* d = task->data1;
    task->exec = BoxExec;
    task->disp = NoDisplay;
    if (!d || !task->work56) return;
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 1.5f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
        {163, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 1.5f, 1.0f}, 1.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(task, shapes, 2, 4);
}

void RaceTree(Task* task) {
    TaskData1* d = task->data1;
    task->exec = TreeExec;
    task->disp = NoDisplay;
    task->dest = TreeFree;
    if (!d || !task->work56) return;
    TreeWork* t = Tree(task);
    t->record = -1;
    if (RaceFetchCount < RACE_FETCH_MAX) {
        t->record = RaceFetchCount;
        RaceFetchTable[RaceFetchCount].tree = task;
        RaceFetchCount++;
    }
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 1.5f, 10.0f, 0.0f, 0, {0, 0, 0}},
        {137, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 1.0f, 0.0f}, 2.3f, 0.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(task, shapes, 2, 4);
}

Task* RaceFruitCreate(const KZS_VECTOR* at, const KZS_VECTOR* velocity) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 4, FruitExec, "ALO_RaceFruit");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    FruitWork* f = Fruit(t);
    if (!d || !f) {
        TaskRelease(t);
        return nullptr;
    }
    t->dest = FruitFree;
    t->disp = NoDisplay;
    if (at) d->pos = *at;
    f->bites = 4;
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 1.2f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
        {131, COLLI_FORM_CYLINDER, 0, 0, 0, {0.0f, -2.0f, 0.0f}, 4.2f, 5.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(t, shapes, 2, 5);
    if (MoveWork* m = MoveWorkCreate(t)) {
        m->gravity = -0.05f;
        m->probeHeight = 3.0f;
        m->groundBounce = 0.8f;
        m->groundFriction = 0.7f;
        if (velocity) m->velocity = *velocity;
        ColliSetAttrKind(d, 10);
    }
    ALW_Register(3, t, 0, nullptr);
    AlItemHoldSet(t, 2.0f, 1.0f);
    return t;
}

// The race course: its path from the data module, its SET files and object list, the field cube,
// decorations, the surprise box, the fruit trees and their fruit, the log, and the interaction
// fields the course and the creatures make.
#include "src/Pemu/stg_race/race_course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/Pemu/al_look.h"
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
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/utility.h"
#include "src/texture.h"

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
        GameLogWarn("race: no course path \"%s\"; the creatures run without it", name);
        return 0;
    }
    if (!DataRecordWithin(path, sizeof *path, "race course path")) return 0;
    s32 count = path->count;
    if (count < 2 || !path->left || !path->right) {
        GameLogWarn("race: course path \"%s\" has %d points; the creatures run without it", name, count);
        return 0;
    }
    if (count > RaceMapPathCount(map)) {
        GameLogWarn("race: course path \"%s\" has %d points, %d used", name, count, RaceMapPathCount(map));
        count = RaceMapPathCount(map);
    }
    // Only the points both sides hold within the data module's data.
    const s32 held =
        (s32)std::min(DataTableRows(path->left, &count, sizeof(PemuStripPoint), "race course path"),
                      DataTableRows(path->right, &count, sizeof(PemuStripPoint), "race course path"));
    count = held;
    // A point that is not a number on either rail ends the course before it: the strip step's
    // sides and fractions would come out as no number there and carry the creature's progress
    // and goal with them.
    const auto* left = static_cast<const PemuStripPoint*>(path->left);
    const auto* right = static_cast<const PemuStripPoint*>(path->right);
    for (s32 i = 0; i < count; ++i) {
        const PemuStripPoint& l = left[i];
        const PemuStripPoint& r = right[i];
        if (std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z) && std::isfinite(r.x) &&
            std::isfinite(r.y) && std::isfinite(r.z))
            continue;
        GameLogWarn("race: course path \"%s\" point %d is not a number; the course ends before it", name, i);
        count = i;
        break;
    }
    if (count < 2) return 0;
    g_course.left = left;
    g_course.right = right;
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
        GameLogWarn("race: SET files \"%s\" and \"%s\" are not both there; the course has no objects", course,
                    landSet);
        return nullptr;
    }
    void* block = SetFileLoadPair(RACE_SET_MAX, course, landSet);
    if (!block) return nullptr;
    auto* header = static_cast<SetFileHeader*>(block);
    if (header->count > static_cast<u32>(RACE_SET_MAX)) {
        GameLogWarn("race: %u SET records, the first %d placed", header->count, RACE_SET_MAX);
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
        // The trigger number is the first SET parameter; the box takes the SET record's scale.
        const s32 param = SetParamInt(d->scale.x);
        const ColliShape shape = {static_cast<u8>(178 + (param & 15)), COLLI_FORM_BOX, 0, 0, 0, {0.0f, 0.0f, 0.0f},
                                  40.0f, 30.0f, 20.0f, 0, {0, d->ang[1], 0}};
        if (!ColliAttach(task, &shape, 1, 4) || !d->colli || !d->colli->shapes) return;
        ColliPrimSizeSet(task, &d->colli->shapes[0]);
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

// The land of the race being run: 0 neutral, 1 hero, 2 dark.
s32 Land() {
    const s32 land = RaceCourseGet()->land;
    return land >= 0 && land < 3 ? land : 0;
}


// ---- Decorations: a model of the land's decoration table by the SET parameter ----
const char* const kDecoNeutral[14] = {
    "object_race_deco_neut00", "object_race_deco_neut01", "object_race_deco_neut02", "object_race_deco_neut03",
    "object_race_deco_neut04", "object_race_deco_neut05", "object_race_deco_neut06", "object_race_deco_neut07",
    "object_race_deco_neut08", "object_race_deco_neut09", "object_race_deco_neut10", "object_race_deco_neut11",
    "object_race_deco_neut12", "object_race_deco_neut13"};
const char* const kDecoHero[11] = {"object_race_deco_hero00", "object_race_deco_hero01", "object_race_deco_hero02",
                                   "object_race_deco_hero03", "object_race_deco_hero04", "object_race_deco_hero05",
                                   "object_race_deco_hero06", "object_race_deco_hero07", "object_race_deco_hero08",
                                   "object_race_deco_hero09", "object_race_deco_hero10"};
const char* const kDecoDark[7] = {"object_race_deco_dark00", "object_race_deco_dark01", "object_race_deco_dark02",
                                  "object_race_deco_dark03", "object_race_deco_dark04", "object_race_deco_dark05",
                                  "object_race_deco_dark06"};
const char* const* const kDecoTables[3] = {kDecoNeutral, kDecoHero, kDecoDark};
constexpr s32 kDecoCounts[3] = {14, 11, 7};
DataExportCache g_deco[3][14];
DataExportCache g_glintTex;

s32 DecoParam(const TaskData1* d) {
    return SetParamInt(d->scale.x);
}

// The table entry of a decoration (the parameter taken mod the table's length, a negative one
// mapped into it).
KZS_OBJECT* DecoModel(const TaskData1* d) {
    const s32 land = Land(), n = kDecoCounts[land];
    s32 k = DecoParam(d) % n;
    if (k < 0) k += n;
    return RaceModel(&g_deco[land][k], kDecoTables[land][k], "race decoration");
}

//! The pulse is the model's own spin read as a wave: 1 + 0.05 sin(yaw).
f32 DecoScale(const TaskData1* d) {
    return 1.0f + 0.05f * kzSin(d->ang[1]);
}

void DecorationDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    RaceArchiveObjectDraw(DecoModel(d), 0, d->pos, d->ang[1], DecoScale(d), 0);
}

// The glints of the neutral land's decorations of parameter 14 n and the hero land's of 11 n: a
// glint sprite on each child node of the model.
void DecorationGlints(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 land = Land();
    if (land == 2 || DecoParam(d) % kDecoCounts[land] != 0) return;
    KZS_OBJECT* model = DecoModel(d);
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_glintTex, "texlist_race_glint", "race glint"));
    if (!model || !tex || !kzPushMatrix()) return;
    static const KZS_SPRITE_FRAME kGlint = {32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    const f32 s = 0.22f + 0.02f * kzSin(static_cast<s32>(GameFrameCount) * 0x400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    u32 step = 0;
    for (const KZS_OBJECT *c = model->child, *holder = model; DataChainNode(holder, c, step, "race glint points");
         holder = c, c = c->sibling, ++step) {
        KZS_SPRITE sprite = {{c->pos[0], c->pos[1], c->pos[2]}, s, s, 0, tex, &kGlint};
        kzDrawSprite3D(0, &sprite, SPRITE_BLEND);
    }
    kzPopMatrix();
}

void LogDisplay(Task* task) {
    static DataExportCache log;
    if (TaskData1* d = task->data1)
        RaceArchiveObjectDraw(RaceModel(&log, "object_race_log", "race log"), 0, d->pos, d->ang[1], 1.0f, 0);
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
    if (s < 0.1f && !GardenAreaChanging()) SeKeepOwned(4104, task, &task->data1->pos, 1, -15, 60);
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
    RaceTargetForget(task);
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
    RaceTargetForget(task);
}

// ---- The box, the tree and the fruit drawn ----
// The box: its body, the lid opened by its lid value (0x400 a unit) at the back edge, and while
// the jack springs the jack stretched by the spring and wobbling by its two angles.
void BoxDisplay(Task* task) {
    static DataExportCache body, lid, jack;
    TaskData1* d = task->data1;
    BoxWork* b = Box(task);
    if (!d || !b) return;
    KZS_TEXTURE_LIST* tex = RaceTexList(0);
    RaceArchiveObjectDraw(RaceModel(&body, "object_race_box_body", "race box"), 0, d->pos, d->ang[1], 1.0f,
                          0);
    KZS_OBJECT* lidModel = RaceModel(&lid, "object_race_box_lid", "race box");
    KZS_OBJECT* jackModel = b->sprang && (d->action == 2 || d->action == 3)
                                ? RaceModel(&jack, "object_race_box_jack", "race box")
                                : nullptr;
    if ((!lidModel && !jackModel) || !TexListSetIfLoaded(tex)) return;
    StageLightSetForPlayer(0);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (lidModel && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 2.0f, -1.0f);
        kzRotateX(kzMatrixStack.current, -static_cast<s32>(b->lid * 1024.0f));
        kzSetDrawMatrices();
        kzDrawObject(lidModel);
        kzPopMatrix();
    }
    if (jackModel) {
        kzRotateX(kzMatrixStack.current, static_cast<s32>(kzSin(b->wobbleA) * 1024.0f));
        kzRotateZ(kzMatrixStack.current, static_cast<s32>(kzSin(b->wobbleB) * 1024.0f));
        kzScale(1.0f, b->spring / 5.0f, 1.0f);
        kzSetDrawMatrices();
        kzDrawObject(jackModel);
    }
    kzPopMatrix();
}

// The tree: the trunk leaning by its shake sway, the crown swaying by the two leaf springs
// (each spring's value times the sine of its angle, 64 angle units a unit of value).
void TreeDisplay(Task* task) {
    static DataExportCache trunk, crown;
    TaskData1* d = task->data1;
    TreeWork* t = Tree(task);
    if (!d || !t) return;
    KZS_OBJECT* trunkModel = RaceModel(&trunk, "object_race_tree_trunk", "race tree");
    KZS_OBJECT* crownModel = RaceModel(&crown, "object_race_tree_crown", "race tree");
    if ((!trunkModel && !crownModel) || !TexListSetIfLoaded(RaceTexList(0))) return;
    StageLightSetForPlayer(0);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, static_cast<s32>(kzSin(t->sway) * 256.0f));
    kzSetDrawMatrices();
    if (trunkModel) kzDrawObject(trunkModel);
    if (crownModel) {
        kzRotateX(kzMatrixStack.current, static_cast<s32>(t->leafValueA * kzSin(t->leafA) * 64.0f));
        kzRotateZ(kzMatrixStack.current, static_cast<s32>(t->leafValueB * kzSin(t->leafB) * 64.0f));
        kzSetDrawMatrices();
        kzDrawObject(crownModel);
    }
    kzPopMatrix();
}

// The fruit while bites remain: scale b = bites x 0.3 + 0.3, raised by b x 0.55 + 0.8, in the
// shade flags while its body lies inside a tree's canopy.
void RaceFruitDisplay(Task* task) {
    static DataExportCache fruit;
    TaskData1* d = task->data1;
    FruitWork* f = Fruit(task);
    if (!d || !f || f->bites <= 0) return;
    const f32 b = static_cast<f32>(f->bites) * 0.3f + 0.3f;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + b * 0.55f + 0.8f, d->pos.z};
    const u32 flags = ColliFirstHitOnShapeByTag(task, 1, 150) ? 0x2400u : 0u;
    RaceArchiveObjectDraw(RaceModel(&fruit, "object_race_fruit", "race fruit"), 3, at, d->ang[1], b, flags);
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
// model: the display poses the crab by the data module's motion of its stage at the controller's frame) ----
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

// The crab drawn posed by the motion of its stage at the controller's frame.
void CrabDisplay(Task* task) {
    static DataExportCache crab, motions[4];
    static const char* const kMotions[4] = {"motion_race_kani_rest", "motion_race_kani_right",
                                            "motion_race_kani_left", "motion_race_kani_once"};
    TaskData1* d = task->data1;
    RaceCrabWork* w = RaceCrabWorkOf(task);
    if (!d || !w) return;
    KZS_OBJECT* model = RaceModel(&crab, "object_race_kani", "race crab");
    if (!model) return;
    const s32 stage = d->action < 4 ? d->action : 0;
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&motions[stage], kMotions[stage], "race crab"));
    if (!TexListSetIfLoaded(RaceTexList(0))) return;
    StageLightSetForPlayer(0);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetDrawMatrices();
    if (motion) kzDrawMotion(motion, model, w->motion.frame);
    else kzDrawObject(model);
    kzPopMatrix();
}

void CrabFree(Task* task) {
    if (RaceCrabWork* w = RaceCrabWorkOf(task)) MEM_FREE(w);
    task->work56 = nullptr;
}

// ---- Robot: action the state, timer the frames; its kind is its SET parameter mod 6. Its work
// holds a copy of the robot's tree with the props of its kind fixed to nodes, and the motion it
// plays ----
struct RobotWork {
    KZS_OBJECT* tree;    // the copy, or null without the data module's tree
    KZS_OBJECT* at[2];   // the nodes a prop hangs under
    KZS_OBJECT* prop[2]; // the props (the data module's trees, never freed here)
    s32 motion;          // 0..6
    f32 frame;
};
static_assert(sizeof(RobotWork) <= sizeof(TaskWork56));

RobotWork* Robot(Task* task) {
    return reinterpret_cast<RobotWork*>(task->work56);
}

void RobotMotion(RobotWork* w, s32 n) {
    if (!w) return;
    w->motion = n;
    w->frame = 0.0f;
}

void RobotExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    RobotWork* w = Robot(task);
    d->timer++;
    if (w) w->frame += 1.0f;
    switch (d->action) {
    case 0:
        if (d->timer % 60 != 0 && R() < 0.3f) {
            d->action = 8;
            RobotMotion(w, 6);
        }
        break;
    case 5:
        if (RaceMasterState() == 2) {
            d->action = 6;
            RobotMotion(w, 4);
        }
        break;
    case 6:
        if (RaceMasterState() != 2) {
            d->action = 7; // the shot
            d->index = 0;
            d->timer = 0;
            RobotMotion(w, 5);
        }
        break;
    case 7:
        if (d->timer >= 121) {
            d->action = 5;
            RobotMotion(w, 3);
        }
        break;
    case 8:
        if (d->timer % 60 == 0 && R() < 0.3f) {
            d->action = 0;
            RobotMotion(w, 0);
        }
        break;
    default: break;
    }
}

// A node tree copied node by node (children and siblings), or null when a block is refused (what
// was copied is freed again).
void TreeFreeCopy(KZS_OBJECT* node) {
    while (node) {
        KZS_OBJECT* next = node->sibling;
        TreeFreeCopy(node->child);
        MEM_FREE(node);
        node = next;
    }
}

KZS_OBJECT* TreeCopyNodes(const KZS_OBJECT* node) {
    KZS_OBJECT* first = nullptr;
    KZS_OBJECT** link = &first;
    for (; node; node = node->sibling) {
        auto* copy = static_cast<KZS_OBJECT*>(MEM_ALLOC(sizeof(KZS_OBJECT)));
        if (!copy) {
            TreeFreeCopy(first);
            return nullptr;
        }
        *copy = *node;
        copy->child = copy->sibling = nullptr;
        *link = copy;
        link = &copy->sibling;
        if (node->child && !(copy->child = TreeCopyNodes(node->child))) {
            TreeFreeCopy(first);
            return nullptr;
        }
    }
    return first;
}

// The copy of a data module tree: the tree is read first within its image and no deeper than the
// library's 64 levels (its sibling chains as long as a chain may run).
KZS_OBJECT* TreeCopy(const KZS_OBJECT* tree) {
    if (!tree || DataTreeNodes(tree, "race robot") < 0) return nullptr;
    return TreeCopyNodes(tree);
}

// Node n of a tree in drawing order (the node, its children, then its siblings), or null.
KZS_OBJECT* TreeNode(KZS_OBJECT* node, s32* n) {
    for (; node; node = node->sibling) {
        if ((*n)-- == 0) return node;
        if (KZS_OBJECT* found = TreeNode(node->child, n)) return found;
    }
    return nullptr;
}

// Node n of the robot's own tree, or null.
KZS_OBJECT* RobotNode(RobotWork* w, s32 node) {
    s32 n = node;
    return TreeNode(w->tree, &n);
}

// Hangs a prop under a node as its last child.
void PropFix(RobotWork* w, s32 slot, KZS_OBJECT* at, KZS_OBJECT* prop) {
    if (!at || !prop) return;
    KZS_OBJECT** link = &at->child;
    while (*link)
        link = &(*link)->sibling;
    *link = prop;
    w->at[slot] = at;
    w->prop[slot] = prop;
}

// Takes a prop off its node again, so that freeing the copy leaves the data module's tree alone.
// The prop hung as the last child: what runs on after it is its own siblings, which go with it.
void PropDetach(RobotWork* w, s32 slot) {
    if (!w->at[slot]) return;
    for (KZS_OBJECT** link = &w->at[slot]->child; *link; link = &(*link)->sibling) {
        if (*link == w->prop[slot]) {
            *link = nullptr;
            break;
        }
    }
    w->at[slot] = w->prop[slot] = nullptr;
}

DataExportCache g_robotTree, g_robotProps[4], g_robotMotions[7];

void RobotBuild(Task* task, s32 kind) {
    RobotWork* w = Robot(task);
    if (!w) return;
    *w = {};
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_robotTree, "object_race_vqk_original_original", "race robot"));
    w->tree = TreeCopy(tree);
    if (!w->tree) return;
    auto prop = [](s32 i) {
        static const char* const kProps[4] = {"object_race_obj_hata_hata", "object_race_obj_yajirushi_yajirushi",
                                              "object_race_obj_batsu_batsu", "object_race_obj_pistol_pistol"};
        return static_cast<KZS_OBJECT*>(DataExportOnce(&g_robotProps[i], kProps[i], "race robot"));
    };
    // Nodes 6 and 8 are found in the robot's own tree before any prop hangs in it (a prop under
    // node 6 would otherwise be counted on the way to node 8). A tree hangs under one node only:
    // kind 0's second flag is a copy of the flag's tree, made only when node 8 is there to hold it.
    KZS_OBJECT* six = RobotNode(w, 6);
    KZS_OBJECT* eight = RobotNode(w, 8);
    switch (kind) {
    case 0:
        PropFix(w, 0, six, prop(0));
        PropFix(w, 1, eight, eight ? TreeCopy(prop(0)) : nullptr);
        break;
    case 1: PropFix(w, 0, eight, prop(1)); break;
    case 2: PropFix(w, 0, six, prop(1)); break;
    case 3: PropFix(w, 0, eight, prop(2)); break;
    case 4: PropFix(w, 0, six, prop(2)); break;
    default: PropFix(w, 0, six, prop(3)); break;
    }
}

void RobotDisplay(Task* task) {
    static const char* const kMotions[7] = {"motion_race_vqk_motion0", "motion_race_vqk_motion1",
                                            "motion_race_vqk_motion2", "motion_race_vqk_motion3",
                                            "motion_race_vqk_motion4", "motion_race_vqk_motion5",
                                            "motion_race_vqk_motion6"};
    TaskData1* d = task->data1;
    RobotWork* w = Robot(task);
    if (!d || !w || !w->tree || !AlObjVisible(task, 0.1f, 0.1f, 0.0f)) return;
    const s32 m = w->motion >= 0 && w->motion < 7 ? w->motion : 0;
    auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&g_robotMotions[m], kMotions[m], "race robot"));
    StageLightSetForPlayer(0);
    if (!AlTexListSet("AL_BODY") || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetDrawMatrices();
    if (motion && motion->frameCount > 0) {
        const f32 count = static_cast<f32>(motion->frameCount);
        kzDrawMotion(motion, w->tree, w->frame - count * static_cast<f32>(static_cast<s32>(w->frame / count)));
    } else {
        kzDrawObject(w->tree);
    }
    kzPopMatrix();
}

void RobotFree(Task* task) {
    if (task == RaceStarterRobot) RaceStarterRobot = nullptr;
    RobotWork* w = Robot(task);
    if (!w || !w->tree) return;
    KZS_OBJECT* secondFlag = task->data1 && task->data1->byte3 == 0 ? w->prop[1] : nullptr;
    PropDetach(w, 0);
    PropDetach(w, 1);
    TreeFreeCopy(secondFlag);
    TreeFreeCopy(w->tree);
    *w = {};
}
} // namespace

RaceCrabWork* RaceCrabWorkOf(const Task* task) {
    return task ? SlotAs<RaceCrabWork*>(task->work56) : nullptr;
}

void RaceCrab(Task* task) {
    task->exec = CrabExec;
    task->disp = CrabDisplay;
    task->dest = CrabFree;
    if (!task->data1) return;
    auto* w = static_cast<RaceCrabWork*>(MEM_ALLOC(sizeof(RaceCrabWork)));
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    w->origin = task->data1->pos;
    MotionCtrlInit(&w->motion, g_crabMotions);
    SlotSet(task->work56, w);
}

const KZS_OBJECT* RaceRobotPropNode(const Task* robot, s32 slot) {
    const RobotWork* w = robot ? Robot(const_cast<Task*>(robot)) : nullptr;
    return w && slot >= 0 && slot < 2 ? w->at[slot] : nullptr;
}

void RaceRobot(Task* task) {
    task->exec = RobotExec;
    task->disp = RobotDisplay;
    task->dest = RobotFree;
    if (!task->data1) return;
    s32 kind = SetParamInt(task->data1->scale.x) % 6;
    if (kind < 0) kind += 6;
    task->data1->action = static_cast<u8>(kind);
    task->data1->byte3 = static_cast<u8>(kind);
    if (kind == 5) RaceStarterRobot = task;
    RobotBuild(task, kind);
}

void RaceFieldCube(Task* task) {
    task->exec = FieldCubeExec; // a trigger of collision only: nothing drawn
}

void RaceDecoration(Task* task) {
    task->exec = DecorationExec;
    task->disp = DecorationDisplay;
    task->disp2 = DecorationGlints;
}

void RaceLog(Task* task) {
    task->exec = ObjectDeleteOutOfRange;
    task->disp = LogDisplay;
}

void RaceSurpriseBox(Task* task) {
    TaskData1* d = task->data1;
    task->exec = BoxExec;
    task->disp = BoxDisplay;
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
    task->disp = TreeDisplay;
    task->dest = TreeFree;
    if (!d || !task->work56) return;
    TreeWork* t = Tree(task);
    t->record = -1;
    // A tree made again from its SET entry (culled and back) takes back the record it had (kept
    // in the SET status's user byte as its number + 1), so that trees coming back never use up
    // the table.
    SetStatus* st = task->setStatus;
    const s32 kept = st ? st->userByte - 1 : -1;
    if (kept >= 0 && kept < RaceFetchCount && !RaceFetchTable[kept].tree) {
        t->record = kept;
    } else if (RaceFetchCount < RACE_FETCH_MAX) {
        t->record = RaceFetchCount++;
    }
    if (t->record >= 0) {
        RaceFetchTable[t->record].tree = task;
        if (st) st->userByte = static_cast<u8>(t->record + 1);
    }
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 1.5f, 10.0f, 0.0f, 0, {0, 0, 0}},
        {137, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 1.0f, 0.0f}, 2.3f, 0.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(task, shapes, 2, 4);
}

void RaceItemMoveSet(Task* t, const KZS_VECTOR* velocity) {
    if (MoveWork* m = MoveWorkCreate(t)) {
        m->gravity = -0.05f;
        m->probeHeight = 3.0f;
        m->groundBounce = 0.8f;
        m->groundFriction = 0.7f;
        if (velocity) m->velocity = *velocity;
        ColliSetAttrKind(t->data1, 10);
    }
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
    t->disp = RaceFruitDisplay;
    if (at) d->pos = *at;
    f->bites = 4;
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 1.2f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
        {131, COLLI_FORM_CYLINDER, 0, 0, 0, {0.0f, -2.0f, 0.0f}, 4.2f, 5.0f, 0.0f, 0, {0, 0, 0}},
    };
    ColliAttach(t, shapes, 2, 5);
    RaceItemMoveSet(t, velocity);
    ALW_Register(3, t, 0, nullptr);
    AlItemHoldSet(t, 2.0f, 1.0f);
    return t;
}

KZS_OBJECT* RaceModel(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, user));
}

void RaceArchiveObjectDraw(KZS_OBJECT* object, s32 which, const KZS_VECTOR& at, s32 yaw, f32 scale,
                           u32 drawFlags) {
    if (object && TexListSetIfLoaded(RaceTexList(which)))
        RaceObjectDraw(object, nullptr, at, yaw, scale, drawFlags);
}

void RaceObjectDraw(KZS_OBJECT* object, KZS_TEXTURE_LIST* texlist, const KZS_VECTOR& at, s32 yaw, f32 scale,
                    u32 drawFlags) {
    if (!object) return;
    StageLightSetForPlayer(0);
    if (!kzPushMatrix()) return;
    if (texlist) kzSetTextureList(texlist);
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    if (yaw) kzRotateY(kzMatrixStack.current, yaw);
    if (scale != 1.0f) kzScale(scale, scale, scale);
    kzSetDrawMatrices();
    if (drawFlags) DrawCtrlSet(drawFlags);
    kzDrawObject(object);
    if (drawFlags) DrawCtrlClear(drawFlags);
    kzPopMatrix();
}

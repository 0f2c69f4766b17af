// Stage 5's drum and shed (see o_pp_drum.h).
#include "src/stg05_pumpkin/o_pp_drum.h"

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs two breakable props through one life cycle: a shared setup, an exec that waits for a cause
// to break, a few counted steps of breaking, and a shared destructor. The state is byte 3 of
// TaskData1: 0 is intact, BreakableBurst sets 1, and Breaking raises it by one a step until the
// object is retired. While intact, the exec looks at the link slot and at its own kind of hit,
// then enlists the collision. The burst, cull, attack and pieces routines are also callable by
// other objects that keep byte 3 in the same way.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_drumNames[] = {TEX("zud32_mo003"), TEX("zud64_loco004"), TEX("zud64_mo004"), TEX("zud64_mo014"),
                                  TEX("pum32_1")};
KZS_TEXTURE_NAME g_shedNames[] = {TEX("zud128_loco004"), TEX("zud32_mo004"), TEX("zud64_mo005"), TEX("zud64_mo011")};
#undef TEX
KZS_TEXTURE_LIST g_drumTex = {g_drumNames, 5};
KZS_TEXTURE_LIST g_shedTex = {g_shedNames, 4};

const ColliShape kDrumShape[1] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0x20, 0x400, {0.0f, 9.0f, 0.0f}, 5.0f, 9.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kShedShape[1] = {
    {0, COLLI_FORM_SPHERE, 0x77, 0x20, 0x400, {0.0f, 10.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// The models from the data module, and the parts lists made from its piece trees (6 and 15
// pieces).
DataExportCache g_drumModel, g_shedModel, g_drumPieces, g_shedPieces;
// The length is passed again as the piece limit in Breaking, so the two must change together; the
// same goes for the 15 below.
CrashPart g_drumParts[6] = {};
CrashPart g_shedParts[15] = {};

// The link pointer is stored over the scale field, so scale cannot serve as a size or parameter
// for these objects. An 8-byte pointer covers scale.y as well as scale.x.
void** LinkOut(TaskData1* d) {
    return reinterpret_cast<void**>(&d->scale.x);
}

// Dividing by 32768 turns a 15-bit number into 0 up to just under 1; 32767 gives about 0.99997.
f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}

void Setup(Task* task, const ColliShape* shape, TaskRoutine exec, TaskRoutine disp) {
    // A culled object leaves before a routine is installed or the link slot is taken.
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, exec, disp, DrumDestroy);
    d->index = 0;
    ColliAttach(task, shape, 1, 4);
    // The low five bits of rotation z are the link key, 0 to 31. A non-null slot is what the execs
    // take as the signal to break.
    ObjLinkWatch(d->ang[2] & 31, LinkOut(d));
    d->byte3 = 0;
}

void Break(Task* task) {
    BreakableBurst(task);
}

// Runs once a frame after the break, with byte 3 going 1, 2, 3, 4, 5: the pieces appear at 2 and
// the object is retired at 5.
void Breaking(Task* task, bool drum) {
    TaskData1* d = task->data1;
    if (drum) ComObjSePlay(0, &d->pos);
    // The shed's sound is tied to the step on which BreakablePieces throws its pieces.
    if (d->byte3 == 2 && !drum) ComObjSePlay(6, &d->pos);
    if (drum)
        BreakablePieces(d, g_drumParts, 6, &g_drumPieces, "object_stg05_drum_pieces", "DRMCN", &g_drumTex, 0.5f);
    else
        BreakablePieces(d, g_shedParts, 15, &g_shedPieces, "object_stg05_shed_pieces", "PPSHED", &g_shedTex, 0.3f);
    if (drum) ScoreAdd(DRUM_POINTS);
    if (d->byte3 > 4) SetObjectRetireOrRelease(task);
    d->byte3++;
}

// The texture list is set before the push, so a missing list leaves the matrix stack alone. A null
// model draws nothing but still reaches the pop.
void Draw(Task* task, KZS_TEXTURE_LIST* tex, void* model) {
    const TaskData1* d = task->data1;
    // The drum draws with its archive's list, and not without it.
    if (!TexListSetIfLoaded(tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // Only the y rotation is applied; rotation z holds the link key and would tilt the model.
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (model) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
    kzPopMatrix();
}
} // namespace

void BreakableBurst(Task* task) {
    TaskData1* d = task->data1;
    const KZS_VECTOR from = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    // Large puffs (scale 6 to 9) starting 1 to 1.7 out and flying off at 3 to 7.
    for (s32 i = 0; i < DRUM_DUST; i++) {
        // Separate statements fix the order of the three random draws; as call arguments their
        // order would be unspecified in C++.
        const f32 scale = 6.0f + 3.0f * Rnd();
        const f32 distance = 1.0f + 0.7f * Rnd();
        const f32 speed = 3.0f + 4.0f * Rnd();
        DustSpawnDRandom(&from, scale, distance, speed);
    }
    // From here BreakableCull stops culling the object, and its exec goes to the breaking steps on
    // the next frame.
    d->byte3 = 1;
    PlayerReboundFromEnemy(0);
}

bool BreakableCull(Task* task) {
    const TaskData1* d = task->data1;
    if (d && d->byte3 != 0) return false;
    return ComObjCull(task) != 0;
}

bool BreakableAttacked(Task* task) {
    TaskData1* d = task->data1;
    // Without the contact flag the hit list is not walked at all.
    if (!d->colli || !(d->colli->flags & 1)) return false;
    // The cursor goes back first so that the walk starts at the first hit.
    ColliHitCursorReset();
    for (s32 i = 0; i < COLLI_HIT_MAX; i++) {
        const ColliHit* h = ColliHitAt(task, i);
        // A null entry or shape 255 ends the list.
        if (!h || h->otherShape == 255) break;
        // A hit without another task is passed over and the search goes on; the first player
        // attack settles it.
        if (h->other && PlayerHitIsAttack(task, h->other)) return true;
    }
    return false;
}

// Points and sound are given on each call, so a caller must use it once per break.
void DrumBurst(Task* task) {
    BreakableBurst(task);
    ScoreAdd(DRUM_POINTS);
    ComObjSePlay(0, &task->data1->pos);
}

void BreakablePieces(const TaskData1* d, CrashPart* parts, s32 count, DataExportCache* cache, const char* name,
                     const char* user, KZS_TEXTURE_LIST* tex, f32 rise) {
    // Lets a caller ask on each step of the break and still get the pieces once, as long as it
    // moves byte 3 on.
    if (d->byte3 != 2) return;
    const KZS_VECTOR v = {0.0f, rise, 0.0f};
    const auto* pieces = static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
    // With no parts made, nothing is thrown.
    if (const s32 n = StagePartsFromTree(parts, count, pieces, tex))
        CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.9f, 0.5f, &v, d->pos.y - 10000.0f, 0);
}

void DrumCreate(Task* task) {
    Setup(task, kDrumShape, DrumExec, DrumDisplay);
}

void ShedCreate(Task* task) {
    Setup(task, kShedShape, ShedExec, ShedDisplay);
}

void DrumExec(Task* task) {
    if (BreakableCull(task)) return;
    TaskData1* d = task->data1;
    if (d->byte3 == 0) {
        // The link slot is looked at first, so a linked break does not need the hit list.
        if (*LinkOut(d) != nullptr || BreakableAttacked(task)) Break(task);
        // Enlisted on the frame of the break too, but not during the steps after it, so the
        // scattering object no longer collides.
        ColliEnlist(task);
        return;
    }
    Breaking(task, true);
}

void ShedExec(Task* task) {
    if (BreakableCull(task)) return;
    TaskData1* d = task->data1;
    if (d->byte3 == 0) {
        // Status bit 4 is enough here, whoever dealt the hit; the drum instead searches its hits
        // for a player's attack.
        if ((d->status & 4) || *LinkOut(d) != nullptr) Break(task);
        ColliEnlist(task);
        return;
    }
    Breaking(task, false);
}

// The model is looked up before Draw tests the texture list, and a null result is passed on for
// Draw to handle.
void DrumDisplay(Task* task) {
    Draw(task, &g_drumTex, StageObjectModel(&g_drumModel, "object_stg05_drum", "DRMCN"));
}

void ShedDisplay(Task* task) {
    Draw(task, &g_shedTex, StageObjectModel(&g_shedModel, "object_stg05_shed", "PPSHED"));
}

void DrumDestroy(Task* task) {
    // The link slot is given back whenever it is held: the watch is taken whether or not the
    // collision could be attached, and a slot left behind would name the freed record.
    if (TaskData1* d = task->data1) ObjLinkUnwatch(LinkOut(d));
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinDrumTextureLists[] = {&g_drumTex, &g_shedTex, nullptr};

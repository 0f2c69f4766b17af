// Crate stacks of stages 21 and 23 (see o_so_dai.h).
#include "src/stg21_Mirradun/o_so_dai.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

// Runs a stack of crates as a parent task with one child task per crate, counted from the bottom,
// and up to two target tasks under each unbroken crate. A struck target sets its bit in the
// crate's index and kicks the crate's spring; with both bits set the crate bursts and stays as a
// remnant of another height, onto which the crates above fall. The stack copies broken crates into
// its SET status and reads them back when it is created again. Both stages share this code, and
// the address of the style decides between their models, draw routines and burst factors.
const DaiStyle Stg21DaiStyle = {70.0f, 15.0f, {35.0f, 50.0f}, 0xFFF0C0C0u, 0xFFE08080u, 42.0f, 25.0f, 35.0f, 3, 100,
                                0x1000, 0.0f};
const DaiStyle Stg23DaiStyle = {45.0f, 15.0f, {25.0f, 35.0f}, 0xFFC0C0C0u, 0xFF808080u, 41.0f, 25.0f, 30.0f, 0, 50,
                                0x400, 0.3f};

namespace {
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr SeId kSeBurst = (SeId)0x8015;

// The crate's spring (64-byte record): speeds, displacements, and the stack's style.
struct CrateWork {
    // Entry 1 is the vertical one: a struck target adds 1.0 to its speed, and the draw routines
    // take their raise from it.
    f32 speed[3];
    f32 offset[3];
    const DaiStyle* style;
    u32 spare[9];
};
// Work() lays this struct over the task's work64 record, so the size must hold: 12 + 12 + 4 + 36 =
// 64 with a 4-byte pointer. A new field has to come out of spare.
static_assert(sizeof(CrateWork) == 64);

// The crate's position is its foot, so the cylinder's centre sits half the height above it: a
// height of 40 puts it at 20.
ColliShape CrateShape(const DaiStyle& s, bool broken) {
    const f32 h = (broken ? s.remnantHeight : s.crateHeight) * 0.5f;
    return {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, h, 0.0f}, 15.0f, h, 0.0f, 0, {0, 0, 0}};
}
const ColliShape kTarget = {12, COLLI_FORM_SPHERE, 0x77, 0, 0x800000, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// The seven-part crash list of each stage's crates, made from the data module's piece trees.
CrashPart g_parts[7] = {};
DataExportCache g_pieces[2];
const char* const kPieces[2] = {"object_stg21_dai_pieces", "object_stg23_dai_pieces"};
// The material lists each stage's tint has already multiplied, for the data module loaded then:
// the module stays loaded from one stage to the next, so a later start of the stage must not
// multiply them again (the pieces would darken with every visit).
struct TintedLists {
    // Compared with DataLibraryGeneration. After a change the remembered addresses say nothing
    // about the newly loaded lists, so they are dropped.
    u32 generation;
    const void* lists[7];
};
TintedLists g_tinted[2];

// The models of each stage's two crate looks from the data module: body (stage 23: the crate),
// straps (stage 23: the overlay), broken remnant; stage 21's base; their texture lists.
DataExportCache g_models[2][2][3], g_base, g_tex[2][2];
const char* const kModels[2][2][3] = {
    {{"object_stg21_dai_crate0", "object_stg21_dai_strap0", "object_stg21_dai_broken0"},
     {"object_stg21_dai_crate1", "object_stg21_dai_strap1", "object_stg21_dai_broken1"}},
    {{"object_stg23_dai_crate0", "object_stg23_dai_overlay0", "object_stg23_dai_remnant0"},
     {"object_stg23_dai_crate1", "object_stg23_dai_overlay1", "object_stg23_dai_remnant1"}}};
const char* const kTex[2][2] = {{"texlist_stg21_dai0", "texlist_stg21_dai1"},
                                {"texlist_stg23_dai0", "texlist_stg23_dai1"}};
enum : s32 { DAI_BODY = 0, DAI_STRAPS = 1, DAI_REMNANT = 2 };

// The buffer a crate's recoloured material list is copied into.
u32 g_materialCopy[MATERIAL_CHUNK_COPY_MAX / 4];

// The stack's work16 slot holds the crate list's address rather than a work record. It is null
// when the allocation failed and after Stg21DaiFree.
Task** ListOf(const Task* stack) {
    return SlotAs<Task**>(stack->work16);
}
CrateWork* Work(const Task* crate) {
    return reinterpret_cast<CrateWork*>(crate->work64);
}
// Stage 21's style stands in when a crate has no work or no style yet. Callers compare the
// returned address with Stg23DaiStyle, so a copy of that style would be handled as stage 21's.
const DaiStyle& StyleOf(const Task* crate) {
    const CrateWork* w = Work(crate);
    return w && w->style ? *w->style : Stg21DaiStyle;
}
// The state to enter on the crate's next exec, or -1 for none. Use it on crates only: the stack's
// userWord holds its style pointer.
s32& Pending(Task* crate) {
    return *reinterpret_cast<s32*>(&crate->userWord);
}
// A crate reuses its scale: x holds these ARGB bits, y the fall speed and z the pulse phase. Its
// ang[0] is the place in the stack and ang[2] the pulse state, so none of these may be used as a
// real scale or rotation.
u32& Colour(TaskData1* d) {
    return *reinterpret_cast<u32*>(&d->scale.x);
}
// The bottom crate, place 0, has nothing below it and so never starts to fall.
Task* Below(const Task* crate) {
    const s32 i = crate->data1->ang[0];
    return i > 0 ? DaiCrate(crate->parent, i - 1) : nullptr;
}
// The height follows the broken flag, so this value drops in the moment a crate bursts; that is
// what sets the crate above in motion.
f32 TopOf(const Task* crate) {
    return crate->data1->pos.y + DaiCrateHeight(crate);
}

void Create(Task* task, const DaiStyle* style) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->exec = Stg21DaiExec;
    task->disp = style == &Stg23DaiStyle ? DaiDraw : Stg21DaiDraw;
    task->dest = Stg21DaiFree;
    task->userWord = reinterpret_cast<u32>(style);
    const s32 n = DaiCountOf(d->scale.z);
    // One zeroed entry more than there are crates. If this fails the stack lives on with no
    // crates, because DaiCrateCount tests the list before it trusts byte3.
    Task** list = static_cast<Task**>(MEM_CALLOC((u32)n + 1, sizeof(Task*)));
    if (!list) return;
    SlotSet(task->work16, list);
    d->byte3 = (u8)n;
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    f32 y = d->pos.y;
    for (s32 i = 0; i < n; i++) {
        Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, Stg21DaiCrateInit, task);
        if (!c) {
            task->exec = TaskRelease;
            return;
        }
        list[i] = c;
        // Two bits per crate, and only the value 3 means broken. A user byte of 0x0C gives crate 1
        // the bits (0x0C >> 2) & 3 = 3 and the others 0, so only crate 1 returns as a remnant.
        const u32 bits = i < DAI_KEPT_CRATES ? (user >> (2 * i)) & 3u : 0u;
        // Stg21DaiCrateInit reads the position, broken flag, index and style, so all of them are
        // filled in here before the child first runs.
        TaskData1* cd = c->data1;
        cd->ang[0] = i;
        cd->ang[1] = d->ang[1];
        cd->timer = bits == 3u ? 1 : 0;
        cd->index = (u8)bits;
        cd->pos = {d->pos.x, y, d->pos.z};
        Work(c)->style = style;
        // Stacking by the real height lets a stack with remnants start at rest instead of falling
        // into place.
        y += cd->timer ? style->remnantHeight : style->crateHeight;
    }
}

void Land(Task* crate) {
    TaskData1* d = crate->data1;
    const DaiStyle& s = StyleOf(crate);
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    DustRectBurst(&d->pos, ang, 5.0f, 4.0f, 2.0f, 1.0f, 0.3f);
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        //! 40 / distance, but the full 40 within 1 rather than an endless shake.
        const f32 dist = kzDistance(&p->pos, &d->pos);
        CameraShakeRequest(1, 1, dist > 1.0f ? 40.0f / dist : 40.0f);
    }
    SeKeepOwned((SeId)s.landSound, reinterpret_cast<u8*>(crate) + 1, &d->pos, 1, s.landVolume, 90);
}

// One frame of falling; true when the crate reached the top of the crate below.
bool Drop(Task* crate) {
    TaskData1* d = crate->data1;
    // Negative is downwards. From rest the speed runs -0.0798, -0.1593 and so on, and the factor
    // 0.997 keeps it from passing about -26.6.
    d->scale.y = (d->scale.y - 0.08f) * 0.997f;
    d->pos.y += d->scale.y;
    const Task* below = Below(crate);
    // Exactly level with the top below counts as landed. Without a crate below there is no landing
    // at all.
    if (!below || TopOf(below) < d->pos.y) return false;
    d->pos.y = TopOf(below);
    return true;
}

// State 0 waits for the first struck target. The colour then goes from white to pulseA in about 20
// frames, and after that swings to pulseB in about 30 and back in about 20 for as long as the
// crate is whole.
void Pulse(Task* crate) {
    TaskData1* d = crate->data1;
    const DaiStyle& s = StyleOf(crate);
    s32& state = d->ang[2];
    f32& phase = d->scale.z;
    switch (state) {
    case 0:
        if (d->index) {
            state = 1;
            phase = 0.0f;
            Colour(d) = kWhite;
        }
        break;
    case 1:
        phase += 0.05f;
        Colour(d) = ArgbLerp(kWhite, s.pulseA, phase);
        if (phase >= 1.0f) {
            // The exact end colour replaces the last blend, whose phase may have stepped slightly
            // past 1.
            Colour(d) = s.pulseA;
            phase = 0.0f;
            state = 2;
        }
        break;
    case 2:
        phase += 1.0f / 30.0f;
        Colour(d) = ArgbLerp(s.pulseA, s.pulseB, phase);
        if (phase >= 1.0f) {
            Colour(d) = s.pulseB;
            phase = 0.0f;
            state = 3;
        }
        break;
    default:
        phase += 0.05f;
        Colour(d) = ArgbLerp(s.pulseB, s.pulseA, phase);
        if (phase >= 1.0f) {
            Colour(d) = s.pulseA;
            phase = 0.0f;
            state = 2;
        }
        break;
    }
}

void Smoke(const Task* crate) {
    const TaskData1* d = crate->data1;
    // Draws up to 2293 pass, since 2293 / 32768 is just under 0.07. A passing draw gives one puff
    // on each side of the crate.
    if ((f32)GameRandom() / 32768.0f >= 0.07f) return;
    for (s32 side = -1; side <= 1; side += 2) {
        KZS_VECTOR at, v;
        DaiSmokePuff(StyleOf(crate), d->pos, d->ang[1], side, &at, &v);
        DustSpawnD(&at, &v, 5.0f + (f32)GameRandom() / 32768.0f);
    }
}

void TargetFree(Task* task) {
    EnemyTaskDestructor(task);
}
} // namespace

s32 DaiCountOf(f32 value) {
    return SetParamMod(value, 8) + 1;
}

void DaiSmokePuff(const DaiStyle& style, const KZS_VECTOR& pos, s32 facing, s32 side, KZS_VECTOR* at,
                  KZS_VECTOR* velocity) {
    const KZS_ANGLE a = (KZS_ANGLE)(facing + style.smokeTurn);
    // The sign mirrors the start point and the whole velocity, the vertical part included, so with
    // a non-zero smokeRise the two puffs part in height as well.
    const f32 k = side < 0 ? -1.0f : 1.0f;
    const f32 sx = kzSin(a) * k, cz = kzCos(a) * k;
    *at = {pos.x + sx * 16.5f, pos.y + style.smokeY, pos.z + cz * 16.5f};
    *velocity = {sx * 0.2f, style.smokeRise * k, cz * 0.2f};
}

// A stack without data or list counts as empty, so loops over it do nothing and DaiCrate returns
// null even after the list was freed.
s32 DaiCrateCount(const Task* stack) {
    return stack && stack->data1 && ListOf(stack) ? stack->data1->byte3 : 0;
}

Task* DaiCrate(const Task* stack, s32 i) {
    if (i < 0 || i >= DaiCrateCount(stack)) return nullptr;
    return ListOf(stack)[i];
}

bool DaiCrateBroken(const Task* crate) {
    return crate->data1->timer != 0;
}

f32 DaiCrateHeight(const Task* crate) {
    const DaiStyle& s = StyleOf(crate);
    return DaiCrateBroken(crate) ? s.remnantHeight : s.crateHeight;
}

u32 DaiCrateColour(const Task* crate) {
    return SlotAs<u32>(crate->data1->scale.x);
}

s32 DaiPiecesTint(s32 stage) {
    if (stage < 0 || stage > 1) return 0;
    // A local part list is enough, as only the models behind it are changed; g_parts stays for the
    // bursts.
    CrashPart parts[7] = {};
    const auto* pieces = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pieces[stage], kPieces[stage], "DAI"));
    const s32 n = StagePartsFromTree(parts, 7, pieces, nullptr);
    TintedLists& done = g_tinted[stage];
    if (done.generation != DataLibraryGeneration) done = {DataLibraryGeneration, {}};
    s32 tinted = 0;
    for (s32 i = 0; i < n; i++) {
        auto* model = static_cast<KZS_CHUNK_MODEL*>(parts[i].model);
        const u32* list = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
        // Only a chunk list the model may name that opens with a material list has colours to
        // tint, once.
        if (!MaterialModelHead(model) || done.lists[i] == list) continue;
        MaterialChunkTintInPlace(model);
        done.lists[i] = list;
        tinted++;
    }
    // Counts the lists changed by this call alone: a second call under the same module generation
    // returns 0.
    return tinted;
}

void Stg21DaiCreate(Task* task) {
    Create(task, &Stg21DaiStyle);
}

void DaiCreate(Task* task) {
    Create(task, &Stg23DaiStyle);
}

namespace {
// The broken crates into the SET status, so that a respawned stack keeps them as remnants.
void BrokenKeep(Task* task) {
    if (!task->setStatus) return;
    const s32 n = DaiCrateCount(task);
    for (s32 i = 0; i < n && i < DAI_KEPT_CRATES; i++) {
        const Task* c = DaiCrate(task, i);
        // Crate 2 sets 3 << 4 = 0x30. Only broken crates are written, so one with a single struck
        // target comes back whole. The null test covers places left empty when a crate could not
        // be spawned.
        if (c && DaiCrateBroken(c)) task->setStatus->userByte |= (u8)(3u << (2 * i));
    }
}
} // namespace

void Stg21DaiExec(Task* task) {
    if (ComObjCull(task)) return;
    BrokenKeep(task);
}

void Stg21DaiDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* base = static_cast<KZS_OBJECT*>(DataExportOnce(&g_base, "object_stg21_dai_base", "DAI"));
    if (!base || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // The base's node carries the stage's raise.
    kzDrawObject(base);
    kzPopMatrix();
}

void DaiDraw(Task*) {
    // The stage-23 stack draws nothing itself: its crates draw themselves.
}

void Stg21DaiFree(Task* task) {
    // A crate broken in the frame before the stack was culled is kept too (the crates are
    // released after this).
    BrokenKeep(task);
    if (Task** list = ListOf(task)) MEM_FREE(list);
    // Clearing the slot makes DaiCrateCount return 0, so a crate that still asks for its neighbour
    // gets null instead of reading freed memory.
    SlotSet(task->work16, static_cast<Task**>(nullptr));
}

void Stg21DaiCrateInit(Task* task) {
    TaskData1* d = task->data1;
    const DaiStyle& s = StyleOf(task);
    task->exec = Stg21DaiCrateExec;
    task->disp = &s == &Stg23DaiStyle ? DaiCrateDraw : Stg21DaiCrateDraw;
    task->dest = NullRoutine;
    // A remnant gets no targets, and a target whose bit is already set is not made again.
    if (!DaiCrateBroken(task)) {
        for (s32 i = 0; i < 2; i++) {
            if (d->index & (1 << i)) continue;
            Task* t = TaskSpawnChild(TASK_DATA1, Stg21DaiTargetExec, task);
            if (!t) continue;
            t->dest = TargetFree;
            t->data1->byte3 = (u8)i;
            // The target's scale is its offset from the crate. Stg21DaiTargetExec adds it to the
            // crate's position every frame, which keeps the target on a falling crate.
            t->data1->scale = {0.0f, s.targetY[i], 0.0f};
            t->data1->pos = {d->pos.x, d->pos.y + s.targetY[i], d->pos.z};
            ColliAttach(t, &kTarget, 1, 2);
            EnemyWorkNew(t);
        }
    }
    const ColliShape shape = CrateShape(s, DaiCrateBroken(task));
    ColliAttach(task, &shape, 1, 5);
    d->action = DAI_REST;
    // Must be -1 before the first exec, because any value from 0 up is taken as a state to enter.
    Pending(task) = -1;
    d->scale.y = 0.0f;
    Colour(d) = kWhite;
    d->scale.z = 0.0f;
    d->ang[2] = 0;
}

void Stg21DaiCrateExec(Task* task) {
    TaskData1* d = task->data1;
    // A state asked for during one frame starts with the next, so each exec runs a single state
    // from beginning to end.
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    switch (d->action) {
    case DAI_REST: {
        const Task* below = Below(task);
        // This also fires when the crate below is itself sinking, so the whole column over a burst
        // crate follows, one crate after another.
        if (below && TopOf(below) < d->pos.y) Pending(task) = DAI_FALL;
        break;
    }
    case DAI_FALL:
        if (Drop(task)) {
            // A small bounce: landing at -3 turns into +0.33 upwards. The settling state carries
            // the crate through it and ends at the next contact without dust, shake or sound.
            d->scale.y *= -0.11f;
            Land(task);
            Pending(task) = DAI_SETTLE;
        }
        break;
    default:
        if (Drop(task)) Pending(task) = DAI_REST;
        break;
    }
    // Remnants take part in the falling above but in nothing below. This return also keeps index 3
    // from bursting the same crate again.
    if (DaiCrateBroken(task)) return;
    // 1 or 2 means one of the two targets is struck: the crate smokes until the other one follows.
    if (d->index == 1 || d->index == 2) Smoke(task);
    if (d->index == 3) {
        Stg21DaiCrateBreak(task);
        return;
    }
    ColliEnlist(task);
    CrateWork* w = Work(task);
    // Offsets move first, then each speed is damped and pulled back towards zero. After a kick of
    // 1.0 the vertical offset runs 1.0, 1.18, 0.5924 while the speed runs 0.18, -0.5876, -0.8374.
    for (s32 a = 0; a < 3; a++) w->offset[a] += w->speed[a];
    w->speed[0] = w->speed[0] * 0.82f - w->offset[0] * 0.63f;
    w->speed[1] = w->speed[1] * 0.8f - w->offset[1] * 0.62f;
    w->speed[2] = w->speed[2] * 0.82f - w->offset[2] * 0.68f;
    Pulse(task);
}

void Stg21DaiCrateBreak(Task* task) {
    TaskData1* d = task->data1;
    const DaiStyle& s = StyleOf(task);
    // The ground is looked up from 26 above the crate's foot and passed to the pieces.
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 26.0f, d->pos.z, nullptr);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + s.crashY, d->pos.z};
    // Stage 23's crates throw their pieces with the two factors the other way round.
    const s32 stage = &s == &Stg23DaiStyle ? 1 : 0;
    const TaskData1* stack = task->parent ? task->parent->data1 : nullptr;
    const s32 look = stack ? SetParamMod(stack->scale.x, 2) : 0;
    KZS_TEXTURE_LIST* tex =
        DataTextureListLoaded(&g_tex[stage][look], kTex[stage][look], "DAI"); // none: unseen
    const auto* pieces = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pieces[stage], kPieces[stage], "DAI"));
    // g_parts is one buffer for all crates and is refilled at each burst. With no parts nothing is
    // thrown, but the crate still turns into a remnant.
    if (const s32 n = StagePartsFromTree(g_parts, 7, pieces, tex))
        CrashPiecesFromList(&at, (KZS_ANGLE)d->ang[1], g_parts, n, stage ? 0.6f : 1.2f, stage ? 1.2f : 0.6f, nullptr,
                            ground, 0x70);
    const KZS_VECTOR spark = {d->pos.x, d->pos.y + s.sparkY, d->pos.z};
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    SparkSpawn(&spark, &still, 24.0f);
    ColliDetach(task);
    // From here DaiCrateHeight answers with the remnant's height. The old shape is detached before
    // the remnant's is attached, so the crate never carries both.
    d->timer = 1;
    const ColliShape shape = CrateShape(s, true);
    ColliAttach(task, &shape, 1, 5);
    Colour(d) = s.pulseA;
    SeStartAt(kSeBurst, &d->pos, nullptr, 0, 127);
}

namespace {
// The crate's look model (0 stage 21, 1 stage 23) with its list made current; null (nothing to
// draw) without the list.
KZS_CHUNK_MODEL* LookModel(const Task* crate, s32 stage, s32 which) {
    // The look comes from the stack's scale.x, so all crates of a stack share it; a crate without
    // a parent uses look 0.
    const TaskData1* stack = crate->parent ? crate->parent->data1 : nullptr;
    const s32 look = stack ? SetParamMod(stack->scale.x, 2) : 0;
    const bool listed = DataTextureListSetOnce(&g_tex[stage][look], kTex[stage][look], "DAI");
    auto* model =
        static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_models[stage][look][which], kModels[stage][look][which], "DAI"));
    return listed ? model : nullptr;
}

// The model drawn with a copy of its material list whose colours are tinted by argb (replace:
// set to argb); drawn plainly when the list cannot be copied.
void DrawRecoloured(KZS_CHUNK_MODEL* model, u32 argb, bool replace) {
    if (!model) return;
    const u32* list = static_cast<const u32*>(model->vertexChunks);
    // A model whose chunk list does not start with a material list (or names one it may not) has
    // no colours to change.
    if (!MaterialModelHead(model) ||
        !MaterialChunkTintCopy(list, g_materialCopy, replace ? 0xFFFFFFFFu : argb)) {
        kzDrawModel(model);
        return;
    }
    // For a replacement the copy above was made with white, which leaves the colours as they were,
    // and the wanted colour is written over them here.
    if (replace) MaterialChunkColourSet(g_materialCopy, argb);
    // The model is shared by crates of the same look. If its own list were not put back, the next
    // call would take the recoloured buffer as its source and copy it onto itself.
    void* kept = model->vertexChunks;
    model->vertexChunks = g_materialCopy;
    kzDrawModelNode(model);
    model->vertexChunks = kept;
}

void PlaceCrate(const TaskData1* d, f32 raise) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzTranslate(kzMatrixStack.current, 0.0f, raise, 0.0f);
}
} // namespace

void Stg21DaiCrateDraw(Task* task) {
    const TaskData1* d = task->data1;
    const CrateWork* w = Work(task);
    if (!w || !kzPushMatrix()) return;
    // The raise here is the spring's speed, while DaiCrateDraw uses its displacement, so the two
    // stages' crates bob differently after a hit.
    PlaceCrate(d, w->speed[1]);
    if (DaiCrateBroken(task)) {
        DrawCtrlSet(0x2400);
        // Remnants get a fixed grey instead of the pulse colour. Here it multiplies the material's
        // colours; in DaiCrateDraw it replaces them.
        DrawRecoloured(LookModel(task, 0, DAI_REMNANT), 0xFFA0A0A0u, false);
        DrawCtrlClear(0x2400);
    } else {
        if (KZS_CHUNK_MODEL* body = LookModel(task, 0, DAI_BODY)) kzDrawModel(body);
        DrawRecoloured(LookModel(task, 0, DAI_STRAPS), DaiCrateColour(task), false);
    }
    kzPopMatrix();
}

void DaiCrateDraw(Task* task) {
    const TaskData1* d = task->data1;
    const CrateWork* w = Work(task);
    if (!w || !kzPushMatrix()) return;
    PlaceCrate(d, w->offset[1]);
    if (DaiCrateBroken(task)) {
        DrawCtrlSet(0x2400);
        DrawRecoloured(LookModel(task, 1, DAI_REMNANT), 0xFFA0A0A0u, true);
        DrawCtrlClear(0x2400);
    } else {
        if (KZS_CHUNK_MODEL* body = LookModel(task, 1, DAI_BODY)) kzDrawModel(body);
        DrawRecoloured(LookModel(task, 1, DAI_STRAPS), DaiCrateColour(task), true);
    }
    kzPopMatrix();
}

void Stg21DaiTargetExec(Task* task) {
    TaskData1* d = task->data1;
    const Task* crate = task->parent;
    TaskData1* cd = crate->data1;
    // The position is renewed before the status test, so the dust and flash of a hit appear where
    // the crate is now.
    d->pos = {cd->pos.x + d->scale.x, cd->pos.y + d->scale.y, cd->pos.z + d->scale.z};
    if (!(d->status & 0x4)) {
        ColliEnlist(task);
        return;
    }
    // Target 0 sets bit 1 and target 1 sets bit 2; together they make the 3 on which
    // Stg21DaiCrateExec bursts the crate.
    cd->index |= (u8)(1u << (d->byte3 & 1));
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    DustSpawn(&d->pos, &still, 6.0f);
    FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
    if (CrateWork* w = Work(crate)) w->speed[1] += 1.0f;
    // The target goes after its one hit, so it cannot kick the spring a second time.
    task->exec = TaskRelease;
    SeStartAt(kSeBurst, &d->pos, nullptr, 0, 127);
}

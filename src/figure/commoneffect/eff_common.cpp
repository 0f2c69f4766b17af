// Effect textures and the effect task pattern: the four hero-type effect lists and their
// "ManTex" holders, the common player-effect list, the three effect-task creators, the two
// player-point queries and the small drawing helpers every effect family uses.
#include "src/figure/commoneffect/commoneffect.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/figure/figure_model.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/random.h"
#include "src/texture.h"

namespace {
const char* const kEffFile = "..\\..\\src\\figure\\commoneffect\\eff_common.c";

// Twelve names closing each character list. Pictures are chosen by position, so the order here and
// in the macros below must agree with the entry numbers in use.
#define EFF_NAMES_COMMON                                                                                     \
    {"fire_ss01", 0, nullptr}, {"fire_ss02", 0, nullptr}, {"fire_ss03", 0, nullptr},                         \
        {"fire_ss04", 0, nullptr}, {"fire_ss05", 0, nullptr}, {"fire_ss06", 0, nullptr},                     \
        {"fire_ss07", 0, nullptr}, {"fire_ss08", 0, nullptr}, {"cc_glight", 0, nullptr},                     \
        {"cc_particle0", 0, nullptr}, {"cc_ring", 0, nullptr}, {                                             \
        "ef_firesum", 0, nullptr                                                                             \
    }
// The prefix is joined to each number as a string literal: EFF_DASH("s_dash") runs from "s_dash01"
// to "s_dash23".
#define EFF_DASH(p)                                                                                          \
    {p "01", 0, nullptr}, {p "02", 0, nullptr}, {p "03", 0, nullptr}, {p "04", 0, nullptr},                  \
        {p "05", 0, nullptr}, {p "06", 0, nullptr}, {p "07", 0, nullptr}, {p "08", 0, nullptr},              \
        {p "09", 0, nullptr}, {p "10", 0, nullptr}, {p "11", 0, nullptr}, {p "12", 0, nullptr},              \
        {p "13", 0, nullptr}, {p "14", 0, nullptr}, {p "15", 0, nullptr}, {p "16", 0, nullptr},              \
        {p "17", 0, nullptr}, {p "18", 0, nullptr}, {p "19", 0, nullptr}, {p "20", 0, nullptr},              \
        {p "21", 0, nullptr}, {p "22", 0, nullptr}, {                                                        \
        p "23", 0, nullptr                                                                                   \
    }
#define EFF_HERO_NAMES                                                                                       \
    {                                                                                                        \
        {"s_ball_a", 0, nullptr}, {"s_ball_b", 0, nullptr}, EFF_DASH("s_dash"), {"lcharge01", 0, nullptr},   \
            {"lcharge02", 0, nullptr}, EFF_NAMES_COMMON                                                      \
    }
// Has the same layout as EFF_HERO_NAMES, with two balls, 23 dash pictures, two charge pictures and
// the common twelve, so one entry number selects the matching picture in either set.
#define EFF_RIVAL_NAMES                                                                                      \
    {                                                                                                        \
        {"sh_ball_a", 0, nullptr}, {"sh_ball_b", 0, nullptr}, EFF_DASH("sh_dash"),                           \
            {"lcharge03", 0, nullptr}, {"lcharge04", 0, nullptr}, EFF_NAMES_COMMON                           \
    }

// Lists with equal names still have separate arrays, because each list is loaded and released on
// its own.
KZS_TEXTURE_NAME g_namesTarvo[EFF_TEX_COUNT] = EFF_HERO_NAMES;
KZS_TEXTURE_NAME g_namesDravik[EFF_TEX_COUNT] = EFF_RIVAL_NAMES;
KZS_TEXTURE_NAME g_namesLirra[EFF_TEX_COUNT] = EFF_HERO_NAMES;
KZS_TEXTURE_NAME g_namesMetal[EFF_TEX_COUNT] = EFF_RIVAL_NAMES;

// Appends the number as text without padding, so the caller supplies the zero: "barria_t0" with 9
// gives "barria_t09", and "barria_t" with 10 gives "barria_t10".
#define PLEFF_N(p, n)                                                                                        \
    { p #n, 0, nullptr }
KZS_TEXTURE_NAME g_namesPlayerEff[EFF_TEX_COUNT] = {
    PLEFF_N("barria_n0", 1), PLEFF_N("barria_n0", 2), PLEFF_N("barria_n0", 3), PLEFF_N("barria_n0", 4),
    PLEFF_N("barria_n0", 5), PLEFF_N("barria_n0", 6), PLEFF_N("barria_n0", 7), PLEFF_N("barria_n0", 8),
    PLEFF_N("barria_t0", 1), PLEFF_N("barria_t0", 2), PLEFF_N("barria_t0", 3), PLEFF_N("barria_t0", 4),
    PLEFF_N("barria_t0", 5), PLEFF_N("barria_t0", 6), PLEFF_N("barria_t0", 7), PLEFF_N("barria_t0", 8),
    PLEFF_N("barria_t0", 9), PLEFF_N("barria_t", 10), PLEFF_N("barria_t", 11), PLEFF_N("muteki0", 1),
    PLEFF_N("muteki0", 2),   PLEFF_N("muteki0", 3),   PLEFF_N("muteki0", 4),   PLEFF_N("muteki0", 5),
    PLEFF_N("muteki0", 6),   PLEFF_N("muteki0", 7),   PLEFF_N("muteki0", 8),   {"mutekiball", 0, nullptr},
    {"bubble", 0, nullptr},  PLEFF_N("flame0", 1),    PLEFF_N("flame0", 2),    PLEFF_N("flame0", 3),
    PLEFF_N("flame0", 4),    PLEFF_N("flame0", 5),    PLEFF_N("flame0", 6),    PLEFF_N("flame0", 7),
    PLEFF_N("flame0", 8),    PLEFF_N("flame0", 9),    PLEFF_N("flame", 10),
};

// Pairs a list with the archive that fills it. Rows are looked up by the EFFTEX_ constants, and
// the row number is also what a holder task keeps in userWord.
struct HolderSpec {
    KZS_TEXTURE_LIST* list;
    const char* archive;
};
const HolderSpec kHolders[EFFTEX_LIST_COUNT] = {
    {&EffTexListTarvo, "S_EFFTEX"},
    {&EffTexListDravik, "SH_EFFTEX"},
    {&EffTexListLirra, "LIRRA_EFFTEX"},
    {&EffTexListMetalTarvo, "S_EFFTEX"},
};

// Loads one character list and ties its lifetime to a "ManTex" task, whose dest routine releases
// the list.
void HolderLoad(s32 which) {
    if (EffTexHolder[which]) return; // a second player of the character shares the list
    const HolderSpec& h = kHolders[which];
    // A failed load is only reported. The holder is still created, so the later load calls for
    // this character return early instead of trying and warning again.
    if (TexArchiveLoad(h.archive, h.list) != 1)
        GameLogWarn("effect textures: archive \"%s\" not loaded; the effects drawn from it are left out",
                    h.archive);
    Task* task = TaskNewLinked(0, NullRoutine, "ManTex");
    if (!task) {
        // Without a holder task nothing would release the list later, so it is released here and
        // the slot stays null.
        kzReleaseTextureList(h.list);
        return;
    }
    // EffTexHolderFree finds its list through this number, so it has to be in place before the
    // task can be retired.
    task->userWord = (u32)which;
    task->dest = EffTexHolderFree;
    EffTexHolder[which] = task;
}

// Common body of the three effect-task creators: a level-3 task with a record of the given size
// and, on request, a data1 block. The caller gets a complete task or null.
Task* EffectTaskWith(TaskRoutine exec, u32 size, bool data1) {
    Task* task = EffTaskWithRecord(3, exec, "exec", size);
    if (task && data1 && !(task->data1 = TaskData1New())) {
        TaskRelease(task);
        return nullptr;
    }
    return task;
}
} // namespace

KZS_TEXTURE_LIST EffTexListTarvo = {g_namesTarvo, EFF_TEX_COUNT};
KZS_TEXTURE_LIST EffTexListDravik = {g_namesDravik, EFF_TEX_COUNT};
KZS_TEXTURE_LIST EffTexListLirra = {g_namesLirra, EFF_TEX_COUNT};
KZS_TEXTURE_LIST EffTexListMetalTarvo = {g_namesMetal, EFF_TEX_COUNT};
// A non-null slot means that list has a live holder; HolderLoad uses it to avoid loading twice.
Task* EffTexHolder[EFFTEX_LIST_COUNT];
KZS_TEXTURE_LIST PlayerEffTexList = {g_namesPlayerEff, EFF_TEX_COUNT};

// Binds the list on each call, so a caller gets entries resolved at the time of drawing instead of
// an earlier state.
KZS_TEXTURE_LIST* PlayerEffTex() {
    TexTableListBind(&PlayerEffTexList);
    return &PlayerEffTexList;
}

// Makes the picture current and returns true. On false no list or texture was selected, so callers
// must skip their drawing.
bool PlayerEffPictureSet(s32 entry) {
    KZS_TEXTURE_LIST* list = PlayerEffTex();
    if (!kzTextureListSlot(list, entry, "player effects")) {
        // Said once for each picture: the displays ask every frame.
        static u64 said = 0;
        // The limit of 64 keeps the shift inside the 64-bit mask. The mask is static and not
        // cleared here, so a picture reported once stays quiet in later stages too.
        if (entry >= 0 && (u32)entry < list->count && entry < 64 && !(said & (1ull << entry))) {
            said |= 1ull << entry;
            const char* name = list->entries[entry].name;
            GameLogWarn(
                "player effects: no texture for \"%s\" in the stage's tables; its effects draw nothing",
                name ? name : "");
        }
        return false;
    }
    kzSetTextureList(list);
    kzSetTexture(entry);
    return true;
}

void EffTexLoadTarvo() {
    HolderLoad(EFFTEX_TARVO);
}
void EffTexLoadDravik() {
    HolderLoad(EFFTEX_DRAVIK);
}
void EffTexLoadLirra() {
    HolderLoad(EFFTEX_LIRRA);
}
void EffTexLoadMetalTarvo() {
    HolderLoad(EFFTEX_METAL);
}

// Dest routine of a "ManTex" task. The range check protects the table lookup from a bad userWord.
void EffTexHolderFree(Task* task) {
    const u32 which = task->userWord;
    if (which >= (u32)EFFTEX_LIST_COUNT) return;
    kzReleaseTextureList(kHolders[which].list);
    // Clears the slot only if it still names this task, so a newer holder is not forgotten.
    if (EffTexHolder[which] == task) EffTexHolder[which] = nullptr;
}

// The work record is an EffectWork36 and there is no data1 block; effects that need one use
// EffectTrailTaskCreate.
Task* EffectTaskCreate(TaskRoutine exec) {
    return EffectTaskWith(exec, sizeof(EffectWork36), false);
}

Task* EffectSparkTaskCreate() {
    return EffectTaskWith(FireSparkExec, sizeof(EffectWork36), false);
}

Task* EffectTrailTaskCreate(TaskRoutine exec) {
    return EffectTaskWith(exec, sizeof(EffectTrailRecord), true);
}

// Null for a number out of range as well as for an empty table slot, so callers need just one
// test.
PlayerWork* EffPlayerWork(s32 player) {
    return player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
}

TaskData1* EffPlayerData1(s32 player) {
    return player >= 0 && player < PLAYER_MAX ? PlayerData1Tbl[player] : nullptr;
}

// Takes the centre of the player's first collision shape. When the player, its collision or its
// shapes are missing, out is left as it was, so the caller should give it a starting value.
void PlayerBodyCentre(s32 player, KZS_VECTOR* out) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerTaskTbl[player]) return;
    const TaskData1* d = PlayerData1Tbl[player];
    if (!d || !d->colli || !d->colli->shapes || d->colli->shapeCount == 0) return;
    ColliShapeWorldCenter(d, &d->colli->shapes[0], out);
}

// Like PlayerBodyCentre, leaves out unchanged when there is no player work.
void PlayerEffectPoint(s32 player, KZS_VECTOR* out) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    const bool walker = pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
    *out = pw->nodePos[walker ? 4 : 6];
}

KZS_OBJECT* EffModel(s32 number) {
    return FigureModel(number);
}

// The two charId cases come first because they override the choice by base character. With
// neither, base character 0 gets the Tarvo list and the rest, like a null player, the Dravik list.
KZS_TEXTURE_LIST* EffTexListFor(const PlayerWork* pw) {
    if (!pw) return &EffTexListDravik;
    if (pw->charId == 8) return &EffTexListLirra;
    if (pw->charId == 12) return &EffTexListMetalTarvo;
    return pw->baseChar != 0 ? &EffTexListDravik : &EffTexListTarvo;
}

// Models come in pairs, the stretched form following the plain one: charId 12 gives 436 or 437,
// another character with a non-zero base 84 or 85. A null player, charId 8 and base 0 give 19 or
// 20.
KZS_OBJECT* EffBallModelFor(const PlayerWork* pw, s32 stretch) {
    s32 n = 19;
    if (pw && pw->charId == 12)
        n = 436;
    else if (pw && pw->charId != 8 && pw->baseChar != 0)
        n = 84;
    return EffModel(n + (stretch ? 1 : 0));
}

// Makes a one-entry view into another list without copying the entry, so that list's array must
// outlive the view. A bad list or entry number gives an empty view with count 0.
void EffTexOneSet(KZS_TEXTURE_LIST* one, KZS_TEXTURE_LIST* list, s32 entry) {
    const bool ok = list && list->entries && entry >= 0 && (u32)entry < list->count;
    one->entries = ok ? &list->entries[entry] : nullptr;
    one->count = ok ? 1 : 0;
}

// Set while an effect holds off fog it found on: the restore gives back only what was taken, so
// an effect on a stage or pass drawn without fog leaves the fog off.
static bool g_effFogTaken = false;

// A second call before the restore finds fog already off and leaves the flag set, so one restore
// still brings it back. Under KzFogLock the variable changes but the shader is not touched.
void EffFogOff() {
    if (KzFogEnable) g_effFogTaken = true;
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
}

void EffFogRestore() {
    if (g_effFogTaken) KzFogEnable = 1;
    g_effFogTaken = false;
    // Sent whether or not fog was taken, so the shader matches KzFogEnable again after each
    // restore.
    if (!KzFogLock) ShaderFogSet(KzFogEnable ? KzFogMode : 0, KzFogNear, KzFogFar, KzFogColour);
}

// Replaces the top six bits of the current attribute and keeps the lower 26. It does nothing when
// there is no current texture state.
void EffBlendAdd() {
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x84000000u;
}

// Writes a fixed setting, not the one found before EffBlendAdd; the two differ only in bit 28.
void EffBlendNormal() {
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

// Retires a task from within its own exec: TaskRelease takes over at the next run, and clearing
// both display slots keeps it from being drawn until then.
void EffEnd(Task* task) {
    task->exec = TaskRelease;
    task->disp = nullptr;
    task->disp2 = nullptr;
}

void EffDrawModel(KZS_OBJECT* model) {
    if (!model) return;
    kzSetDrawMatrices();
    kzDrawObjectCallback(model, kzChunkNodeDraw);
}

// Returns the list that was current, to be handed to EffListRestore after drawing. Without a
// texture state nothing is set and null comes back.
KZS_TEXTURE_LIST* EffListBind(KZS_TEXTURE_LIST* list) {
    KZS_TEXTURE_LIST* kept = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    if (kzCurrentTexState) kzSetTextureList(list);
    return kept;
}

void EffListRestore(KZS_TEXTURE_LIST* kept) {
    if (kzCurrentTexState) kzSetTextureList(kept);
}

// Scales GameRandom by 32768, so a result of 16384 becomes 0.5.
f32 EffRandom() {
    return (f32)GameRandom() / 32768.0f;
}

KZS_VECTOR EffUnit(const KZS_VECTOR& v) {
    KZS_VECTOR u;
    kzNormalizeVector(&u, &v);
    return u;
}

// Creates a task with its own record in work16; callers cast that slot to the record type whose
// size they passed. A failed allocation releases the task again, so a returned task has its
// record.
Task* EffTaskWithRecord(s32 level, TaskRoutine exec, const char* name, u32 size) {
    Task* task = TaskNewLinked(level, exec, name);
    if (!task) return nullptr;
    void* record = MemCallocG(1, size, kEffFile, 241);
    if (!record) {
        TaskRelease(task);
        return nullptr;
    }
    task->work16 = static_cast<TaskWork16*>(record);
    task->dest = NullRoutine;
    return task;
}

// Moves one spark a step and returns 1, or retires it and returns 0. The count rises before the
// test: with count 0 and end 10 there are nine moves, and the tenth call ends it.
s32 EffSparkDrift(Task* task, s16* count, s16 end, f32* size, KZS_VECTOR* pos, KZS_VECTOR* vel) {
    if (++*count >= end) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
        return 0;
    }
    *size *= 1.015f;
    pos->x += vel->x;
    pos->y += vel->y;
    pos->z += vel->z;
    // Damping follows the move, so total travel approaches 20 times the starting velocity (1 /
    // 0.05).
    vel->x *= 0.95f;
    vel->y *= 0.95f;
    vel->z *= 0.95f;
    return 1;
}

// The jet becomes a child of the player's task when that exists, otherwise a free level-3 task
// under the given name.
Task* EffJetNew(s32 player, TaskRoutine exec, TaskRoutine display, const char* name, s32 kind, f32 size,
                const EffJetKind* rows) {
    Task* parent = player >= 0 && player < PLAYER_MAX ? PlayerTaskTbl[player] : nullptr;
    Task* task = parent ? TaskSpawnChild(TASK_DATA1, exec, parent) : TaskSpawn(TASK_DATA1, 3, exec, name);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->action = (u8)kind;
    d->index = (u8)player;
    // Kinds 0, 1 and 3 use rows 0, 1 and 2 and other kinds row 3, so the table passed in must have
    // four rows.
    const EffJetKind& row = rows[kind == 0 ? 0 : kind == 1 ? 1 : kind == 3 ? 2 : 3];
    // The scale fields serve as counters here: x is the strength that EffJetFade lowers from 1, y
    // the loss per step and z the drawn size.
    d->scale.x = 1.0f;
    d->scale.y = row.fade;
    // The size argument counts for kind 3 only; other kinds use the row's random size unchanged.
    d->scale.z = (row.size + row.spread * EffRandom()) * (kind == 3 ? size : 1.0f);
    task->disp2 = display;
    task->dest = NullRoutine;
    return task;
}

// Returns 1 when the jet advanced. On 0 the task may already be released, so the caller must not
// touch it further.
s32 EffJetFade(Task* task) {
    TaskData1* d = task->data1;
    // Distance culling applies only to jets without a parent.
    if (!task->parent && SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : 168100.0f))
        return 0;
    if (StageLost) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
        return 0;
    }
    if (d->scale.x <= 0.05f) {
        TaskRelease(task);
        return 0;
    }
    // The index test keeps the shift within the mask bits. While the player's bit is set, strength
    // and timer stand still and the jet outlasts the time stop.
    if (d->index < 8 && (TimeStopMask & (1u << d->index))) return 0;
    // Clamped at 0. With a fade of 0.1 the strength is used up in ten steps, and the next call
    // finds it at or below 0.05 and releases the task.
    d->scale.x = d->scale.x - d->scale.y > 0.0f ? d->scale.x - d->scale.y : 0.0f;
    d->timer++;
    return 1;
}

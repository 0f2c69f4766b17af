// Freed small animals: the tables, the stage's five kinds, the animal task and its spawners.
#include "src/minimal/minimal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzchunkfile.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/animal_counter.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

// Loads the animal models of a stage into five shared slots and runs one task per animal. The
// stage's table row names the type of each slot; an animal's work record keeps its slot number,
// through which it reaches the model, textures and motion. MinimalExec tests for a catch first and
// then moves the animal by its mode: hidden, flying and jumping animals end up following the
// nearest player, while circling and standing ones keep their mode. Capture updates the SET entry
// and the player's counter and leaves the task to retire on a later run. MinimalModelsLoad must
// have filled the slots for anything to be drawn.
const MinimalTypeRow MinimalTypeTable[MINIMAL_TYPE_COUNT] = {
    {"PEN", 0.75f},  {"GOMA", 0.45f}, {"RAKO", 0.45f}, {"USA", 0.42f},  {"CHIT", 0.45f}, {"INO", 0.45f},
    {"KUMA", 0.45f}, {"TORA", 0.45f}, {"GORI", 0.45f}, {"KUJA", 0.45f}, {"OUM", 0.45f},  {"KON", 0.45f},
    {"SKA", 0.45f},  {"SHEP", 0.38f}, {"ARA", 0.45f},  {"HAN", 0.45f},  {"BONE", 0.45f}, {"BATMAN", 0.45f},
    {"DRA", 0.45f},  {"UNI", 0.45f},  {"PHEN", 0.45f},
};

// Indexed by stage number, then slot. Row 3 is {3, 4, 10, 14, 15}, so stage 3 loads USA, CHIT,
// OUM, ARA and HAN. A row of zeros is not an empty one: it gives type 0 (PEN) to all five slots.
const u8 MinimalStageTable[MINIMAL_STAGE_ROWS][MINIMAL_SLOT_COUNT] = {
    {0, 0, 0, 0, 0},    {0, 0, 0, 0, 0},     {0, 0, 0, 0, 0},    {3, 4, 10, 14, 15},  {9, 10, 6, 12, 18},
    {4, 5, 17, 16, 15}, {6, 7, 11, 13, 20},  {0, 1, 11, 12, 18}, {10, 11, 7, 14, 20}, {7, 8, 2, 13, 19},
    {1, 0, 9, 14, 20},  {8, 7, 3, 12, 18},   {1, 2, 4, 13, 20},  {14, 3, 12, 13, 19}, {4, 5, 1, 14, 19},
    {0, 0, 0, 0, 0},    {9, 11, 4, 13, 18},  {5, 3, 8, 13, 20},  {2, 0, 9, 13, 19},   {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},    {10, 9, 17, 14, 16}, {6, 7, 1, 12, 20},  {0, 2, 7, 12, 15},   {11, 10, 5, 14, 18},
    {7, 8, 3, 12, 16},  {8, 6, 10, 12, 15},  {3, 5, 17, 14, 16}, {11, 9, 17, 13, 16}, {0, 0, 0, 0, 0},
    {9, 11, 0, 13, 18}, {3, 0, 8, 14, 19},   {0, 1, 3, 13, 20},  {0, 0, 0, 0, 0},     {4, 3, 10, 12, 18},
    {1, 2, 6, 14, 20},  {6, 8, 1, 12, 19},   {5, 4, 11, 12, 18}, {1, 2, 4, 14, 19},   {0, 0, 0, 0, 0},
    {2, 0, 7, 12, 20},  {0, 0, 0, 0, 0},     {0, 0, 0, 0, 0},    {3, 4, 2, 13, 19},   {10, 9, 8, 14, 20},
    {0, 0, 0, 0, 0},
};

// Shared by all animals of a slot, which own none of it. A filled slot is kept by
// MinimalModelsLoad until MinimalModelsFree clears it.
MinimalSlot MinimalSlots[MINIMAL_SLOT_COUNT];

namespace {
const char kFile[] = "minimal";
const f32 kDefaultCull = 168100.0f;
const SeId kSeFreed = 0x8010;
// A full turn is 65536 angle units, so a quarter turn of about 1.5708 radians becomes 16384
// (0x4000).
const f32 kRadToAngle = 65536.0f / 6.2831855f;

const ColliShape kAnimalShape = {
    12, COLLI_FORM_SPHERE, 0x92, 0x0C, 0x8000, {0.0f, 2.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, {0, 0, 0}};

// The bubble that carries an animal released by an enemy, from the data module.
DataExportCache g_bubble = {};

// Callers treat any axis value other than 3 as reversed gravity: speeds change sign, the ceiling
// takes the place of the floor and the model is turned over.
bool UpNormal() {
    return GravityAxis == 3;
}

// Callers scale this as a fraction from 0 up to but not including 1: a draw of 24576 gives 0.75,
// and times 4 that is slot 3.
f32 Fraction() {
    return (f32)GameRandom() / 32768.0f;
}

// dx comes first, so heading 0 points along +z and 0x4000 along +x. This matches the sine for x
// and cosine for z used when moving.
KZS_ANGLE HeadingTo(f32 dx, f32 dz) {
    return kzFloatToInt(std::atan2(dx, dz) * kRadToAngle);
}

// Built byte by byte, so neither the host's byte order nor the alignment matters: 00 00 01 20
// reads as 288.
u32 BeWord(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

// The textures are released before the block that lists them is freed. Resetting the slot at the
// end makes a second clear harmless and lets MinimalModelsLoad fill it again.
void SlotClear(MinimalSlot& s) {
    if (s.texList) {
        kzReleaseTextureList(s.texList);
        MemFreeG(s.texList, kFile, 402);
    }
    if (s.model) ChunkObjectRelease(s.model);
    if (s.motion) ChunkObjectRelease(s.motion);
    s = {};
}

// The point an animal is caught at: in the circling mode the point on its circle.
KZS_VECTOR CatchPoint(const TaskData1* d, const MinimalWork* w) {
    KZS_VECTOR p = d->pos;
    if (w->mode == MINIMAL_CIRCLING) {
        // scale.x is the radius here, while a hidden animal uses the same field as its trigger
        // distance. With radius 20 and angle 0x4000 the point lies 20 units along +x from the
        // centre. AnimalDraw uses this function too, so the animal is caught where it is seen.
        p.x += d->scale.x * kzSin(w->angle);
        p.z += d->scale.x * kzCos(w->angle);
    }
    return p;
}

// Tests an upright cylinder around the player's position, comparing squared distances to avoid a
// root. The radius is 7 in general, 11 for base character 6 and 12 for 7. An animal 6 and 5 units
// away on x and z gives 61, which misses the limit of 49 but is inside 121. The height range is
// uneven, reaching 5 below and 10, 15 or 18 above.
bool Caught(const KZS_VECTOR& at, s32 player) {
    const TaskData1* pd = PlayerData1Tbl[player];
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!pd || !pw) return false;
    const f32 dx = at.x - pd->pos.x, dz = at.z - pd->pos.z, dy = at.y - pd->pos.y;
    const f32 h = dx * dx + dz * dz;
    if (pw->baseChar == 6) return h < 121.0f && dy > -5.0f && dy < 15.0f;
    if (pw->baseChar == 7) return h < 144.0f && dy > -5.0f && dy < 18.0f;
    return h < 49.0f && dy > -5.0f && dy < 10.0f;
}

// Does the bookkeeping of one catch. The popup, the SET flags and the effect apply to uncounted
// animals too; just the counter is skipped for them.
void Capture(Task* task, MinimalWork* w, s32 player) {
    TaskData1* d = task->data1;
    BonusPopupAdd(player, w->type);
    if (SetStatus* s = task->setStatus) {
        // Recorded in the SET entry rather than the task, because the task is about to retire.
        s->flags |= MINIMAL_FREED;
        s->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    }
    MinimalCaptureEffectCreate(&d->pos);
    Task* counter = (player >= 0 && player < 2) ? MinimalCounterTasks[player] : nullptr;
    if (!(d->status & MINIMAL_UNCOUNTED) && counter && counter->data1) {
        TaskData1* c = counter->data1;
        // In the counter's record ang[0] is the count and ang[1] the limit. With 19 of 20, this
        // catch reaches 20 and selects the bonus action; a count past the limit is pulled back to
        // it.
        c->ang[0]++;
        if (c->ang[0] >= c->ang[1]) {
            c->ang[0] = c->ang[1];
            c->action = ANIMAL_COUNTER_BONUS;
        } else {
            c->action = ANIMAL_COUNTER_SHOW;
        }
    }
    // Action 2 makes MinimalExec retire the task on a later run, since it returns straight after
    // this call.
    d->action = 2;
}

// Offers action 42 to each player nearer than scale.x, renewing the offer on every step. The
// animal appears once such a player is actually in action 42, thrown up against gravity and
// protected by the timer for 60 steps.
void Hidden(TaskData1* d, MinimalWork* w) {
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        const TaskData1* pd = PlayerData1Tbl[i];
        PlayerWork* pw = PlayerWorkTbl[i];
        if (!PlayerTaskTbl[i] || !pd || !pw) continue;
        const f32 dx = pd->pos.x - d->pos.x, dy = pd->pos.y - d->pos.y, dz = pd->pos.z - d->pos.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) >= d->scale.x) continue;
        pw->offerExtra = 42;
        if (pd->action == 42) {
            w->mode = MINIMAL_FOLLOWING;
            w->timer = 60;
            w->vy = UpNormal() ? 2.5f : -2.5f;
        }
    }
}

void Flying(TaskData1* d, MinimalWork* w) {
    d->timer++;
    if (d->timer < 600) {
        // 546 units per step make one bob in about 120 steps (120 * 546 = 65520). The extra 0.008
        // sinks the animal about 4.8 units over the 600 steps.
        d->pos.y += kzSin((KZS_ANGLE)(d->timer * 546)) * 0.1f - 0.008f;
        d->pos.z += kzCos(d->ang[1]) * 0.1f;
        d->pos.x += kzSin(d->ang[1]) * 0.1f;
        // Turning 218 units per step closes a horizontal circle in about 300 steps.
        d->ang[1] += 218;
    } else {
        d->timer = 0;
        // MinimalSpawnFlying leaves vy at zero, so gravity turns it downward in the first jumping
        // step and the animal goes on to following at once.
        w->mode = MINIMAL_JUMPING;
    }
}

// Gravity takes 0.1 from the speed per step, so a launch at 2.5 rises for about 25 steps and some
// 30 units before the sign changes and following begins. Reversed gravity mirrors the signs and
// tests the floor instead.
void Jumping(TaskData1* d, MinimalWork* w) {
    if (UpNormal()) {
        w->vy = std::fmax(w->vy - 0.1f, -2.5f);
        d->pos.y += w->vy;
        const f32 ceiling = MinimalCeilingHeight(&d->pos);
        // Keeps 2 units of room below the ceiling. The speed is left alone, so the animal stays
        // pressed there until gravity has used it up.
        if (d->pos.y + 2.0f > ceiling) d->pos.y = ceiling - 2.0f;
        if (w->vy < 0.0f) w->mode = MINIMAL_FOLLOWING;
    } else {
        w->vy = std::fmin(w->vy + 0.1f, 2.5f);
        d->pos.y += w->vy;
        const f32 floor = MinimalFloorHeight(&d->pos);
        if (d->pos.y - 2.0f < floor) d->pos.y = floor + 2.0f;
        if (w->vy > 0.0f) w->mode = MINIMAL_FOLLOWING;
    }
}

void Following(TaskData1* d, MinimalWork* w) {
    const TaskData1* pd = PlayerData1Tbl[NearestPlayer(&d->pos)];
    if (!pd) return;
    // Types 9 to 11 (KUJA, OUM, KON) fly straight at a point 5 units from the player on the side
    // away from gravity. They return before the gravity and land code, so vy and the floor do not
    // affect them.
    if (w->type >= 9 && w->type <= 11) {
        const KZS_VECTOR aim = {pd->pos.x, pd->pos.y + (UpNormal() ? 5.0f : -5.0f), pd->pos.z};
        const f32 dx = aim.x - d->pos.x, dy = aim.y - d->pos.y, dz = aim.z - d->pos.z;
        const f32 len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Guards the division when the animal is exactly at its target; it then stays put for the
        // step.
        if (len > 0.0f) {
            d->pos.x += dx / len * 0.2f;
            d->pos.y += dy / len * 0.2f;
            d->pos.z += dz / len * 0.2f;
        }
        d->ang[1] = HeadingTo(dx, dz);
        return;
    }
    const f32 dx = pd->pos.x - d->pos.x, dz = pd->pos.z - d->pos.z;
    d->ang[1] = HeadingTo(dx, dz);
    const f32 len = std::sqrt(dx * dx + dz * dz);
    KZS_VECTOR next = d->pos;
    if (len > 0.0f) {
        next.x += dx / len * 0.2f;
        next.z += dz / len * 0.2f;
    }
    if (UpNormal()) {
        // Gravity has just returned to normal: the animal is moved 2 units off the surface it was
        // on before the land is probed.
        if (w->lastUpAxis != 3) d->pos.y -= 2.0f;
        w->vy = std::fmax(w->vy - 0.1f, -2.5f);
        // Probes the floor under the next spot from 0.2 above the animal, so that a floor level
        // with it or slightly higher is still found below the point.
        const KZS_VECTOR probe = {next.x, d->pos.y + 0.2f, next.z};
        const f32 floor = MinimalFloorHeight(&probe);
        // A floor higher than the animal refuses the walk and the fall of this step; the heading
        // and vy have already been updated.
        if (d->pos.y < floor) return;
        d->pos.x = next.x;
        d->pos.z = next.z;
        d->pos.y += w->vy;
        // Landing snaps to the floor and drops the speed. A standing animal repeats this each
        // step: vy becomes -0.1, the position dips below the floor and is put back.
        if (d->pos.y < floor) {
            d->pos.y = floor;
            w->vy = 0.0f;
        }
    } else {
        // The mirrored case: the ceiling is the ground, falling is upward and the probe starts 0.2
        // below the animal.
        if (w->lastUpAxis != GravityAxis) d->pos.y += 2.0f;
        w->vy = std::fmin(w->vy + 0.1f, 2.5f);
        const KZS_VECTOR probe = {next.x, d->pos.y - 0.2f, next.z};
        const f32 ceiling = MinimalCeilingHeight(&probe);
        if (d->pos.y > ceiling) return;
        d->pos.x = next.x;
        d->pos.z = next.z;
        d->pos.y += w->vy;
        if (d->pos.y > ceiling) {
            d->pos.y = ceiling;
            w->vy = 0.0f;
        }
    }
}

void Animate(MinimalWork* w) {
    const MinimalSlot& s = MinimalSlots[w->slot];
    if (s.motion) {
        w->frame += s.motionSpeed;
        const f32 count = (f32)s.motion->frameCount;
        // Subtracting the length instead of resetting keeps the fraction: with 30 frames, 29.8 +
        // 0.45 = 30.25 wraps to 0.25. A motion without frames is not wrapped.
        if (count > 0.0f && w->frame >= count) w->frame -= count;
    }
    // Stored after the mode's step, so Following can compare it with the current axis. A time stop
    // skips this, and a change made meanwhile is still noticed afterwards.
    w->lastUpAxis = GravityAxis;
}

void ModelDraw(const MinimalWork* w) {
    const MinimalSlot& s = MinimalSlots[w->slot];
    if (!s.model) return;
    kzSetTextureList(s.texList);
    kzScale(1.4f, 1.4f, 1.4f);
    // Half a turn around z puts the feet toward the ceiling when gravity is reversed.
    if (!UpNormal()) kzRotateZ(kzMatrixStack.current, 0x8000);
    if (s.motion)
        kzDrawMeshMotion(s.motion, s.model, w->frame);
    else
        kzDrawMeshObject(s.model);
}

// Places the matrix and draws the animal; false when nothing is drawn (hidden or blinking).
void AnimalDraw(const TaskData1* d, const MinimalWork* w) {
    if (!kzPushMatrix()) return;
    if (w->mode == MINIMAL_CIRCLING) {
        const KZS_VECTOR p = CatchPoint(d, w);
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        // The quarter turn makes it face along the circle: at angle 0 it stands on the +z side and
        // looks toward +x, the way a growing angle carries it.
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(w->angle + 0x4000));
    } else {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
    }
    ModelDraw(w);
    kzPopMatrix();
}

// Allocates the zeroed work record, ties it to the task and installs the four routines, among them
// MinimalDestroy, which frees the record. On null nothing has been installed and the caller
// releases the task. The type is fixed here from the current stage.
MinimalWork* WorkNew(Task* task, s32 slot, s32 mode) {
    MinimalWork* w = static_cast<MinimalWork*>(MemCallocG(1, sizeof(MinimalWork), kFile, 560));
    if (!w) return nullptr;
    w->mode = mode;
    w->slot = slot;
    w->type = MinimalStageType(slot);
    w->lastUpAxis = GravityAxis;
    SlotSet(task->work16, w);
    task->exec = MinimalExec;
    task->disp = MinimalDisplay;
    task->disp3 = MinimalDisplay3;
    task->dest = MinimalDestroy;
    return w;
}

s32 RandomPairSlot(s32 first) {
    return first + (Fraction() < 0.5f ? 0 : 1);
}

void CaptureEffectExec(Task* task) {
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    TaskRetire(task);
}
} // namespace

// An unknown slot gives type 0 and an unlisted stage uses row 0, so the result is always a valid
// index into MinimalTypeTable.
s32 MinimalStageType(s32 slot) {
    if (slot < 0 || slot >= MINIMAL_SLOT_COUNT) return 0;
    const s32 row = (StageNumber >= 0 && StageNumber < MINIMAL_STAGE_ROWS) ? StageNumber : 0;
    return MinimalStageTable[row][slot];
}

// Accepts null, so MinimalSpawn can pass on the result of a failed MinimalCreate unchecked.
MinimalWork* MinimalWorkOf(const Task* task) {
    return task ? SlotAs<MinimalWork*>(task->work16) : nullptr;
}

// Fills one slot from an image holding a 32-byte header, the model, the texture archive and an
// optional motion. A missing model or list block fails the load, while bad textures or a bad
// motion cost just that part. The image is a temporary buffer freed before returning.
s32 MinimalSlotLoad(s32 slot, const char* fileName, f32 motionSpeed) {
    if (slot < 0 || slot >= MINIMAL_SLOT_COUNT) return 0;
    MinimalSlot& s = MinimalSlots[slot];
    u32 size = 0;
    u8* image = static_cast<u8*>(FilePrsLoadNewSized(fileName, &size));
    if (!image) {
        GameLogWarn("minimal: %s could not be loaded; its animals draw nothing", fileName);
        return 0;
    }
    bool ok = false;
    // A loop that runs once, so that each break leads to the shared cleanup below.
    do {
        // Also makes the size - 32 below impossible to wrap around in unsigned arithmetic.
        if (size < 32) {
            GameLogWarn("minimal: %s is shorter than its header", fileName);
            break;
        }
        //! Only words 1 and 2 of the header are read.
        const u32 archiveAt = BeWord(image + 4), motionAt = BeWord(image + 8);
        // Written as subtractions because adding two large offsets could overflow and pass. The
        // first test has to come first: it ensures that size - 32 - archiveAt does not wrap.
        if (archiveAt > size - 32 || motionAt > size - 32 - archiveAt) {
            GameLogWarn("minimal: %s names offsets past its end (%u, %u of %u bytes)", fileName, archiveAt,
                        motionAt, size);
            break;
        }
        // The archive offset counts from the end of the header and the motion offset from the
        // archive. Words of 4096 and 2048 put the archive at byte 4128 and the motion at 6176.
        const u32 archive = 32 + archiveAt, motion = archive + motionAt;
        ByteSwapBegin();
        u32 pos = 32, tag = 0;
        s.model = static_cast<KZS_OBJECT*>(ReadChunkFile(image, archive, &pos, &tag));
        // The block must hold at least one whole node before ByteSwapMeshObjectTree reads it as
        // one.
        if (s.model && !ConvertSpanValid(s.model, sizeof(KZS_OBJECT))) {
            GameLogWarn("minimal: %s has a model shorter than a node", fileName);
            ChunkObjectRelease(s.model);
            s.model = nullptr;
        }
        if (s.model) ByteSwapMeshObjectTree(s.model);
        // Ends the swap before the model check, so that the break cannot leave it open.
        ByteSwapEnd();
        if (!s.model) {
            GameLogWarn("minimal: %s has no model", fileName);
            break;
        }
        s.texList = static_cast<KZS_TEXTURE_LIST*>(
            MemCallocG(1, sizeof(KZS_TEXTURE_LIST) + MINIMAL_TEX_MAX * sizeof(KZS_TEXTURE_NAME), kFile, 361));
        if (!s.texList) break;
        // The entries lie directly behind the list header in the same block, so the single free in
        // SlotClear covers both.
        s.texList->entries = reinterpret_cast<KZS_TEXTURE_NAME*>(s.texList + 1);
        if (kzLoadTextureArchive(image + archive, motion - archive, s.texList, MINIMAL_TEX_MAX) != 1)
            GameLogWarn("minimal: %s has a bad texture archive", fileName);
        if (s.motion) {
            s.motion = nullptr; //! a slot that still holds a motion is left without one
        } else if (motion < size) {
            // Reached when bytes remain after the archive. A file ending exactly at the motion
            // offset is valid and leaves an unanimated model.
            ByteSwapBegin();
            pos = motion;
            s.motion = static_cast<KZS_MOTION*>(ReadChunkFile(image, size, &pos, &tag));
            // A chunk of another kind or without data is dropped; the model still draws without
            // motion.
            if (s.motion && (tag != KZCHUNK_MOTION || !s.motion->data)) {
                GameLogWarn("minimal: %s has no motion where its header says", fileName);
                ChunkObjectRelease(s.motion);
                s.motion = nullptr;
            }
            if (s.motion) {
                ByteSwapMotionHeader(s.motion);
                ByteSwapMotion(s.motion);
            }
            ByteSwapEnd();
        }
        s.motionSpeed = motionSpeed;
        ok = true;
    } while (false);
    FileFree(image);
    // Gives back whatever a failed load had already put in the slot, so it is never left half
    // filled.
    if (!ok) SlotClear(s);
    return ok ? 1 : 0;
}

// The counters are created before the stage test, so stages above 60 have them even though no
// models are loaded there.
void MinimalModelsLoad() {
    if (TwoPlayerMode) {
        MinimalCounterCreate(0);
        MinimalCounterCreate(1);
    } else {
        MinimalCounterCreate(0);
    }
    if (StageNumber > 60) return;
    // Slots of one kind share a file: one that did not load is not tried (nor reported) again
    // in this load.
    const MinimalTypeRow* refused[MINIMAL_SLOT_COUNT] = {};
    s32 refusedCount = 0;
    for (s32 i = 0; i < MINIMAL_SLOT_COUNT; i++) {
        // A slot that still has its model is kept as it is.
        if (MinimalSlots[i].model) continue;
        // The row's address identifies the kind, as the table has one row per type. On a stage
        // with a row of zeros, one failed PEN file stops the other four slots from trying it.
        const MinimalTypeRow& row = MinimalTypeTable[MinimalStageType(i)];
        bool tried = false;
        for (s32 k = 0; k < refusedCount; k++)
            tried = tried || refused[k] == &row;
        if (tried) continue;
        char name[32];
        std::snprintf(name, sizeof(name), "MINIMAL_%s.PRS", row.name);
        // At most one entry is added per slot, so the array of five cannot overflow.
        if (!MinimalSlotLoad(i, name, row.motionSpeed)) refused[refusedCount++] = &row;
    }
}

// Cleared slots hold null pointers, so an animal still running afterwards draws nothing instead of
// using freed data.
void MinimalModelsFree() {
    for (s32 i = MINIMAL_SLOT_COUNT - 1; i >= 0; i--)
        SlotClear(MinimalSlots[i]);
    //! The counters go with the stage, so that the next stage makes fresh ones with the count
    //! their destructor carried over.
    for (Task*& c : MinimalCounterTasks)
        if (c) TaskRelease(c);
}

// Sets up a placed animal from the nibbles of its x angle: bits 8-11 select the mode, 4-7 the slot
// group and 0-3 the choice within it. 0x0121 gives a standing animal (1), the first pair (2) and
// its second member (1), so slot 1. Group 0 is the rare slot 4; groups above 2 draw from slots
// 0-3.
void MinimalSetCreate(Task* task) {
    TaskData1* d = task->data1;
    const u32 rx = (u16)d->ang[0];
    const u32 sel = (rx >> 8) & 0xF, group = (rx >> 4) & 0xF, choice = rx & 0xF;
    const s32 mode = sel == 1 ? MINIMAL_STANDING : sel == 2 ? MINIMAL_HIDDEN : MINIMAL_CIRCLING;
    s32 slot;
    if (group == 0)
        slot = 4;
    else if (group == 1)
        slot = choice == 0 ? 2 : choice == 1 ? 3 : RandomPairSlot(2);
    else if (group == 2)
        slot = choice == 0 ? 0 : choice == 1 ? 1 : RandomPairSlot(0);
    else
        slot = (s32)(Fraction() * 4.0f) & 3;
    MinimalWork* w = WorkNew(task, slot, mode);
    if (!w) {
        TaskRelease(task);
        return;
    }
    // The placed y angle becomes the starting point on the circle; ang[2] is later added to it per
    // step.
    w->angle = d->ang[1];
    d->timer = 0;
}

// Creates an animal at run time with a collider and a random heading. If the work record or the
// collider cannot be had, the task is released and null returned.
Task* MinimalCreate(f32 x, f32 y, f32 z, s32 slot, s32 mode) {
    Task* t = TaskSpawn(TASK_DATA1, 3, MinimalExec, "Minimal_Exec");
    if (!t) return nullptr;
    if (!t->data1 || !WorkNew(t, slot, mode) || !ColliAttach(t, &kAnimalShape, 1, 3)) {
        TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->pos = {x, y, z};
    d->ang[1] = (KZS_ANGLE)(s32)(Fraction() * 65536.0f);
    d->scale.z = 1.0f;
    return t;
}

// Uses the same numbering as the placement groups: 1 draws from slots 2-3 and 2 from slots 0-1,
// while other values give the rare slot 4.
s32 MinimalKindPick(s32 type) {
    if (type == 1) return RandomPairSlot(2);
    if (type == 2) return RandomPairSlot(0);
    return 4;
}

// Throws the animal up at 2.5 against gravity; it blinks and cannot be caught for its first 60
// steps. The sound plays even when no task could be made.
Task* MinimalSpawn(s32 type, f32 x, f32 y, f32 z) {
    Task* t = MinimalCreate(x, y, z, MinimalKindPick(type), MINIMAL_JUMPING);
    if (MinimalWork* w = MinimalWorkOf(t)) {
        w->vy = UpNormal() ? 2.5f : -2.5f;
        w->timer = 60;
    }
    const KZS_VECTOR at = {x, y, z};
    SeStartAt(kSeFreed, &at, nullptr, 0, 120);
    return t;
}

// The bit is read at the time of the catch, so setting it after creation is early enough.
Task* MinimalSpawnUncounted(s32 type, f32 x, f32 y, f32 z) {
    Task* t = MinimalSpawn(type, x, y, z);
    if (t && t->data1) t->data1->status |= MINIMAL_UNCOUNTED;
    return t;
}

// Draws from slots 0-3, so the rare kind does not appear in a bubble. The work timer stays 0;
// MinimalExec protects flying animals by their flight time instead.
Task* MinimalSpawnFlying(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t =
        MinimalCreate(position->x, position->y, position->z, (s32)(Fraction() * 4.0f) & 3, MINIMAL_FLYING);
    SeStartAt(kSeFreed, position, nullptr, 0, 120);
    return t;
}

Task* MinimalSpawnFlyingUncounted(const KZS_VECTOR* position) {
    Task* t = MinimalSpawnFlying(position);
    if (t && t->data1) t->data1->status |= MINIMAL_UNCOUNTED;
    return t;
}

// The order matters. The catch test precedes the time stop check, so animals can be caught while
// time stands still, and the blink timer keeps running as well. Movement and animation come last
// and are frozen by it.
void MinimalExec(Task* task) {
    if (SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kDefaultCull)) return;
    TaskData1* d = task->data1;
    MinimalWork* w = MinimalWorkOf(task);
    if (!d || !w) return;
    // Counts down before the catch test, so a timer of 60 allows a catch on the 60th run that gets
    // past the culling.
    if (w->timer > 0) w->timer--;
    if (d->action == 2) {
        TaskRetire(task);
        return;
    }
    if (d->action == 0) {
        d->scale.z = 1.0f;
        d->action = 1;
    }
    const bool catchable =
        w->mode != MINIMAL_HIDDEN && w->timer == 0 && !(w->mode == MINIMAL_FLYING && d->timer < 10);
    if (catchable) {
        const KZS_VECTOR at = CatchPoint(d, w);
        const s32 player = TwoPlayerMode ? NearestPlayer(&at) : 0;
        if (Caught(at, player)) {
            Capture(task, w, player);
            return;
        }
    }
    // Modes from hidden upward enlist their collider if they have one. MinimalCreate attaches one;
    // MinimalSetCreate does not.
    if (w->mode >= MINIMAL_HIDDEN && d->colli) ColliEnlist(task);
    if (TimeStopMask) return;
    switch (w->mode) {
    case MINIMAL_CIRCLING:
        w->angle += d->ang[2];
        break;
    case MINIMAL_HIDDEN:
        Hidden(d, w);
        break;
    case MINIMAL_FLYING:
        Flying(d, w);
        break;
    case MINIMAL_JUMPING:
        Jumping(d, w);
        break;
    case MINIMAL_FOLLOWING:
        Following(d, w);
        break;
    default:
        break;
    }
    Animate(w);
}

void MinimalDisplay(Task* task) {
    const MinimalWork* w = MinimalWorkOf(task);
    // Odd timer values skip the drawing, which makes the animal blink on alternate steps until the
    // timer reaches 0.
    if (!w || !task->data1 || w->mode == MINIMAL_HIDDEN || (w->timer & 1)) return;
    AnimalDraw(task->data1, w);
}

// Draws the bubble 2.5 units above a flying animal's position, then the animal itself under the
// same blink rule as MinimalDisplay.
void MinimalDisplay3(Task* task) {
    const MinimalWork* w = MinimalWorkOf(task);
    const TaskData1* d = task->data1;
    if (!w || !d) return;
    // The bubble draws with the session's archive of that name (none without it).
    if (w->mode == MINIMAL_FLYING && SessionTextureListSet("VENDRADRIVE_TEX") && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 2.5f, d->pos.z);
        if (auto* bubble = static_cast<KZS_OBJECT*>(DataExportOnce(&g_bubble, "object_minimal_bubble", "animal bubble")))
            kzDrawObjectCallback(bubble, kzNodeDrawModel);
        kzPopMatrix();
    }
    if (w->mode == MINIMAL_HIDDEN || (w->timer & 1)) return;
    AnimalDraw(d, w);
}

void MinimalDestroy(Task* task) {
    MinimalWork* w = MinimalWorkOf(task);
    // Unhooked before the free, so MinimalWorkOf can no longer return the freed record.
    task->work16 = nullptr;
    if (w) MemFreeG(w, kFile, 1210);
}

void MinimalCaptureEffectCreate(const KZS_VECTOR* point) {
    Task* t = TaskSpawn(TASK_DATA1, 3, CaptureEffectExec, "MinimalCaptureEffect_Exec");
    if (t && t->data1 && point) t->data1->pos = *point;
}

// Asks the land objects gathered around the point one by one and keeps the lowest ceiling. The
// 1e10 returned when there is none lets callers compare without a special case: Jumping does not
// clamp.
f32 MinimalCeilingHeight(const KZS_VECTOR* point) {
    f32 best = 1e10f;
    const s32 n = LandObjGather(point->x, point->y, point->z, 10.0f);
    for (s32 i = 0; i < n; i++) {
        // Built anew for each object, so a hit on the previous one cannot carry over.
        LandUpDownQuery q = {};
        q.pos = *point;
        LandRayUpDown(LandNearList[i].object, &q);
        if (q.ceiling.hit && q.ceiling.height < best) best = q.ceiling.height;
    }
    return best;
}

// The counterpart for floors, keeping the highest. Over a gap the -1e10 lets a following animal go
// on falling, at no more than 2.5 per step.
f32 MinimalFloorHeight(const KZS_VECTOR* point) {
    f32 best = -1e10f;
    const s32 n = LandObjGather(point->x, point->y, point->z, 10.0f);
    for (s32 i = 0; i < n; i++) {
        LandUpDownQuery q = {};
        q.pos = *point;
        LandRayUpDown(LandNearList[i].object, &q);
        if (q.floor.hit && q.floor.height > best) best = q.floor.height;
    }
    return best;
}

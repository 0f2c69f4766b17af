// The "PEMU" task: creation from a garden slot, the per-frame exec, display and destructor, and
// the small slot queries shared by the garden and the behaviours.
#include "src/Pemu/pemu.h"

#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/random.h"
#include "src/stagelight.h"

// Builds a creature task around a garden slot, steps and draws it every frame, and tears it down
// again. CreatePemu settles which slot the task uses, fills it, then hangs the exec, display and
// destructor routines on the task. Each frame PemuExec runs the behaviour first and the body step
// second, and the display routines choose a drawing path by the slot's form. The task either
// borrows the caller's slot or owns an allocated one, and slotOwned carries that choice through to
// PemuFree. The rest converts slots to and from compact summaries and answers questions about
// kind, stats and known bits.
s32 PemuCreatedCount = 0;

namespace {
// CreatePemu hands this table to ColliAttach with a literal count of 5, so adding or removing an
// entry means changing that call too.
const ColliShape kPemuShapes[5] = {
    {145, COLLI_FORM_CYLINDER, 0x70, 0, 0x782008, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {129, COLLI_FORM_SPHERE, 0x07, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 1.5f, 2.5f, 0.7f, 0, {0, 0, 0}},
    {146, COLLI_FORM_CYLINDER, 0x70, 0, 0x782008, {0.0f, 2.0f, 0.0f}, 5.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {149, COLLI_FORM_SPHERE, 0x70, 0xEE, 0x2410, {0.0f, 2.0f, 3.7f}, 2.8f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x70, 0, 0x2410, {0.0f, 2.0f, 0.0f}, 1.4f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// CreatePemu asks this twice: these areas give task level 4 and the ball in disp2, the others
// level 2 and the ball in disp3. Both choices must follow the same list.
bool StageArea(s32 area) {
    return area == 5 || area == 8 || area == 10 || area == 11 || area == 12;
}

} // namespace

// Tenths as an integer, truncated toward zero: the reach of 3.0 that CreatePemu passes becomes 30,
// and 0.25 would become 2.
s32 CharScale(f32 value) {
    return static_cast<s32>(value * 10.0f);
}

// The file and line passed on are those of this call, whichever caller asked for the task.
Task* PemuTaskNew(s32 level, TaskRoutine exec, const char* name) {
    PemuWork* w;
    return AlTaskWithRecord(level, exec, name, &w, __FILE__, __LINE__);
}

// Returns null when no move record can be made. CreatePemu then carries on without one, and skips
// the attribute setup that depends on it.
MoveWork* PemuBodyMoveCreate(Task* task, f32 gravity, f32 friction, f32 reach) {
    MoveWork* m = MoveWorkCreate(task);
    if (!m) return nullptr;
    m->gravity = gravity;
    m->probeHeight = 3.0f;
    m->ownerParam180 = 1.5f;
    m->footOffset = -3.0f;
    m->groundBounce = 0.7f;
    m->groundFriction = friction;
    m->owner76[0] = static_cast<u32>(CharScale(reach));
    return m;
}

// Three cases: a private copy of the given slot, the given slot itself, or a blank slot with new
// genes when none is given. The first and last set slotOwned so that PemuFree releases the memory.
// A null return means the allocation failed.
PemuSlot* PemuSlotAdopt(Task* task, PemuSlot* slot, s32 copy) {
    PemuWork* w = PemuWorkOf(task);
    if (slot && copy) {
        w->slot = static_cast<PemuSlot*>(MEM_CALLOC(1, sizeof(PemuSlot)));
        // The allocation is zeroed, so whatever lies past PEMU_SLOT_USED reads as zero in the
        // copy.
        if (w->slot) std::memcpy(w->slot, slot, PEMU_SLOT_USED);
        w->slotOwned = 1;
    } else if (slot) {
        w->slot = slot;
    } else {
        w->slot = static_cast<PemuSlot*>(MEM_CALLOC(1, sizeof(PemuSlot)));
        if (w->slot) PemuGenesNew(w->slot->genes);
        w->slotOwned = 1;
    }
    return w->slot;
}

void PemuSlotFirstValues(PemuSlot* slot) {
    // A nonzero first gene marks a slot that already has its values; going on would overwrite a
    // grown creature with starting ones.
    if (slot->genes[0] != 0) return;
    slot->homeArea = static_cast<u8>(GardenArea);
    PemuSlotNewInit(slot->genes, slot);
}

void PemuMotionTableInit(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    auto* table = static_cast<MotionEntry*>(GetDataExport("al_motion_table"));
    MotionCtrlInit(&w->motion, table);
}

// With copy set, later changes stay in the task's own slot; without it they land directly in the
// caller's. Returns null when the slot is refused, or when the task or the slot memory cannot be
// had.
Task* CreatePemu(PemuSlot* slot, s32 copy, const void* summary, const f32* position, s32 yaw) {
    if (slot) {
        // Kind 1 is built by another routine, which receives neither the summary nor the yaw.
        if (slot->kind == 1) return PemuZivCreate(nullptr, slot, copy, position, 0);
        // A slot of kind 0 is turned into a new creature of kind 2 in the caller's own memory,
        // even when copy is set, because this runs before the copy is taken. A valid byte of 0xFF
        // refuses it instead.
        if (slot->kind == 0) {
            if (slot->valid == 0xFF) {
                GameLogWarn("CreatePemu Recieved Illegal Data !!!!");
                return nullptr;
            }
            slot->kind = 2;
            PemuGenesNew(slot->genes);
        }
    }
    Task* task = PemuTaskNew(StageArea(GardenArea) ? 4 : 2, PemuExec, "PEMU");
    if (!task) return nullptr;
    PemuWork* w = PemuWorkOf(task);
    if (position) {
        w->common.pos.x = position[0];
        w->common.pos.y = position[1];
        w->common.pos.z = position[2];
    }
    w->common.ang[1] = yaw;
    // A copy is registered without a slot, so the entry does not tie the caller's slot to this
    // task.
    ALW_Register(ALW_CAT_PEMU, task, 0, copy ? nullptr : slot);
    task->dest = PemuFree;
    task->disp = PemuDisplay;
    if (StageArea(GardenArea)) {
        task->disp2 = PemuDisplayBall;
    } else {
        task->disp3 = PemuDisplayBall;
    }
    ColliAttach(task, kPemuShapes, 5, 9);
    w->stripProgress = 0.0f;
    if (MoveWork* m = PemuBodyMoveCreate(task, -0.055f, 0.6f, 3.0f)) {
        m->owner24 = w->common.byte3;
        m->flags |= MOVE_MAY_REST;
    }
    if (!PemuSlotAdopt(task, slot, copy)) {
        TaskRelease(task);
        return nullptr;
    }
    if (!slot) w->slot->kind = 2;
    PemuSlotFirstValues(w->slot);
    // In areas 0 to 3 the home follows the current area on every creation, also for a slot that
    // had one; elsewhere the stored home stays.
    if (GardenArea <= 3) w->slot->homeArea = static_cast<u8>(GardenArea);
    // Laid over the slot after the defaults, since it replaces the kind among other fields, and
    // before the setup calls below use the creature.
    if (summary) PemuSummaryToSlot(static_cast<const PemuSummary*>(summary), w->slot);
    PemuPerceptionInit(task);
    PemuAiReset(task);
    PemuMotionTableInit(task);
    // Relies on the ALW_Register call above: the palette slot is the index of the entry made
    // there.
    if (const ALW_Entry* e = ALW_EntryOf(task)) PemuLookOf(task)->paletteSlot = static_cast<u8>(e->index);
    PemuShapeBuild(task);
    PemuEmoteInit(task);
    PemuFaceInit(task);
    if (MoveWorkOf(task)) ColliSetAttrKind(&w->common, 10);
    w->common.status |= 0x240;
    // PemuBodyStep and PemuExec test several of these bits each frame; clearing one later switches
    // off that part, such as motion, movement or collision, and leaves the task alive.
    w->flags |= 0x200 | PEMU_FLAG_COLLI | PEMU_FLAG_MOVE | PEMU_FLAG_MOTION | PEMU_FLAG_AI | PEMU_FLAG_LIFE | 0x20 | 0x40;
    w->flags &= ~(0x80u | PEMU_FLAG_SCRIPT);
    w->flags |= 0x40000 | PEMU_FLAG_SHADOW | PEMU_FLAG_BALL;
    if (w->slot->form == 3) PemuFormMotionInit(task);
    ++PemuCreatedCount;
    return task;
}

// The motion advances first, so the ball, face, shape and held things follow this frame's pose.
// Collision comes last, after the movement has been applied.
void PemuBodyStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->flags & PEMU_FLAG_MOTION) MotionCtrlStep(&w->motion);
    PemuEmoteBallFollow(task);
    PemuFaceStep(task);
    PemuShapeStep(task);
    // What the hands carry is told every step where they now want it.
    if (w->flags & (PEMU_FLAG_HAND_A | PEMU_FLAG_HAND_B)) PemuHeldPosUpdate(task);
    if (w->flags & PEMU_FLAG_MOVE) MoveWorkApply(task);
    PemuMoveStep(task);
    ++w->frameCount;
    if (w->flags & PEMU_FLAG_COLLI) {
        ColliEnlist(task);
    } else {
        // With collision off the record is reset each frame in place of being enlisted.
        ColliReset(task);
    }
}

void PemuExec(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // frameCount rises in PemuBodyStep, so this covers the first three steps; while updates are
    // disabled early on, the count stands still and the reset repeats.
    if (w->frameCount < 3) PemuEmoteBallReset(task);
    if (!PemuUpdateEnabled) return;
    PemuAiMain(task);
    PemuBodyStep(task);
    // A form 3 creature has a second controller, the one PemuDisplay poses its model with, so it
    // is stepped beside the body's own.
    if (PemuSlotOf(task)->form == 3) MotionCtrlStep(&w->formMotion);
    if (w->flags & PEMU_FLAG_SHADOW) {
        // Under the body: between the body point and the root (no step writes a second body point).
        const KZS_VECTOR mid = {(w->bodyPoint[0].x + w->common.pos.x) * 0.5f, w->bodyPoint[0].y,
                                (w->bodyPoint[0].z + w->common.pos.z) * 0.5f};
        ShadowAdd(&mid, 0.3f);
    }
}

void PemuDisplay(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    if (!s) return;
    // The shader mode is put back at the end, so every path after this point must reach the last
    // lines rather than return early.
    const s32 kept = ShaderDrawMode;
    ShaderModeSet(1);
    StageLightSet(StageLightObjIndex); // the garden's object light, as its objects draw under
    if (s->form == 0 || s->form == 4) {
        PemuBodyDraw(task);
    } else if (s->form >= 1 && s->form <= 3) {
        // The ziv and runner models posed by the body's motion controller; a special model by its own.
        PemuWork* w = PemuWorkOf(task);
        // The two trees are looked up once a module (a plain lookup walks a tree every time).
        static DataExportCache forms[2];
        KZS_OBJECT* model =
            s->form == 3 ? PemuFormModel(s->formModel)
            : s->form == 1
                ? static_cast<KZS_OBJECT*>(DataExportOnce(&forms[0], "object_al_eggpemu_eggpemu", "creature form"))
                : static_cast<KZS_OBJECT*>(DataExportOnce(&forms[1], "object_al_omorunner_omorunner", "creature form"));
        if (model && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
            if (w->common.ang[2]) kzRotateZOpt(w->common.ang[2], nullptr);
            if (w->common.ang[0]) kzRotateXOpt(w->common.ang[0], nullptr);
            if (w->common.ang[1]) kzRotateYOpt(w->common.ang[1], nullptr);
            PemuSpecialModelDraw(s->form == 3 ? &w->formMotion : &w->motion, model);
            kzPopMatrix();
        }
    }
    // Forms of 5 or more draw nothing.
    StageLightSetForPlayer(0);
    ShaderModeSet(kept);
}

void PemuPosedDraw(const TaskData1* d, KZS_OBJECT* tree, KZS_MOTION* motion, f32 frame,
                   KZS_TEXTURE_LIST* textures) {
    if (!tree || !kzPushMatrix()) return;
    kzSetTextureList(textures);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetDrawMatrices();
    if (motion && motion->frameCount > 0) {
        const f32 n = static_cast<f32>(motion->frameCount);
        // Wraps the frame into the motion's length. With 60 frames, 65 gives 5 and -5 gives 55;
        // floor, unlike truncation, keeps negative frames in range.
        kzDrawMotion(motion, tree, frame - n * std::floor(frame / n));
    } else {
        kzDrawObject(tree);
    }
    kzPopMatrix();
}

void PemuSpecialModelDraw(const MotionCtrl* ctrl, KZS_OBJECT* model) {
    if (!ctrl || !model) return;
    // During a blend both motions are sampled at their own frames and mixed by the blend value;
    // otherwise the current motion is drawn alone.
    if (ctrl->flags & MOTION_CTRL_BLEND) {
        const KZS_MOTION_LINK pair = {ctrl->motion, ctrl->targetMotion, ctrl->frame, ctrl->targetFrame};
        AlObjectMotionBlendDraw(&pair, model, ctrl->blend);
    } else {
        AlObjectMotionDrawStd(model, ctrl->motion, ctrl->frame);
    }
}

// Same form test as the body path of PemuDisplay, so the ball appears just with forms 0 and 4.
void PemuDisplayBall(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    if (s && (s->form == 0 || s->form == 4)) PemuEmoteBallDraw(task);
}

void PemuFree(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w) PemuShapeFree(task);
    PemuParamPopupForget(task); // no pop-up, open or fading, reads the creature again
    ALW_Remove(task);
    // A borrowed slot is left untouched for its holder; just the task's pointer to it is dropped.
    if (w && w->slotOwned && w->slot) MEM_FREE(w->slot);
    if (w) w->slot = nullptr;
}

// Wipes the slot before retiring the task. When the slot is borrowed, this empties the caller's
// record itself, so the creature is gone from there too.
void PemuReleaseSlot(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->slot) std::memset(w->slot, 0, PEMU_SLOT_USED);
    TaskRetire(task);
}

namespace {
// A slot's float as a summary's s16 (value x 10000 truncated): the slot comes from a save file,
// so a value past the s16 range keeps to its end and one that is not a number reads as 0.
s16 SummaryWord(f32 value) {
    const f32 v = value * 10000.0f;
    // NaN is the one value unequal to itself. It passes both range tests below, and converting it
    // to an integer is undefined, so it must be caught first.
    if (v != v) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<s16>(v);
}
} // namespace

void PemuSummaryFromSlot(const PemuSlot* slot, PemuSummary* out) {
    std::memset(out, 0, sizeof *out);
    out->kind = slot->kind;
    out->look[0] = slot->lookA;
    out->look[1] = slot->lookB;
    out->look[2] = slot->lookC;
    // Copies seven bytes in one go starting at lookD, so the slot fields from there on must keep
    // their order and packing; PemuSummaryToSlot relies on the same run.
    std::memcpy(out->look2, reinterpret_cast<const u8*>(slot) + offsetof(PemuSlot, lookD), 7);
    std::memcpy(out->bodyParts, slot->bodyParts, 8);
    out->axisA = SummaryWord(slot->axisA);
    out->axisB = SummaryWord(slot->axisB);
    out->alignment = SummaryWord(slot->alignment);
    out->growth = SummaryWord(slot->growth);
    std::memcpy(out->name, slot->name, 8);
    std::memcpy(out->statPoints, slot->statPoints, sizeof out->statPoints);
}

// Overwrites just the fields a summary carries. The floats return at four decimals: 0.12345 is
// stored as 1234 and comes back as about 0.1234.
void PemuSummaryToSlot(const PemuSummary* summary, PemuSlot* slot) {
    slot->kind = summary->kind;
    slot->lookA = summary->look[0];
    slot->lookB = summary->look[1];
    slot->lookC = summary->look[2];
    std::memcpy(reinterpret_cast<u8*>(slot) + offsetof(PemuSlot, lookD), summary->look2, 7);
    std::memcpy(slot->bodyParts, summary->bodyParts, 8);
    slot->axisA = summary->axisA * 0.0001f;
    slot->axisB = summary->axisB * 0.0001f;
    slot->alignment = summary->alignment * 0.0001f;
    slot->growth = summary->growth * 0.0001f;
    std::memcpy(slot->name, summary->name, 8);
    std::memcpy(slot->statPoints, summary->statPoints, sizeof summary->statPoints);
}

// Kinds from 5 up share a row in threes: 5 to 7 give 2, 8 to 10 give 3, and so on to 17 to 19 with
// 6. Kinds 0, 3, 4 and 23 to 25 have no row and give -1.
s32 PemuKindRow(Task* task) {
    const s32 k = PemuSlotOf(task)->kind;
    if (k == 0 || k == 3 || k == 4) return -1;
    if (k == 1) return 0;
    if (k == 2) return 1;
    if (k >= 20 && k <= 22) return 7;
    if (k >= 23 && k <= 25) return -1;
    return 2 + (k - 5) / 3;
}

// True for kinds 6, 9, 12, 15, 18 and 21, the middle one of each three.
s32 PemuIsHeroKind(Task* task) {
    const s32 d = PemuSlotOf(task)->kind - 6;
    return d >= 0 && d <= 16 && d % 3 == 0 ? 1 : 0;
}

// True for kinds 7, 10, 13, 16, 19 and 22, the last one of each three.
s32 PemuIsDarkKind(Task* task) {
    const s32 d = PemuSlotOf(task)->kind - 7;
    return d >= 0 && d <= 15 && d % 3 == 0 ? 1 : 0;
}

// The hero and dark sets never overlap, so the order of the tests does not matter. Anything in
// neither, such as kind 2 or 5, gives 0.
s32 PemuAlignKind(Task* task) {
    if (PemuIsHeroKind(task)) return 1;
    if (PemuIsDarkKind(task)) return 2;
    return 0;
}

// An index outside 0 to 7 reads stat 0 rather than failing. Areas 6, 10 and 11 use the raw points;
// elsewhere they count threefold, so 100 becomes 300.
s32 PemuStatEffective(Task* task, s32 index) {
    if (index < 0 || index >= 8) index = 0;
    const s32 v = PemuSlotOf(task)->statPoints[index];
    return GardenArea == 6 || GardenArea == 10 || GardenArea == 11 ? v : v * 3;
}

// Bits outside 0 to 15 answer 0. With knownBits of 5, bits 0 and 2 give 1 and bit 1 gives 0.
s32 PemuKnowsBit(Task* task, s32 bit) {
    if (bit < 0 || bit > 15) return 0;
    return (PemuSlotOf(task)->knownBits >> bit) & 1;
}

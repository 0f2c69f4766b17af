// The ziv: the egg a creature starts as. It lies, rolls and floats, can be carried and shaken by
// the player and thrown, and hatches into a child that works on the same slot. How it was
// handled passes into two personality genes of the coming child.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
enum : u16 { CARRIED = 0x8000 };

const ColliShape kZivShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x70, 0, 0x2400, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x06, 0x0C, 0, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x0C, 0x10, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The length of the shake and hatch poses when the garden has no such motion.
constexpr f32 kPoseFrames = 30.0f;

s32 RandomAngle() {
    return static_cast<s32>(PemuRand() * 360.0f * 182.04445f) & 0xFFFF;
}

void Shapes(Task* task, bool s0, bool s1, bool s2) {
    ColliInfo* c = task->data1->colli;
    if (!c || !c->shapes || c->shapeCount < 3) return;
    const bool on[3] = {s0, s1, s2};
    for (s32 i = 0; i < 3; ++i) {
        if (on[i]) {
            c->shapes[i].attr &= ~COLLI_ATTR_DISABLED;
        } else {
            c->shapes[i].attr |= COLLI_ATTR_DISABLED;
        }
    }
}

// The first frame of a state: the sub-state byte goes from 0 to 1.
bool First(TaskData1* d) {
    if (d->index != 0) return false;
    d->index = 1;
    return true;
}

void ModeSet(TaskData1* d, s32 mode) {
    d->action = static_cast<u8>(mode);
    d->index = 0;
}

// Raises (up) or lowers both alleles of a personality pair within 0..4.
void PersonalityGene(Task* task, s32 pair, bool up) {
    PemuSlot* s = PemuSlotOf(task);
    if (!s || pair < 0 || pair >= 13) return;
    for (s32 k = 0; k < 2; ++k) {
        u8& allele = s->genes[PEMU_GENE_PERSONALITY + 2 * pair + k];
        if (up && allele < 4) ++allele;
        if (!up && allele > 0) --allele;
    }
}

// The egg's models and motions of the data module (a missing one is logged once per loaded module;
// the egg then draws nothing, or unposed without its motion).
enum ZivExport : s32 { ZX_EGG, ZX_BROKEN, ZX_SHAKE, ZX_HATCH_A, ZX_HATCH_B, ZX_COUNT };
const char* const kZivNames[ZX_COUNT] = {"object_al_egg_egg", "object_al_eggbroken_eggbroken", "motion_al_egg_shake",
                                         "motion_al_egg_hatch_a", "motion_al_egg_hatch_b"};
DataExportTable<ZX_COUNT> g_ziv = {kZivNames, "garden egg"};

KZS_MOTION* Motion(s32 which) {
    return g_ziv.As<KZS_MOTION>(which);
}

f32 PoseLength(s32 which) {
    const KZS_MOTION* m = Motion(which);
    return m && m->frameCount > 0 ? static_cast<f32>(m->frameCount) : kPoseFrames;
}

// The shell top thrown off at hatching: a headwear object bound to the first free headwear entry
// of the garden record (none when all 24 are taken).
void ShellThrow(Task* task, const KZS_VECTOR* baseVelocity) {
    PemuSlot* s = PemuSlotOf(task);
    GardenItemRecord* record = nullptr;
    for (GardenItemRecord& r : GardenRecordCurrent()->headwear) {
        if (r.kind == -1) {
            record = &r;
            break;
        }
    }
    if (!record) return;
    const s32 a = RandomAngle();
    KZS_VECTOR v = {kzSin(a) * 0.15f, 1.0f, kzCos(a) * 0.15f};
    if (baseVelocity) v = {v.x + baseVelocity->x, v.y + baseVelocity->y, v.z + baseVelocity->z};
    const KZS_VECTOR at = {task->data1->pos.x, task->data1->pos.y + 1.5f, task->data1->pos.z};
    const s32 zivColour = s ? s->zivColour : 0;
    ALO_ObakeHeadCreate(zivColour + AL_HEADWEAR_KINDS, &at, RandomAngle(), &v, record);
}

// The child: the ziv leaves the registry and its slot becomes a child creature at its place.
Task* Hatch(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    ALW_Remove(task);
    PemuSlot* s = w->slot;
    if (!s) return nullptr;
    s->kind = 2;
    s->kinderChoice = 255;
    const f32 at[3] = {w->common.pos.x, w->common.pos.y, w->common.pos.z};
    // The creature works on the slot from now on. An egg on a copy of its own keeps that copy
    // (its shell still shows the egg's colour) and the creature gets a copy of it.
    return CreatePemu(s, w->slotOwned ? 1 : 0, nullptr, at, w->common.ang[1]);
}

void PemuZivRest(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    PemuZivRecord* z = PemuZivOf(task);
    if (First(d)) {
        Shapes(task, true, true, false);
        d->timer = static_cast<s16>(60 + static_cast<s32>(PemuRand() * 120.0f));
    }
    if (d->status & CARRIED) {
        ModeSet(d, 2);
        return;
    }
    if (z->shakesLeft == 0) {
        if (d->timer-- == 0) {
            PersonalityGene(task, 1, true);
            PersonalityGene(task, 2, false);
            ModeSet(d, 3);
            return;
        }
    }
    if (z->hatchTimer-- < 0) {
        ModeSet(d, 3);
        return;
    }
    if (d->colli && (d->colli->flags & COLLI_PUSHED)) ModeSet(d, 1);
}

void PemuZivRoll(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    MoveWork* m = MoveWorkOf(task);
    if (First(d)) {
        // Only the inner sphere goes off: after a carry the egg rolls with its other shapes still
        // off until it rests.
        if (ColliInfo* c = d->colli; c && c->shapes && c->shapeCount >= 3) c->shapes[2].attr |= COLLI_ATTR_DISABLED;
        d->timer = 0;
    }
    AlObjFloat(task, 2.5f);
    if (w->flags & PEMU_FLAG_MOVE) MoveWorkApply(task);
    AlItemFrameEnd(task);
    const f32 speed = PemuSpeed(m);
    PemuObjectMoveStep(task);
    if ((m->flags & MOVE_AT_WALL) && speed > 0.8f) {
        ModeSet(d, 8);
        return;
    }
    if (m->flags & MOVE_ON_GROUND) {
        if (PemuSpeed(m) < 0.05f) {
            if (++d->timer > 30) {
                m->velocity = {0.0f, 0.0f, 0.0f};
                m->push = {0.0f, 0.0f, 0.0f};
                ModeSet(d, 0);
                return;
            }
        } else {
            d->timer = 0;
        }
    }
    if (d->status & CARRIED) ModeSet(d, 2);
}

void PemuZivHeld(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    PemuZivRecord* z = PemuZivOf(task);
    MoveWork* m = MoveWorkOf(task);
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (First(d)) {
        Shapes(task, false, false, false);
        z->yawToPlayer = p1 ? d->ang[1] - p1->ang[1] : 0;
        AlItemFrameEnd(task);
    }
    PemuZivShakeCount(task);
    AlItemFrameEnd(task);
    if (p1) d->ang[1] = (p1->ang[1] + z->yawToPlayer) & 0xFFFF;
    if (!(d->status & CARRIED)) {
        m->velocity.x *= 0.7f;
        m->velocity.z *= 0.7f;
        m->push = {0.0f, 0.0f, 0.0f};
        ModeSet(d, 1);
    }
}

void PemuZivHatchStart(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    PemuZivRecord* z = PemuZivOf(task);
    if (First(d)) {
        Shapes(task, false, false, true);
        d->status &= ~0x240;
        z->shakesToHatch = PemuRand() < 0.6f ? 2 : 3;
        d->timer = 0;
    }
    z->shakePhase += 0.16f;
    const f32 length = PoseLength(ZX_SHAKE);
    if (z->shakePhase >= length) {
        z->shakePhase -= length;
        if (--z->shakesToHatch <= 0) {
            PemuSound(task, 4112);
            ModeSet(d, PemuRand() < 0.5f ? 4 : 6);
        }
    }
    if (++d->timer % 30 == 0 && PemuRand() < 0.5f) PemuSound(task, 4111);
    if (w->flags & PEMU_FLAG_MOVE) MoveWorkApply(task);
    PemuObjectMoveStep(task);
}

void PemuZivHatch(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    PemuZivRecord* z = PemuZivOf(task);
    if (First(d)) {
        Shapes(task, false, false, false);
        if (Task* child = Hatch(task)) PemuBehaviorSet(child, d->action == 4 ? PemuBhvHatchA : PemuBhvHatchB, -1);
        z->shakePhase = 0.0f;
    }
    z->shakePhase += 0.16f;
    if (z->shakePhase > 15.0f) {
        ShellThrow(task, nullptr);
        ModeSet(d, 9);
    }
}

void PemuZivBreak(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    MoveWork* m = MoveWorkOf(task);
    if (First(d)) {
        Shapes(task, false, false, false);
        PersonalityGene(task, 1, false);
        PersonalityGene(task, 2, true);
        if (Task* child = Hatch(task)) {
            if (MoveWork* cm = MoveWorkOf(child)) cm->velocity = {m->velocity.x, m->velocity.y + 1.0f, m->velocity.z};
            PemuBehaviorSet(child, PemuBhvHatchTumble, -1);
        }
        ShellThrow(task, &m->velocity);
        PemuSound(task, 4113);
        m->velocity.y += 0.7f;
    }
    if (w->flags & PEMU_FLAG_MOVE) MoveWorkApply(task);
    PemuObjectMoveStep(task);
    if ((m->flags & MOVE_ON_GROUND) && PemuSpeed(m) < 0.3f) ModeSet(d, 9);
}

void PemuZivDone(Task* task) {
    if (First(task->data1)) Shapes(task, false, false, false);
}
} // namespace

PemuZivRecord* PemuZivOf(Task* task) {
    return reinterpret_cast<PemuZivRecord*>(PemuWorkOf(task)->spare + PEMU_ZIV_RECORD_AT);
}

void PemuZivShakeCount(Task* task) {
    PemuZivRecord* z = PemuZivOf(task);
    // How fast the ziv moves, also while carried (when the player, not its movement, moves it).
    const AlItemWork* iw = AlItemWorkOf(task);
    const MoveWork* m = MoveWorkOf(task);
    f32 s = m ? PemuSpeed(m) : 0.0f;
    if (iw) {
        const KZS_VECTOR& p = task->data1->pos;
        const f32 dx = p.x - iw->prevPos.x, dy = p.y - iw->prevPos.y, dz = p.z - iw->prevPos.z;
        const f32 moved = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (moved > s) s = moved;
    }
    if (s < 0.1f && z->moving == 1) {
        if (z->shakesLeft > 0) --z->shakesLeft;
        z->moving = 0;
    } else if (s > 0.2f && z->moving == 0) {
        if (z->shakesLeft > 0) --z->shakesLeft;
        z->moving = 1;
    }
}

Task* PemuZivCreate(const u8* genes, PemuSlot* slot, s32 copy, const f32* position, s32 zivKind) {
    Task* task = PemuTaskNew(2, PemuZivExec, "ZIV");
    if (!task) return nullptr;
    PemuWork* w = PemuWorkOf(task);
    ColliAttach(task, kZivShapes, 3, 5);
    // The rolling, held and breaking states move the ziv through its movement record: without
    // one there is no ziv.
    if (!PemuBodyMoveCreate(task, -0.07f, 0.85f, 7.0f)) {
        GameLogWarn("PemuZivCreate: no memory for the ziv's movement record; no ziv");
        TaskRelease(task);
        return nullptr;
    }
    ColliSetAttrKind(&w->common, 10);
    w->common.status |= 0x240;
    if (position) w->common.pos = {position[0], position[1], position[2]};
    w->common.ang[1] = RandomAngle();
    AlItemFrameEnd(task);
    task->dest = PemuZivFree;
    task->disp = PemuZivDisplay;
    ModeSet(&w->common, 1);
    if (!PemuSlotAdopt(task, slot, copy)) {
        TaskRelease(task);
        return nullptr;
    }
    ALW_Register(ALW_CAT_EGG, task, 0, copy ? nullptr : w->slot);
    if (MoveWork* m = MoveWorkOf(task)) m->owner24 = w->common.byte3;
    PemuZivRecord* z = PemuZivOf(task);
    z->zivKind = zivKind;
    z->shakesLeft = 8;
    z->hatchTimer = (100 + static_cast<s32>(PemuRand() * 90.0f)) * 60;
    z->size = z->squash = 1.0f;
    if (zivKind == 1) {
        z->squash = 0.2f;
        z->size = 0.1f;
    } else if (zivKind == 2) {
        z->colliDelay = 1835;
    } else if (zivKind == 3) {
        z->colliDelay = 60;
    }
    if (genes) std::memcpy(w->slot->genes, genes, PEMU_GENE_BYTES);
    PemuSlotFirstValues(w->slot);
    w->slot->kind = 1;
    if (GardenArea >= 1 && GardenArea <= 3) w->slot->homeArea = static_cast<u8>(GardenArea);
    if (GardenArea == 6) {
        w->flags &= ~PEMU_FLAG_MOVE;
    } else {
        w->flags |= PEMU_FLAG_MOVE;
    }
    return task;
}

void PemuZivExec(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    TaskData1* d = &w->common;
    PemuZivRecord* z = PemuZivOf(task);
    if (GardenArea != 6 && PemuUpdateEnabled) {
        switch (d->action) {
        case 0: PemuZivRest(task); break;
        case 1: PemuZivRoll(task); break;
        case 2: PemuZivHeld(task); break;
        case 3: PemuZivHatchStart(task); break;
        case 4:
        case 6: PemuZivHatch(task); break;
        case 8: PemuZivBreak(task); break;
        case 9: PemuZivDone(task); break;
        default:
            GameLogWarn("PemuZivExec: state %d unknown; the ziv rolls", d->action);
            ModeSet(d, 1);
            break;
        }
        if (z->size < 1.0f) z->size = z->size + 0.06f > 1.0f ? 1.0f : z->size + 0.06f;
        z->squashSpeed = (1.0f - z->squash) * 0.15f + z->squashSpeed;
        z->squash += z->squashSpeed;
        z->squashSpeed *= 0.9f;
        if (z->colliDelay > 0) {
            --z->colliDelay;
        } else if (z->size > 0.8f) {
            ColliEnlist(task);
        }
    }
    ShadowAdd(&d->pos, 0.3f);
}

void PemuZivDisplay(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const TaskData1* d = &w->common;
    const PemuZivRecord* z = PemuZivOf(task);
    if (!AlObjVisible(task, 3.0f, 3.0f, 2.0f)) return;
    const s32 mode = d->action;
    KZS_OBJECT* object = g_ziv.Object(mode == 8 || mode == 9 ? ZX_BROKEN : ZX_EGG);
    if (!object) return; // a missing model draws nothing
    // A level of its own only where the stack has one: a failed push must not pop the caller's.
    if (!kzPushMatrix()) return;
    StageLightSetForPlayer(0);
    KZS_MATRIX* c = kzMatrixStack.current;
    kzTranslate(c, d->pos.x, d->pos.y - ((d->status & CARRIED) ? 2.2f : 0.0f), d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    f32 across = (2.0f - z->squash) * z->size, up = z->squash * z->size;
    if (GardenArea == 12) {
        across *= 0.68f;
        up *= 0.68f;
    }
    kzScale(across, up, across);
    const bool highlight = ColliHitByTag(task, AL_FIELD_ZIV_HIGHLIGHT) != nullptr;
    if (highlight) DrawCtrlSet(0x2400);
    const s32 colour = w->slot ? w->slot->zivColour : 0;
    if (mode == 3) {
        AlObjectMotionDrawMode(colour, object, Motion(ZX_SHAKE), z->shakePhase);
    } else if (mode == 4 || mode == 6) {
        AlObjectMotionDrawMode(colour, object, Motion(mode == 4 ? ZX_HATCH_A : ZX_HATCH_B), z->shakePhase);
    } else if (KZS_CHUNK_MODEL* model = kzNodeChunkModel(object, "garden shell creature")) {
        AlChunkModelDrawMode(model, colour);
    }
    if (highlight) DrawCtrlClear(0x2400);
    kzPopMatrix();
    StageLightSet(StageLightObjIndex);
}

void PemuZivFree(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    ALW_Remove(task);
    if (w && w->slotOwned && w->slot) MEM_FREE(w->slot);
    if (w) w->slot = nullptr;
}

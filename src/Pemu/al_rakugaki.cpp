// Scribbles: pictures a creature draws on the ground with a crayon in each hand. A scribble
// ("ALO_RakugakiExecutor") lies invisible until creatures' scribbling fields touch it, one reveal
// stage per touch 580 steps apart; the behaviour that draws one and the choice of its picture
// from the creature's lessons and its memory of the player characters live here too.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/sound.h"
#include "src/task.h"

s32 RakugakiCount = 0;

namespace {
constexpr u8 kScribbleTag = 169;
constexpr u16 kRevealEvery = 580;
constexpr u16 kTouchableFor = 1800;
constexpr s32 kScribbleMax = 100;

// It lies flat on the ground: nothing pushes it (immune to the kinds of creatures, players and objects).
const ColliShape kScribbleShape = {0, COLLI_FORM_SPHERE, 0x70, 0, 0, {0.0f, 1.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const u32 kRevealColours[4] = {0x00ffffffu, 0x3fffffffu, 0xafffffffu, 0xffffffffu};

// The crayons A and B, one per hand: the data module's models (a missing one is logged once and
// not drawn).
const char* const kCrayonNames[2] = {"object_al_crayon_a", "object_al_crayon_b"};
DataExportTable<2> g_crayons = {kCrayonNames, "creature crayons"};

KZS_OBJECT* Crayon(s32 which) {
    return g_crayons.Object(which ? 1 : 0);
}

void CrayonAttach(Task* task, s32 which, s32 node) {
    const PemuAttachSpec spec = {Crayon(which), AlTexList("AL_OBJECT"), 0.0f, 0.3f, 0.0f, 0x4000, 0, 0};
    PemuNodeAttach(task, &spec, node);
}

// The record: index the picture kind, action the reveal stage, timer the age (16 bits), ang the
// ground angles x and z and the yaw.
void RakugakiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !AlTexListSet("AL_OBJECT") || !kzPushMatrix()) return;
    const u32 c = kRevealColours[d->action < 4 ? d->action : 3];
    kzSetTexture(d->index + 1);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZOpt(d->ang[2], nullptr);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    const KzWorldTexVertex quad[4] = {{-2.0f, 0.1f, -2.0f, c, 0.0f, 0.0f},
                                      {-2.0f, 0.1f, 2.0f, c, 0.0f, 1.0f},
                                      {2.0f, 0.1f, -2.0f, c, 1.0f, 0.0f},
                                      {2.0f, 0.1f, 2.0f, c, 1.0f, 1.0f}};
    kzBeginTexturedPolygon3D(1);
    kzDrawTexturedStrip3D(quad, 4);
    kzPopMatrix();
}

void RakugakiExec(Task* task) {
    TaskData1* d = task->data1;
    const u16 age = static_cast<u16>(d->timer);
    d->timer = static_cast<s16>(static_cast<u16>(age + 1));
    if (age % kRevealEvery == 0 && d->action < 3 && ColliFirstHitOnShapeByTag(task, 0, kScribbleTag)) ++d->action;
    if (d->action < 3 && static_cast<u16>(d->timer) < kTouchableFor) {
        ColliEnlist(task);
    } else {
        ColliReset(task);
    }
}

void RakugakiDestruct(Task*) {
    if (RakugakiCount > 0) --RakugakiCount;
}

} // namespace

Task* RakugakiCreate(const KZS_VECTOR* point, s32 pictureKind, KZS_ANGLE yaw) {
    if (!point) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 2, RakugakiExec, "ALO_RakugakiExecutor");
    if (t && !t->data1) {
        TaskRelease(t);
        t = nullptr;
    }
    if (!t) {
        GameLogWarn("RakugakiCreate: no task for a scribble; none is drawn or counted");
        return nullptr;
    }
    TaskData1* d = t->data1;
    ColliAttach(t, &kScribbleShape, 1, 5);
    d->pos = *point;
    KZS_ANGLE ground[3] = {0, 0, 0};
    const f32 h = LandGetGroundHeight(point->x, point->y + 10.0f, point->z, ground);
    if (h > LAND_NO_FLOOR) d->pos.y = h; // no floor under it: it lies at the given height
    d->ang[0] = ground[0];
    d->ang[2] = ground[2];
    d->ang[1] = yaw;
    d->index = static_cast<u8>(pictureKind >= 0 && pictureKind <= 15 ? pictureKind : 0);
    t->disp = RakugakiDisplay;
    t->dest = RakugakiDestruct;
    ++RakugakiCount;
    return t;
}

s32 PemuScribbleRoutine(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuColliShape1Mark(task);
        PemuEyeSet(-1, 4, task);
        PemuMotionTo(task, 323, 20);
        CrayonAttach(task, 0, 4);
        w->bhvState = 1;
        [[fallthrough]];
    case 1:
        if (PemuMotionEnded(task)) {
            CrayonAttach(task, 1, 11);
            w->bhvState = 2;
        }
        break;
    case 2:
        if (PemuMotionStopped(task)) {
            const KZS_ANGLE yaw = w->common.ang[1];
            const KZS_VECTOR p = {w->common.pos.x + 3.0f * kzSin(yaw), w->common.pos.y,
                                  w->common.pos.z + 3.0f * kzCos(yaw)};
            AlFieldAttach(kTouchableFor, &p, task, kScribbleTag, 2.0f);
            RakugakiCreate(&p, static_cast<s32>(w->bhvWord), yaw);
            PemuMotionTo(task, 325, 20);
            w->bhvCountA = kTouchableFor;
            w->bhvState = 3;
        }
        break;
    default: {
        const s32 left = w->bhvCountA--;
        if (left < 1) return 1;
        if (left % 120 == 0 && PemuRand() < 0.3f) PemuSound(task, 4134);
        break;
    }
    }
    return 0;
}

s32 PemuScribbleKindByMemory(Task* task) {
    PemuSlot* s = PemuSlotOf(task);
    s32 candidates[6];
    s32 n = 0;
    for (s32 i = 0; i < 6; ++i) {
        auto* like = reinterpret_cast<s8*>(&s->charMemory[i][0]);
        if (*like >= 50) {
            *like = 50;
            candidates[n++] = i;
        }
    }
    if (n > 0 && PemuRand() < 0.8f) {
        s32 pick = static_cast<s32>(PemuRand() * static_cast<f32>(n));
        return candidates[pick < n ? pick : n - 1];
    }
    return 6 + PemuAlignKind(task);
}

s32 PemuScribbleChoose(Task* task) {
    if (RakugakiCount >= kScribbleMax) return 0;
    PemuSlot* s = PemuSlotOf(task);
    s32 bits[5];
    s32 n = 0;
    for (s32 b = 0; b < 5; ++b)
        if (s->lessons[0] & (1 << b)) bits[n++] = b;
    if (n > 0 && PemuRand() < 0.5f) {
        s32 pick = static_cast<s32>(PemuRand() * static_cast<f32>(n));
        const s32 bit = bits[pick < n ? pick : n - 1];
        static const s32 kByBit[5] = {9, 10, 13, 15, 14};
        PemuBehaviorSet(task, PemuScribbleRoutine, -1);
        PemuWorkOf(task)->bhvWord = static_cast<u32>(bit == 1 ? 10 + PemuAlignKind(task) : kByBit[bit]);
        return 1;
    }
    if (s->knownBits & 0x100) {
        const s32 kind = PemuScribbleKindByMemory(task);
        PemuBehaviorSet(task, PemuScribbleRoutine, -1);
        PemuWorkOf(task)->bhvWord = static_cast<u32>(kind);
        return 1;
    }
    return 0;
}

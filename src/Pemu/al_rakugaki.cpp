// Scribbles: pictures a creature draws on the ground with a crayon in each hand. A scribble
// ("ALO_RakugakiExecutor") lies invisible until creatures' scribbling fields touch it, one reveal
// stage per touch 580 steps apart; the behaviour that draws one and the choice of its picture
// from the creature's lessons and its memory of the player characters live here too.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/motionctrl.h"
#include "src/sound.h"
#include "src/task.h"

s32 RakugakiCount = 0;

namespace {
constexpr u8 kScribbleTag = 169;
constexpr u16 kRevealEvery = 580;
constexpr u16 kTouchableFor = 1800;
constexpr s32 kScribbleMax = 100;

const ColliShape kScribbleShape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 1.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const u32 kRevealColours[4] = {0x00ffffffu, 0x3fffffffu, 0xafffffffu, 0xffffffffu};

// The crayons: a thin stick each (the library's cylinder), one per hand.
KZS_OBJECT g_crayons[2];
bool g_crayonsMade = false;

KZS_OBJECT* Crayon(s32 which) {
    if (!g_crayonsMade) {
        g_crayonsMade = true;
        const KZS_OBJECT* stick = kzFixedTree(1);
        for (KZS_OBJECT& o : g_crayons) {
            o = {};
            o.model = stick ? stick->model : nullptr;
            o.scale[0] = o.scale[2] = 0.12f;
            o.scale[1] = 0.6f;
        }
    }
    return &g_crayons[which ? 1 : 0];
}

void CrayonAttach(Task* task, s32 which, s32 node) {
    const PemuAttachSpec spec = {Crayon(which), AlTexList("AL_OBJECT"), 0.0f, 0.3f, 0.0f, 0x4000, 0, 0};
    PemuNodeAttach(task, &spec, node);
}

// The record: index the picture kind, action the reveal stage, timer the age (16 bits), ang the
// ground angles x and z and the yaw.
void RakugakiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const u32 c = kRevealColours[d->action < 4 ? d->action : 3];
    kzSetTextureList(AlTexList("AL_OBJECT"));
    kzSetTexture(d->index + 1);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZOpt(d->ang[2], nullptr);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    const KzWorldTexVertex quad[4] = {{-2.0f, 0.1f, -2.0f, c, 0.0f, 0.0f},
                                      {-2.0f, 0.1f, 2.0f, c, 0.0f, 1.0f},
                                      {2.0f, 0.1f, -2.0f, c, 1.0f, 0.0f},
                                      {2.0f, 0.1f, 2.0f, c, 1.0f, 1.0f}};
    kzBeginPolygon3D(1);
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

s32 KindGroup(Task* task) {
    if (PemuIsHeroKind(task)) return 1;
    if (PemuIsDarkKind(task)) return 2;
    return 0;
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


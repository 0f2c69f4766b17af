// Stage 21's dynamite stick (see o_so_dynamite.h).
#include "src/stg21_Mirradun/o_so_dynamite.h"

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
constexpr const char* kFile = "o_so_dynamite";
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// The stick, its fuse (whose node offset is the marker point) and their texture list.
DataExportCache g_stick, g_fuse, g_tex;

// May be null; both callers check it. The draw uses the node's offset and model, the screen marker
// only the offset.
KZS_OBJECT* Fuse() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_fuse, "object_stg21_dynamite_fuse", "DYNAMITE"));
}

} // namespace

// Registers the stick before anything can return early. The callbacks go in only once the 12-byte
// work block exists, since the free routine hands that block back.
void Stg21DynamiteCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    DynamiteRegister(task);
    if (ComObjCull(task)) return;
    void* block = MemCallocG(1, 12, kFile, 362);
    if (!block) return;
    task->work56 = static_cast<TaskWork56*>(block);
    task->exec = Stg21DynamiteExec;
    task->disp = Stg21DynamiteDraw;
    task->disp2 = DynamiteMarkDraw;
    task->dest = Stg21DynamiteFree;
    DynamiteBodyAttach(task, &kShape);
}

// byte3 is the whole state: 0 waits for a hit, 1 and up counts the flash, and past DYNAMITE_FADE
// the task is retired. The early return while it counts keeps a spent stick out of the strike
// test, so the score and blast come once.
void Stg21DynamiteExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (d->byte3 > 0) {
        if (d->byte3 > DYNAMITE_FADE) {
            SetObjectRetireOrRelease(task);
            return;
        }
        d->byte3++;
        return;
    }
    if (!DynamiteStruck(task)) {
        ColliEnlist(task);
        return;
    }
    // From here byte3 also switches the draw to the exploding colour, starting at step 1.
    d->action = 1;
    d->byte3 = 1;
    ScoreAdd(100);
    ExplosionAdd(&d->pos, 100.0f);
    CreateExplosion(&d->pos, 6);
    SeStart(SE_DYNAMITE_BLAST, nullptr, 0, 0);
    // Done at the blast and not at the end of the fade, because a pillar's wait polls its group's
    // count and should not be held up by the flash.
    DynamiteUnregister(task);
    // Spent at once: a cull during the flash must not bring the stick back into the registry.
    if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
}

void Stg21DynamiteDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* stick = static_cast<KZS_OBJECT*>(DataExportOnce(&g_stick, "object_stg21_dynamite", "DYNAMITE"));
    if (!stick || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    // Only the high byte turns the stick: 0x4012 turns it by 0x4000.
    kzRotateX(m, (KZS_ANGLE)(d->ang[0] & 0xFF00));
    // The stick and its fuse draw with the stick's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg21_dynamite", "DYNAMITE");
    if (listed && d->byte3) {
        // Exploding: a constant colour from red-white to black over the fade.
        const f32 f = 1.0f - (f32)d->byte3 / 20.0f;
        // These globals are shared by later draws, so they are kept here and put back after the
        // stick; otherwise the glow would spread to whatever is drawn next.
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        const KzColourF kept = ConstMaterialColour;
        // f drops by 0.05 a step: at byte3 10 it is 0.5 and the four members are 1.0, 1.0, 0.5 and
        // 0.5.
        ConstMaterialColour = {f + 0.5f, 1.0f, f, f};
        DrawCtrlFlags = (flags & ~0x220u) | 0x810u;
        StripFlagAndMask = 0xFF;
        StripFlagOrMask = 0x900;
        kzDrawObject(stick);
        DrawCtrlFlags = flags;
        StripFlagAndMask = andMask;
        StripFlagOrMask = orMask;
        ConstMaterialColour = kept;
    } else if (listed) {
        kzDrawObject(stick);
    }
    if (KZS_OBJECT* fuse = Fuse(); listed && fuse) {
        // Still under the stick's matrix, so the fuse's offset turns with the stick.
        kzTranslate(m, fuse->pos[0], fuse->pos[1], fuse->pos[2]);
        ModelDrawTinted(ArgbLerp(0xFF202020u, 0xFFFFFFFFu, FrameBlinkFactor(6, 18, 5)),
                        static_cast<KZS_CHUNK_MODEL*>(fuse->model));
    }
    kzPopMatrix();
}

void DynamiteMarkDraw(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* fuse = Fuse();
    if (!fuse) return;
    const KZS_VECTOR at = {d->pos.x + fuse->pos[0], d->pos.y + fuse->pos[1], d->pos.z + fuse->pos[2]};
    KZS_VECTOR screen;
    // The projected z is compared as one over the distance: 300 away gives 1/300, which passes,
    // and 900 away gives 1/900, which does not.
    if (!WorldToScreen(&at, &screen) || !(screen.z > 1.0f / 600.0f)) return;
    DynamiteTargetBoxDraw(screen);
}

// The work block goes back through the G allocator it came from, and the cleared pointer keeps a
// second call from freeing it again.
void Stg21DynamiteFree(Task* task) {
    EnemyTaskDestructor(task);
    SeStopOwner(task);
    if (task->work56) {
        MemFreeG(task->work56, kFile, 395);
        task->work56 = nullptr;
    }
}

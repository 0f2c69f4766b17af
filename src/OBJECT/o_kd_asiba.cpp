// Key foothold: waiting for its key, sparkling for the last 30 steps of its delay (0.8 a unit of
// distance from the key's place, at most 160), fading in over 80 steps, then solid and bobbing;
// each step's height change goes to its moving-land record so that riders move with it.
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_kd_asiba";

// The foothold's land template is the data module's.
const KZS_OBJECT* Slab() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_kd_asiba_cl_step", "key foothold"));
}

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

void Sparkle(const TaskData1* d) {
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, (KZS_ANGLE)(Rand() * 65536.0f));
    const KZS_VECTOR local = {35.0f * Rand(), 5.0f * Rand(), 0.0f};
    KZS_VECTOR off;
    kzCalcVector(&local, &off, &m);
    const KZS_VECTOR at = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
    const KZS_VECTOR vel = {(Rand() - 0.5f) * 0.2f, Rand() - 0.5f, (Rand() - 0.5f) * 0.2f};
    RingSparkleSpawn(&at, &vel, 1.5f);
}

// The foothold's fade-in chunk model and its solid mesh model are the data module's; its texture
// list names the stage textures.
KZS_TEXTURE_NAME g_footNames[3] = {
    {"sikake_22_64", 0, nullptr}, {"sikake_31_128", 0, nullptr}, {"sikake_32_64", 0, nullptr}};
KZS_TEXTURE_LIST g_footList = {g_footNames, 3};
const char* const kFootNames[2] = {"object_kd_asiba_fade", "mesh_kd_asiba"};
DataExportTable<2> g_foot = {kFootNames, "key foothold"};

// At (x, y + bob, z) turned by the heading, with the attribute bits 0x2400: fading in, the chunk
// model with its material alpha at the opacity; solid, the mesh model lit by the point lights
// within its radius.
void Draw(Task* task, bool solid) {
    const TaskData1* d = task->data1;
    const KdFootholdWork* w = KdFootholdWorkOf(task);
    if (!d || !w) return;
    KZS_CHUNK_MODEL* fade = solid ? nullptr : g_foot.RootModel(0);
    auto* mesh = solid ? static_cast<KZS_MESH_MODEL*>(g_foot.Get(1)) : nullptr;
    if ((!fade && !mesh) || !TexListSetIfLoaded(&g_footList) || !kzPushMatrix()) return;

    const KZS_VECTOR at = {d->pos.x, d->pos.y + w->bob, d->pos.z};
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x, at.y, at.z);
    kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400);
    if (mesh) {
        const KZS_ANGLE angles[3] = {0, d->ang[1], 0};
        PointLightPick(&at, ComObjLandRadius(Slab()));
        PointLightSwitchOn(&at, angles);
        kzDrawMeshModel(mesh);
        PointLightSwitchOff();
    } else {
        // The fade shows through the material alpha: blending is on for this draw whatever the
        // model's strips ask for, and given back as found.
        const f32 opacity = w->opacity < 0.0f ? 0.0f : w->opacity > 1.0f ? 1.0f : w->opacity;
        const u8 blend = KzForceBlend;
        KzForceBlend = 1;
        ModelDrawTinted((u32)(opacity * 255.0f) << 24 | 0x00FFFFFFu, fade);
        KzForceBlend = blend;
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

KdFootholdWork* KdFootholdWorkOf(const Task* task) {
    return task ? SlotAs<KdFootholdWork*>(task->work64) : nullptr;
}

void KdFootholdCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    KdFootholdWork* w = static_cast<KdFootholdWork*>(MemCallocG(1, sizeof(KdFootholdWork), kFile, 253));
    if (!w) return;
    SlotSet(task->work64, w);
    d->byte3 = (u8)(Rand() * 30.0f);
    task->exec = KdFootholdExec;
    task->dest = KdFootholdDestroy;
    d->index = KDASIBA_WAITING;
    ComObjLandRegister(&w->node, Slab(), task, 1u | 0x8000000u, 5.0f);
    if (KdKeyActive(d->ang[0] & 7)) {
        d->timer = 0;
        task->disp3 = KdFootholdFadeDisplay;
        d->index = KDASIBA_FADING;
        w->opacity = 1.0f;
    }
}

void KdFootholdExec(Task* task) {
    TaskData1* d = task->data1;
    KdFootholdWork* w = KdFootholdWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    switch (d->index) {
    case KDASIBA_WAITING: {
        KZS_VECTOR at;
        const s32 key = d->ang[0] & 7;
        if (KdKeyState(key) == 1 && KdKeyPosGet(key, &at)) {
            f32 delay = kzDistance(&at, &d->pos) * 0.8f;
            if (delay > (f32)KDASIBA_DELAY_MAX) delay = (f32)KDASIBA_DELAY_MAX;
            d->timer = (s16)delay;
            d->index = KDASIBA_SPARKLING;
        }
        break;
    }
    case KDASIBA_SPARKLING:
        if (d->timer < 30 && Rand() < 0.9f) Sparkle(d);
        if (d->timer-- == 0) {
            d->timer = 0;
            task->disp3 = KdFootholdFadeDisplay;
            task->disp = nullptr;
            d->index = KDASIBA_FADING;
            w->opacity = 0.0f;
            SeStart((SeId)SE_KDASIBA, nullptr, 0, 0);
        }
        break;
    case KDASIBA_FADING:
        w->opacity += 0.0125f;
        if (w->opacity > 1.0f) {
            w->opacity = 1.0f;
            d->index = KDASIBA_SOLID;
            task->disp = KdFootholdDisplay;
            task->disp3 = nullptr;
        }
        break;
    default:
        break;
    }
    if (d->index >= KDASIBA_FADING)
        w->bob = 2.0f * kzSin((KZS_ANGLE)((d->byte3 + (s32)GameFrameCount) * 768));
    if (w->node.model) {
        const f32 height = d->pos.y + w->bob;
        const f32 change = height - w->node.pos[1];
        if (task->work56) {
            SlotSet(task->work56->word[5], change);
            SlotSet(task->work56->word[12], change);
        }
        w->node.pos[1] = height;
    }
    if (d->index != KDASIBA_WAITING && PlayerInSphere(&d->pos, ComObjLandRadius(Slab()) + 5.0f))
        d->status |= KDASIBA_NEAR;
    else
        d->status &= (u16)~KDASIBA_NEAR;
}

void KdFootholdFadeDisplay(Task* task) {
    Draw(task, false);
}

void KdFootholdDisplay(Task* task) {
    Draw(task, true);
}

void KdFootholdDestroy(Task* task) {
    KdFootholdWork* w = KdFootholdWorkOf(task);
    if (!w) return;
    DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 277);
    task->work64 = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonKdAsibaTextureLists[] = {&g_footList, nullptr};

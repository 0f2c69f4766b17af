// The cage: opened by a missile's body or by the blast of a missile of its key.
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/texture.h"

s32 OriOpenCount = 0;

namespace {
const char kFile[] = "o_ori";
const u8 kMissileTag = 19;
const SeId kSeOpen = 4113;

ColliShape g_oriShape = {0,     COLLI_FORM_BOX, 0x77,  0x00, 0,        {0.0f, 10.0f, 0.0f},
                         10.0f, 10.0f,          10.0f, 0,    {0, 0, 0}};

// The cage's models from the data module: its mesh model and its three panel models (the pieces
// it breaks into).
DataExportCache g_oriModel, g_oriPanels[3];
KZS_TEXTURE_NAME g_oriTexNames[1] = {{"sikake_17_64", 0, nullptr}};
KZS_TEXTURE_LIST g_oriTex = {g_oriTexNames, 1};
ContPieceKind g_oriPieces[3] = {{&g_oriTex, nullptr, 16}, {&g_oriTex, nullptr, 4}, {&g_oriTex, nullptr, 4}};

// The pieces with their panel models (null where the data have none: such pieces fly unseen).
const ContPieceKind* OriPieces() {
    g_oriPieces[0].model = DataChunkModelOnce(&g_oriPanels[0], "object_ori_panel0", "cage");
    g_oriPieces[1].model = DataChunkModelOnce(&g_oriPanels[1], "object_ori_panel1", "cage");
    g_oriPieces[2].model = DataChunkModelOnce(&g_oriPanels[2], "object_ori_panel2", "cage");
    return g_oriPieces;
}

// Five owners, so that up to five cages sound at once.
u8 g_soundOwners[5];

// The link word that a missile of the key fills with the address of its flight position.
void** LinkWord(const Task* t) {
    return SlotAs<void**>(t->work64);
}
void* Linked(const Task* t) {
    void** w = LinkWord(t);
    return w ? *w : nullptr;
}
s32 Delay(const Task* t) {
    return (s32)t->userWord;
}
void DelaySet(Task* t, s32 v) {
    t->userWord = (u32)v;
}
} // namespace

void OriCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    void** word = static_cast<void**>(MemCallocG(1, sizeof(void*), kFile, 137));
    if (!word) return;
    SlotSet(task->work64, word);
    task->exec = OriExec;
    task->disp = OriDisplay;
    task->dest = OriDestroy;
    ContStart(task);
    ColliAttachShared(4, task, &g_oriShape, 1);
    ComObjRegister(task);
    ObjLinkWatch(d->ang[2] & 0x1F, word);
    DelaySet(task, 0);
}

void OriExec(Task* task) {
    TaskData1* d = task->data1;
    // A cage that has begun to open ends for good after its delay, whatever its distance.
    if (d->index == CONT_INTACT && ComObjCull(task)) return;
    StackedDropStep(task, &g_oriShape);
    switch (d->index) {
    case CONT_INTACT: {
        const KZS_VECTOR* blast = static_cast<const KZS_VECTOR*>(Linked(task));
        ColliHitCursorReset();
        ColliHit* hit = blast ? nullptr : ColliHitByTag(task, kMissileTag);
        if (!blast && !(hit && hit->other)) {
            ContGroundProbe(task);
            ColliEnlist(task);
            return;
        }
        if (blast) {
            // A blast beyond any step count (far off in damaged placement data, or not a number)
            // opens the cage at once instead of through an undefined conversion.
            const s32 far = kzFloatToInt(kzDistance(blast, &d->pos) - 18.0f);
            DelaySet(task, far < 0 ? 0 : far);
        } else {
            DelaySet(task, 1);
        }
        ObjLinkUnwatch(LinkWord(task));
        d->timer = 0;
        d->index = CONT_BREAKING;
        OriOpenCount++;
        SeKeepOwned(kSeOpen, &g_soundOwners[OriOpenCount % 5], &d->pos, 1, 112, 60);
        ScoreAdd(20);
        ColliEnlist(task);
        break;
    }
    case CONT_BREAKING: {
        if (d->timer == 0 && Delay(task) != 0) {
            DelaySet(task, Delay(task) - 1);
            ColliEnlist(task);
            return;
        }
        if (d->timer == 1) ComObjStackDrop(&d->pos);
        const s16 was = d->timer++;
        if (was > 2) {
            const s32 mode = (d->ang[0] & 0xF) % 3;
            if (mode != 2) ContPiecesAdd(d, OriPieces(), ContPieceFloor(task, mode == 1));
            const KZS_VECTOR centre = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
            ContDustBurst(&centre);
            d->index = CONT_BROKEN;
        }
        ColliEnlist(task);
        break;
    }
    default:
        if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
        TaskRetire(task);
        break;
    }
}

void OriDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_oriTex)) return;
    const bool fog = KzFogEnable != 0;
    if (fog) EffFogOff();
    if (kzPushMatrix()) {

        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
        DrawCtrlSet(0x2400);
        if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_oriModel, "mesh_ori", "cage")))
            kzDrawMeshModel(model);
        DrawCtrlClear(0x2400);
        kzPopMatrix();
    }
    if (fog) EffFogRestore();
}

void OriDestroy(Task* task) {
    void** word = LinkWord(task);
    if (word) ObjLinkUnwatch(word);
    ComObjUnregister(task);
    if (word) MemFreeG(word, kFile, 165);
    task->work64 = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonOriTextureLists[] = {&g_oriTex, nullptr};

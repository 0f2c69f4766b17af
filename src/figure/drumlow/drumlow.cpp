// Villain on foot: creation with its files, lives icons and collision shapes, the destructor and
// the placement of the body shapes (see drumlow.h).
#include "src/figure/drumlow/drumlow.h"

#include "port/texture_file.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

const char* const kSource = "..\\..\\src\\figure\\drumlow\\drumlow.c";

KZS_TEXTURE_NAME IconNames[2] = {{"zanki_dru1", 0, nullptr}, {"zanki_dru2", 0, nullptr}};
KZS_TEXTURE_LIST IconList = {IconNames, 2};

// Body, centre and head, then the punch and kick spheres (off until action 60 needs them).
constexpr ColliShape kShapes[5] = {
    {0, 7, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.78f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 3.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 1.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

} // namespace

void CreateDrumlow(s32 player) {
    if (player < 0 || player > 1) {
        GameLogWarn("Villain creation: player %d out of range", player);
        return;
    }
    Task* task = TaskNewLinked(1, DrumlowExec, "Drumlow");
    if (!task) return;
    task->data1 = TaskData1New();
    if (task->data1) task->work56 = TaskWork56New();
    if (task->work56) task->work64 = TaskWork64New();
    if (!task->work64) {
        TaskRelease(task);
        return;
    }
    DrumlowWork* dw = static_cast<DrumlowWork*>(MemCallocG(1, sizeof(DrumlowWork), kSource, 434));
    if (!dw) {
        TaskRelease(task);
        return;
    }
    PlayerWork* pw = &dw->head;
    TaskData1* d = task->data1;
    SlotSet(task->work16, pw);
    pw->pl = (s8)player;
    pw->baseChar = PLBASE_VILLAIN;
    pw->charId = 3;
    d->action = 0;
    d->index = 0;
    PlayerCommonInit(task, player);
    pw->motion.request = 0;
    pw->motion.entries = DrumlowMotionTable;
    if (ColliAttach(task, kShapes, 5, 0) >= 0 && d->colli && d->colli->shapes)
        d->colli->shapes[0].a = pw->phys.radius;
    dw->texList = TexArchiveLoadNew("DRUTEX");
    TexListLoadPak(&IconList);
    dw->modelFile = PlayerModelFileLoad("DRUMDL.PRS");
    dw->motionFile = PlayerMotionFileLoad("DRUMTN.PRS");
    PlayerMotionStep(&pw->motion);
    PlayerOverlayAttach(player);
    task->dest = DrumlowDestroy;
    task->disp = DrumlowDisplay;
    task->dispExtra = DrumlowSilhouetteDraw;
}

void DrumlowDestroy(Task* task) {
    DrumlowWork* dw = reinterpret_cast<DrumlowWork*>(PlayerWorkOfTask(task));
    if (!dw) return;
    const s32 player = dw->head.pl;
    if (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player] == &dw->head) PlayerCommonFree(player);
    SeStopOwner(task->data1);
    if (dw->texList) {
        kzReleaseTextureList(dw->texList);
        MemFreeG(dw->texList, kSource, 2079);
        dw->texList = nullptr;
    }
    kzReleaseTextureList(&IconList);
    PlayerModelFileFree(dw->modelFile);
    dw->modelFile = nullptr;
    PlayerMotionFileFree(dw->motionFile);
    dw->motionFile = nullptr;
}

void DrumlowShapesPlace(TaskData1* data1, PlayerWork* pw) {
    if (!data1 || !data1->colli || !data1->colli->shapes || data1->colli->shapeCount < 3) return;
    const f32 heights[3] = {4.0f, pw->phys.centerHeight, pw->phys.headHeight};
    for (s32 i = 0; i < 3; ++i) {
        KZS_VECTOR c = {0.0f, heights[i], 0.0f};
        VecLocalToWorld(&c, data1);
        c.x += data1->pos.x;
        c.y += data1->pos.y;
        c.z += data1->pos.z;
        data1->colli->shapes[i].centre = c;
    }
}

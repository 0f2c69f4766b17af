// Fox on foot: creation with its files, lives icon, collision shapes, look-at task and the two
// deformable tail copies, the destructor and the placement of the body and tail-tip shapes
// (see corvin.h).
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"

#include "port/texture_file.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_model.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

const char* const kSource = "..\\..\\src\\figure\\corvin\\corvin.c";

KZS_TEXTURE_NAME IconName = {"zanki_pibbo", 0, nullptr};
KZS_TEXTURE_LIST IconList = {&IconName, 1};

// The body, the two tail tips and the tail rotor (the last three off until needed).
constexpr ColliShape kShapes[4] = {
    {0, COLLI_FORM_BODY, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 119, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 5.5f, 1.75f, 0.0f, 0, {0, 0, 0}},
};

// A deformable copy of the tail model, null when the model is missing.
ModelDeform* TailCreate(s32 phase) {
    KZS_OBJECT* tail = FigureModel(222);
    ModelDeform* w = tail ? ModelDeformCreate(tail) : nullptr;
    if (!w) return nullptr;
    w->mode = 6;
    w->amplitude = 0.4f; // the height above the ground, rewritten every frame
    w->frequency = phase;
    w->speed = 0x700;
    w->target1 = FigureModel(228);
    w->target2 = FigureModel(229);
    if (w->copy) w->copy->evalFlags &= ~0x2u;
    return w;
}

void TailFree(ModelDeform*& w, s32 line) {
    if (!w) return;
    ModelDeformFree(w);
    MemFreeG(w, kSource, line);
    w = nullptr;
}

FootFileSlots CorvinSlots(PlayerWork* pw) {
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(pw);
    return {&cw->texList, &cw->modelFile, &cw->motionFile};
}

const FootFiles kFiles = {"CORVINTEX", "CORVINMDL.PRS", "CORVINMTN.PRS", &IconList, kSource, 2299};

} // namespace

void CreateCorvin(s32 player) {
    const FootCreation c = {
        CorvinExec, "CorvinPibboHaskel", sizeof(CorvinWork), 430, PLBASE_FOX, CorvinMotionTable, kShapes, 4,
        &kFiles,    CorvinSlots};
    PlayerWork* pw = FootCreate(player, c);
    if (!pw) return;
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(pw);
    PlayerLookCreate(player, FigureModel(211), FigureModel(212), FigureModel(213));
    cw->tailA = TailCreate(0x3000);
    cw->tailB = TailCreate(0xD000);
    cw->prevPos = PlayerData1Tbl[player]->pos;
    FootFinish(player, PlayerTaskTbl[player], CorvinDestroy, CorvinDisplay, CorvinSilhouetteDraw);
}

void CorvinDestroy(Task* task) {
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(PlayerWorkOfTask(task));
    if (!cw) return;
    TailFree(cw->tailA, 2290);
    TailFree(cw->tailB, 2291);
    FootDestroy(task, &cw->head, kFiles, CorvinSlots(&cw->head));
}

void CorvinShapesPlace(TaskData1* d, PlayerWork* pw) {
    if (!d || !d->colli || !d->colli->shapes || d->colli->shapeCount < 4) return;
    d->colli->shapes[0].centre = FigureBodyPoint(d, pw->phys.centerHeight);
    if (d->action != 60) return;
    // One full turn of the tips over the spin motion (none when the motion is missing); a frame
    // far beyond the motion's length (the motion file's numbers) is no angle and turns nothing.
    const s32 frames = PlayerMotionTbl[94].motion ? (s32)PlayerMotionTbl[94].motion->frameCount : 0;
    const KZS_ANGLE turn =
        frames > 0 ? (KZS_ANGLE)(u16)kzFloatToInt(pw->motion.frame / (f32)frames * 65536.0f) : 0;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(&m, d->ang[2]);
    if (d->ang[0]) kzRotateX(&m, d->ang[0]);
    kzRotateY(&m, 0x8000 - d->ang[1]);
    kzRotateY(&m, turn);
    CorvinWork* cw = reinterpret_cast<CorvinWork*>(pw);
    const KZS_VECTOR a = {0.0f, 3.0f, 6.0f}, b = {0.0f, 3.0f, -6.0f};
    kzCalcPoint(&m, &cw->tailTipA, &a, 0);
    kzCalcPoint(&m, &cw->tailTipB, &b, 0);
}

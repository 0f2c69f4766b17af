// Upgrade stand: the table of upgrades, the touch that grants one (progress flag, the player's
// upgrade bit, jingle, the circling camera and the explaining window with play stopped), the
// resumption when the window closes, and the stand's display.
#include "src/OBJECT/o_levelupdai.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"

const UpgradeRow UpgradeTable[UPGRADE_ROWS] = {
    {0, 4, UPGRADE_DRAW_MODEL, 0},       {0, 0, UPGRADE_DRAW_MODEL_BOB2, 0}, {0, 3, UPGRADE_DRAW_GLOW, 0},
    {1, 16, UPGRADE_DRAW_MODEL_BOB2, 0}, {1, 18, UPGRADE_DRAW_GLOW, 0},      {6, 6, UPGRADE_DRAW_GLOW, 0},
    {6, 7, UPGRADE_DRAW_GLOW, 0},        {6, 8, UPGRADE_DRAW_GLOW, 0},       {7, 20, UPGRADE_DRAW_GLOW, 0},
    {7, 23, UPGRADE_DRAW_GLOW, 0},       {7, 21, UPGRADE_DRAW_GLOW, 0},      {7, 22, UPGRADE_DRAW_GLOW, 0},
    {4, 10, UPGRADE_DRAW_GLOW, 0},       {4, 12, UPGRADE_DRAW_GLOW, 0},      {4, 13, UPGRADE_DRAW_GLOW, 0},
    {5, 26, UPGRADE_DRAW_GLOW, 0},       {5, 25, UPGRADE_DRAW_GLOW, 0},      {5, 27, UPGRADE_DRAW_GLOW, 0},
    {0, 5, UPGRADE_DRAW_NOTES, 0},       {1, 19, UPGRADE_DRAW_NOTES, 0},     {6, 9, UPGRADE_DRAW_NOTES, 0},
    {7, 24, UPGRADE_DRAW_NOTES, 0},      {4, 14, UPGRADE_DRAW_NOTES, 0},     {5, 28, UPGRADE_DRAW_NOTES, 0},
    {0, 1, UPGRADE_DRAW_SPARKLES, 0},    {0, 2, UPGRADE_DRAW_GLOW, 0},       {4, 11, UPGRADE_DRAW_GLOW, 0},
    {1, 17, UPGRADE_DRAW_SPARKLES, 0}};

namespace {
const char kFile[] = "o_levelupdai";
const ColliShape kShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0, {0, 15.0f, 0}, 15.0f, 15.0f, 0, 0, {0, 0, 0}};
const u16 kHeldStill = 0x8000; // the first player's status bit the stand holds during its window

void StandDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!w) return;
    const f32 base[3] = {15.0f, 4.0f, 15.0f};
    DrawModelTransformed(&d->pos, d->ang, base, 2);
    if (d->action != UPGRADE_OFFERED || !w->texList) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 20.0f, d->pos.z};
    const KZS_ANGLE spin[3] = {0, (KZS_ANGLE)(GameFrameCount * 384), 0};
    const f32 item[3] = {3.0f, 3.0f, 3.0f};
    DrawModelTransformed(&at, spin, item, 0);
}

void StandFree(Task* task) {
    UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!w) return;
    if (w->window) TaskRelease(w->window);
    MemFreeG(w, kFile, 902);
    task->work64 = nullptr;
}

// The texture list from player 0, else player 1.
KZS_TEXTURE_LIST* TexlistForRow(s32 row) {
    KZS_TEXTURE_LIST* t = UpgradeTexlistFor(UpgradeTable[row].character, 0);
    return t ? t : UpgradeTexlistFor(UpgradeTable[row].character, 1);
}

void Take(TaskData1* d, UpgradeStandWork* w, s32 finder) {
    const UpgradeRow& row = UpgradeTable[w->row];
    Progress.upgrades[row.number] = 1;
    if (PlayerWorkTbl[finder]) PlayerWorkTbl[finder]->upgrades |= 1u << row.number;
    d->action = UPGRADE_MESSAGE;
    d->timer = 0;
    SeKeepOwned(SE_UPGRADE, d, &d->pos, 1, -10, 30);
    if (w->window) TaskRelease(w->window);
    w->window = nullptr;
    const char* text = MessengerSysCount >= UPGRADE_SYS_LINES
                           ? MsgTableText(MessengerSysTable, MessengerSysCount, UPGRADE_SYS_LINE + w->row)
                           : nullptr;
    if (text) MsgWinOpenEx(1, text, finder == 0 ? -1 : -2, TextLanguage, &w->window, 1);
    const KZS_VECTOR puff = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    const KZS_VECTOR up = {0.0f, 0.5f, 0.0f};
    DustSpawn(&puff, &up, 10.0f);
    PlayerWork* first = PlayerWorkTbl[0];
    d->byte3 = 0;
    if (first && !(first->status & kHeldStill)) {
        first->status |= kHeldStill;
        d->byte3 = 1;
    }
    PlayerRequest(0, PLREQ_POSE, 86);
    PlayerSetPosition(0, d->pos.x, d->pos.y, d->pos.z);
    PlayerSetAngles(0, d->ang[0], d->ang[1], d->ang[2]);
    MusicPlayNow("ITEM_GET.ADX");
    CameraPushMode(0, CAMERA_EASYSET);
    w->cameraLevel = CameraGetLevel(0);
    CameraSetAdjust(0, w->cameraLevel, 0);
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 3;
    cam.dist = d->scale.y + 20.0f;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        cam.target = p->pos;
        if (first) cam.target.y += first->phys.centerHeight;
        cam.ang[1] = 0x4000 - p->ang[1];
    }
    cam.ang[0] = (s32)(s16)0xF800;
    PlayEnded = 1;
    PlayerPadOn[0] = 0;
    ClockStopped = 1;
    SaveUpgradesCommit();
}

void Resume(TaskData1* d, UpgradeStandWork* w) {
    d->action = UPGRADE_TAKEN;
    if (d->byte3 && PlayerWorkTbl[0]) PlayerWorkTbl[0]->status &= (u16)~kHeldStill;
    d->byte3 = 0;
    PlayerRequest(0, PLREQ_RELEASE, 0);
    if (w->cameraLevel >= 0) CameraReleaseLevel(0, w->cameraLevel);
    w->cameraLevel = -1;
    MusicStart();
    PlayEnded = 0;
    PlayerPadOn[0] = 1;
    ClockStopped = 0;
}

void StandExec(Task* task) {
    TaskData1* d = task->data1;
    UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    switch (d->action) {
    case UPGRADE_OFFERED:
        if (Task* toucher = ComObjFirstPlayerHit(task)) Take(d, w, toucher == PlayerTaskTbl[0] ? 0 : 1);
        break;
    case UPGRADE_MESSAGE:
        if (w->window)
            CameraEasySet[0].ang[1] += 128;
        else
            Resume(d, w);
        break;
    default:
        if (d->timer < 1000) d->timer++;
        break;
    }
    ColliEnlist(task);
    if (!w->texList) w->texList = TexlistForRow(w->row);
}
} // namespace

UpgradeStandWork* UpgradeStandWorkOf(const Task* task) {
    return SlotAs<UpgradeStandWork*>(task->work64);
}

KZS_TEXTURE_LIST* UpgradeTexlistFor(s32 character, s32 player) {
    //! The character modules do not hand out the texture lists of their upgrade models yet: the
    //! stand shows no item until they do (it can still be taken).
    (void)character;
    (void)player;
    return nullptr;
}

void UpgradeStandCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    UpgradeStandWork* w = static_cast<UpgradeStandWork*>(MemCallocG(1, sizeof(UpgradeStandWork), kFile, 862));
    if (!w) return;
    SlotSet(task->work64, w);
    task->disp = StandDisplay;
    task->exec = StandExec;
    task->dest = StandFree;
    d->action = UPGRADE_OFFERED;
    w->row = (s32)((u8)SetParamInt(d->scale.x) % UPGRADE_ROWS);
    w->cameraLevel = -1;
    d->index = (u8)w->row;
    w->texList = TexlistForRow(w->row);
    if (Progress.upgrades[UpgradeTable[w->row].number]) {
        d->action = UPGRADE_TAKEN;
        d->timer = 1000;
    }
    if (ColliAttach(task, &kShape, 1, 4)) ColliCalcRadius(task);
}

// The rival battle stages' exec (see rival_battle.h).
#include "src/stg20_ewvstw/rival_battle.h"

#include "src/BossCommon/boss.h"
#include "src/Camera/camera_modes.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/o_messenger.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/task.h"
#include "src/texture.h"

// Shared parts of the rival battles. RivalOpponentSetUp readies player 2 and then calls the
// stage's controller creator, which can build its task through RivalControlCreate; RivalFrameGate
// and RivalIntroEnd serve that controller's frames. Apart from this, RivalBattleExec hands the
// boss camera the address of its own position and rewrites that position from player 2's each
// frame. The helpers work on the global player tables, so player 2 must exist before the set-up
// has any effect.
f32 RivalBattlePointHeight() {
    return StageNumber == 19 ? 10.0f : 18.0f;
}

void RivalBattlePointPush(const KZS_VECTOR* point, f32 distance, f32 targetHeight) {
    CameraBossPointRequest r{};
    r.point = point;
    r.distance = distance;
    r.height = 50.0f;
    r.adjust = 10;
    r.colli = 1;
    r.look = 0;
    r.aim = 0.5f;
    r.targetHeight = targetHeight;
    r.toPlayer = 0;
    CameraPushBossPoint(0, &r);
}

void RivalBattleExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        RivalBattlePointPush(&d->pos);
        d->action = 1;
    }
    // Not an else: action has just become 1 on the first frame, so the point is moved to player 2
    // in the frame that pushes it. While player 2 is missing the point keeps its last place.
    if (d->action == 1 && PlayerData1Tbl[1]) {
        d->pos = PlayerData1Tbl[1]->pos;
        d->pos.y += RivalBattlePointHeight();
    }
}

Task* RivalControlCreate(const RivalControlRules& rules) {
    Task* t = TaskSpawn(0, 0, rules.exec, rules.name);
    if (!t) return nullptr;
    void* w = MemCallocG(1, rules.workSize, rules.file, rules.line);
    if (!w) {
        // The caller still gets a non-null task here, but one without work16.
        t->exec = TaskRelease;
        return t;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(w);
    if (rules.disp) t->disp = rules.disp;
    PlayerWork* pw2 = PlayerWorkTbl[1];
    if (!pw2) return t;
    f32* gauge = &pw2->life;
    // A rule life above 0 makes the gauge read player 2's life itself. Otherwise it reads the
    // float at gaugeAt inside the work, so a life of 100 starts it at 50; nothing here refreshes
    // that copy later.
    if (rules.life > 0.0f) {
        pw2->life = rules.life;
    } else {
        gauge = reinterpret_cast<f32*>(static_cast<u8*>(w) + rules.gaugeAt);
        *gauge = pw2->life * 0.5f;
    }
    BossGaugeCreate(t, gauge);
    const s32 kind = rules.byCharId ? pw2->charId : pw2->baseChar;
    for (const RivalTitle& title : rules.titles) {
        if (kind != title.kind) continue;
        TexArchiveLoad(title.archive, title.list);
        t->dest = title.release;
        break;
    }
    return t;
}

BossTitleDesc RivalTitleCard(BossTitleLetter* text, s16 count, KZS_TEXTURE_LIST* list) {
    BossTitleDesc d{};
    d.text = text;
    d.textCount = count;
    d.flags = BOSS_TITLE_HOLD | BOSS_TITLE_SCALE;
    d.hold = 360;
    d.texList = list;
    d.x = 320.0f;
    d.y = 240.0f;
    d.scale = 2.0f;
    d.colour = 0xFFFFFF;
    return d;
}

bool RivalFrameGate(RivalPlayers* out) {
    if (MiniEventActive == 1 || (TimeStopMask & 2) || StageCleared) return false;
    *out = {PlayerData1Tbl[0], PlayerData1Tbl[1], PlayerWorkTbl[0], PlayerWorkTbl[1]};
    return out->p1 && out->p2 && out->pw1 && out->pw2;
}

void RivalOpponentSetUp(Task* (*control)()) {
    if (!PlayerTaskTbl[1] || !PlayerData1Tbl[1]) return;
    PlayerPutAtStart(1);
    PlayerData1Tbl[1]->kind = 3;
    PlayerPadOn[1] = 0;
    control();
}

void WalkerSmokeWatchersCreate() {
    for (s32 p = 0; p < 2; p++)
        if (PlayerTaskTbl[p] && !FootstepTasks[FOOTSTEP_BLACKSMOKE][p])
            FootstepTaskCreate(FOOTSTEP_BLACKSMOKE, p, "BrokenDownSmokeExec", BlackSmokeWatchExec, BlackSmokeWatchFree);
}

void RivalIntroEnd(u8* shown, bool extra, const f32 at[3]) {
    // The flag is set even when no hint index is found, so the lookup runs once.
    if (!*shown) {
        *shown = 1;
        const s32 t = RivalHintIndex(extra);
        if (t >= 0) MessengerShow(2, nullptr, at, 0, t);
    }
    PlayerPadOn[0] = 1;
    PlayEnded = 0;
}

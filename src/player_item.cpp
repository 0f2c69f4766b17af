// Item effects, the air counter and a cut-scene's parts (see player_item.h).
#include "src/player_item.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/adx.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/player_hooks.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"

namespace {

// An index outside 0-7, or one without a player, counts as player 0.
s32 ItemPlayer(s32 i) {
    return (i >= 0 && i < PLAYER_MAX && PlayerData1Tbl[i]) ? i : 0;
}

s32 VoiceOf(s32 id, s32 column) {
    // speed-up and invincibility, shields, out of air
    switch (id) {
    case 0:
        return column == 0 ? 1555 : column == 1 ? 1553 : 1569;
    case 1:
        return column == 0 ? 1552 : column == 1 ? 1550 : 1566;
    case 2:
    case 6:
        return column == 0 ? 1667 : column == 1 ? 1665 : 0;
    case 3:
    case 7:
        return column == 0 ? 1666 : column == 1 ? 1664 : 0;
    case 4:
        return column == 0 ? 1288 : column == 1 ? 1278 : 1302;
    case 5:
        return column == 0 ? 1289 : column == 1 ? 1279 : 1303;
    case 8:
        return column < 2 ? 2677 : 0;
    case 13:
        return column < 2 ? 2693 : 0;
    case 14:
        return column < 2 ? 2704 : 0;
    default:
        return 0;
    }
}
void Voice(const PlayerWork* pw, s32 column) {
    if (const s32 clip = VoiceOf(pw->charId, column)) VoiceStart(2, clip);
}

SpeedUpWork* SpeedOf(Task* t) {
    return reinterpret_cast<SpeedUpWork*>(t->work16);
}
BreathWork* BreathOf(Task* t) {
    return reinterpret_cast<BreathWork*>(t->work16);
}

// The end of a speed-up takes back its own doubling. Putting back the values saved at its start
// would leave a second speed-up begun meanwhile (or the hero's two-player speed-up, which takes
// back its own factors) doubled or cut for the rest of the stage, whichever order they end in.
void SpeedUpRestore(Task* task) {
    PlayerWork* pw = SpeedUpPlayer(SpeedOf(task));
    if (!pw) return;
    pw->phys.runAccel *= 0.5f;
    pw->phys.speedCap *= 0.5f;
    pw->phys.frictionStop *= 0.5f;
}

void SpeedUpFirst(Task* task) {
    SpeedUpWork* w = SpeedOf(task);
    PlayerWork* pw = w->player < PLAYER_MAX ? PlayerWorkTbl[w->player] : nullptr;
    if (!pw) {
        TaskRetire(task);
        return;
    }
    w->work = pw;
    pw->phys.runAccel *= 2.0f;
    pw->phys.speedCap *= 2.0f;
    pw->phys.frictionStop *= 2.0f;
    JingleStart("speedup.adx");
    Voice(pw, 0);
    w->count = 0;
    task->exec = SpeedUp2PExec;
    task->dest = SpeedUpRestore;
}

void BreathMusicRestore(Task* task) {
    if (BreathOf(task)->musicPaused == 0) MusicRestart();
}
void BreathMusicResume(Task*) {
    MusicResume();
}

void BreathDisplay(Task* task) {
    const BreathWork* w = BreathOf(task);
    const s32 p = w->player;
    if (p >= PLAYER_MAX || !PlayerData1Tbl[p]) return;
    if (CameraScreenPlayer(CameraCurScreen) != PlayerData1Tbl[p]) return;
    const s32 c = (s32)w->count - 1 - BREATH_DIGITS; // the count read by the last exec
    if (c < 0 || c >= 300) return;
    // Above the player's own position (the drowning sound plays at its head node instead).
    f32 screen[2] = {0.0f, 0.0f};
    kzProjectPoint(screen, &PlayerData1Tbl[p]->pos);
    const f32 frac = (f32)(c % 60) / 60.0f;
    DigitsRecord r = {};
    r.flags = DIGITS_SCALE;
    r.max = 9;
    r.value = (u32)(5 - c / 60);
    r.x = screen[0];
    r.y = screen[1] - 96.0f;
    r.scale = 2.0f * (1.0f + (frac < 0.3f ? frac : 0.3f));
    r.colour = 0xFFFFFFFFu;
    FullScreenViewport full(SplitScreen == 1);
    const bool fog = KzFogEnable != 0;
    if (fog) EffFogOff();
    // The countdown's digit is wider than the HUD's: 48, or 44 on a screen 1.6 wide or wider.
    HudDigitsDraw(&r, HudWindowAspect() >= 1.6f ? 44.0f : 48.0f);
    if (fog) EffFogRestore();
}

void HiddenModels(s32 base, const s32** list, s32* count) {
    static const s32 k0[] = {21, 22, 23, 24}, k1[] = {86, 87, 88, 89}, k2[] = {224, 225, 226, 227},
                     k4[] = {156, 157, 158, 159}, k5[] = {186, 187};
    *count = 0;
    switch (base) {
    case 0:
        *list = k0, *count = 4;
        break;
    case 1:
        *list = k1, *count = 4;
        break;
    case 2:
        *list = k2, *count = 4;
        break;
    case 4:
        *list = k4, *count = 4;
        break;
    case 5:
        *list = k5, *count = 2;
        break;
    default:
        break;
    }
}

void PartsFlag(s32 player, bool hide) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return;
    const s32* list = nullptr;
    s32 n = 0;
    HiddenModels(PlayerWorkTbl[player]->baseChar, &list, &n);
    for (s32 k = 0; k < n; k++) {
        const s32 number = list[k];
        if (number < 0 || number >= PLAYER_MODEL_MAX) continue;
        KZS_OBJECT* m = PlayerModelTbl[number].model;
        if (!m || !m->child) continue;
        if (hide)
            m->child->evalFlags |= 8;
        else
            m->child->evalFlags &= ~8u;
    }
}

void GiveShield(s32 i, u16 bit, u16 other, Task* (*create)(s32)) {
    i = ItemPlayer(i);
    PlayerWork* pw = PlayerWorkTbl[i];
    if (!pw || (pw->status & bit)) return;
    if (!create(i)) return;
    pw->status = (u16)((pw->status | bit) & ~other);
    Voice(pw, 1);
}

} // namespace

void PlayerSpeedUpGive(s32 player) {
    const s32 i = ItemPlayer(player);
    Task* t = TaskSpawn(TASK_WORK16, 2, SpeedUpFirst, "PlayerSpeedUp");
    if (!t || !t->work16) return;
    SpeedOf(t)->player = (u8)i;
}

PlayerWork* SpeedUpPlayer(const SpeedUpWork* w) {
    if (!w || w->player >= PLAYER_MAX || !w->work) return nullptr;
    return PlayerWorkTbl[w->player] == w->work ? w->work : nullptr;
}

void SpeedUp2PExec(Task* task) {
    SpeedUpWork* w = SpeedOf(task);
    if (!SpeedUpPlayer(w)) {
        TaskRetire(task);
        return;
    }
    const u16 n = w->count++;
    if (n >= SPEEDUP_FRAMES) TaskRetire(task);
}

void PlayerBarrierTGive(s32 player) {
    GiveShield(player, PLWS_TBARRIER, PLWS_NBARRIER, TBarrierCreate);
}

void PlayerBarrierNGive(s32 player) {
    GiveShield(player, PLWS_NBARRIER, PLWS_TBARRIER, NBarrierCreate);
}

void PlayerInvincibleGive(s32 player) {
    const s32 i = ItemPlayer(player);
    PlayerWork* pw = PlayerWorkTbl[i];
    if (!pw || (pw->status & PLWS_INVINCIBLE)) return;
    if (!MutekiCreate(i)) return;
    pw->status |= PLWS_INVINCIBLE;
    JingleStart("invncibl.adx");
    Voice(pw, 0);
}

void WalkerLifeAdd(s32 player, f32 amount) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return;
    PlayerWork* pw = PlayerWorkTbl[player];
    if (pw->baseChar != PLBASE_FOX_WALKER && pw->baseChar != PLBASE_VILLAIN_WALKER) return;
    const f32 max = (pw->upgrades & 0x800000) ? (f32)WALKER_LIFE_MAX_UP : (f32)WALKER_LIFE_MAX;
    const f32 old = pw->life;
    f32 life = old + amount;
    if (life < 0.0f) life = 0.0f;
    // The maximum only stops a repair: a battle may start a walker above it (the stage 29
    // opponent's 12 on a 10-life walker), and neither a repair nor a hit pulls it down to it.
    if (amount > 0.0f) life = old >= max ? old : (life > max ? max : life);
    pw->life = life;
    if (amount > 0.0f && life == max && old != max) {
        if (pw->charId == 13) VoiceStart(2, 2696);
        if (pw->charId == 14) VoiceStart(2, 2707);
    }
}

void BreathCounterP(Task* task) {
    BreathWork* w = BreathOf(task);
    const s32 i = w->player;
    PlayerWork* pw = i < PLAYER_MAX ? PlayerWorkTbl[i] : nullptr;
    if (!pw || !PlayerData1Tbl[i]) {
        TaskRetire(task);
        return;
    }
    const u32 c = w->count++;
    // Past the drowning the counter belongs to that miss: once a restart or a respawn has put the
    // player back (the missed mark gone), it ends instead of declaring the miss in the new life.
    const bool putBack = c > BREATH_DROWN && !(pw->status & PLWS_MISSED);
    if ((c < BREATH_DROWN && pw->breath < 60) || StageCleared || putBack) {
        TaskRetire(task);
        return;
    }
    if (c == 0) {
        task->dest = BreathMusicRestore;
        task->disp = BreathDisplay;
        if (!TwoPlayerMode) JingleStart("timer.adx");
    }
    if (c == BREATH_DROWN) {
        PlayerRequest(i, PLREQ_DROWNED, 0);
        pw->status |= PLWS_MISSED;
        Voice(pw, 2);
        if (!TwoPlayerMode) {
            MusicPause();
            w->musicPaused = 1;
            TaskNewLinked(2, NullRoutine, "plBGMPauseExecutor");
            task->dest = BreathMusicResume;
            PlayEnded = 1;
            ClockStopped = 1;
        }
        SeStartAt((SeId)0x7008, &pw->nodePos[4], nullptr, 0, 0);
    }
    if (c == BREATH_END) {
        if (!TwoPlayerMode)
            StageEndCode = 2;
        else
            PlayerRespawnAfterMiss(i);
        TaskRetire(task);
    }
}

void PlayerPartsHide(s32 player) {
    PartsFlag(player, true);
}

// Each part the cut-scene hands over, posed at the cut-scene frame: with its shape motion and
// motion, with its motion alone, or in its rest pose.
void PlayerPartsDraw(s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return;
    const PlayerWork* pw = PlayerWorkTbl[player];
    const PlayerEventParts* parts = static_cast<const PlayerEventParts*>(pw->parts);
    if (parts) {
        const s32 groups = pw->baseChar == PLBASE_HEROINE ? 2 : 4;
        for (s32 g = 0; g < groups; g++) {
            const PlayerEventPartGroup& part = parts->group[g];
            KZS_OBJECT* object = static_cast<KZS_OBJECT*>(part.object);
            const KZS_MOTION* motion = static_cast<const KZS_MOTION*>(part.motion);
            const KZS_MOTION* shape = static_cast<const KZS_MOTION*>(part.shapeMotion);
            if (!object) continue;
            if (shape)
                kzDrawShapeMotion(motion, shape, object, EventFrame, kzNodeDrawModel,
                                  KZ_SHAPE_VALUES_CONSOLE_ORDER);
            else if (motion)
                kzDrawMotion(motion, object, EventFrame);
            else
                kzDrawObject(object);
        }
    }
    PartsFlag(player, false);
}

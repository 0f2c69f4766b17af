// The karate hall's sub-module: its prolog and epilog, the master task (set-up, other garden's
// check, teardown), the main task with the bout flow, the bout clock, the decision and what a
// bout writes back into the creature records.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/Pemu/stg_karate/karate_select.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/memmgr.h"
#include "src/menu/emblemget.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"

// Runs the karate hall from its set-up to its teardown. The master task loads land, textures,
// names and messages and on its next run creates the main task, whose flow step leads from the
// menus through set-up, announcement, fight and result to the next opponent, the menu or the exit.
// The tasks share one KarateWork: the flow shows a phase for one step at a time, and other tasks
// answer through busy, which the flow clears as it ends a step. An outcome is decided first, then
// recorded in the creature's slot.
KarateWork* KarateWorkPtr = nullptr;
Task* KarateMainTask = nullptr;
Task* KarateMasterTask = nullptr;
u8* KarateNameFile = nullptr;

// clang-format off
const KarateOpponent KarateOpponents[KARATE_OPPONENT_ROWS] = {
    {1, 0, 1, 65535, -1, 0},   {1, 1, 2, 65535, -1, 0},   {3, 2, 3, 65535, -1, 0},   {4, 3, 4, 65535, -1, 0},
    {5, 4, 5, 65535, -1, 0},   {6, 5, 6, 65535, 22, 0},   {7, 6, 7, 4, -1, 0},       {8, 7, 8, 65535, -1, 0},
    {9, 8, 9, 65535, 23, 0},   {10, 9, 10, 3, -1, 0},     {11, 10, 11, 3, -1, 0},    {12, 11, 12, 3, -1, 0},
    {13, 12, 13, 65535, 24, 0}, {14, 13, 14, 65535, 25, 0}, {15, 14, 15, 65535, 26, 0}, {16, 15, 16, 2, -1, 0},
    {17, 16, 17, 1, -1, 0},    {18, 17, 18, 65535, -1, 0}, {19, 18, 19, 1, -1, 0},    {20, 19, 20, 6, -1, 0},
    {21, 20, 21, 65535, -1, 0}, {22, 21, 22, 65535, -1, 0}, {23, 22, 23, 65535, -1, 0}, {24, 23, 24, 65535, -1, 0},
    {25, 24, 25, 65535, -1, 0}, {26, 25, 26, 65535, -1, 0}, {27, 26, 27, 65535, -1, 0},
};

// Column i fills statPoints[i] of a computer fighter, and creation then derives guard, defence,
// speed and aim, strength, health, nerve and endurance from indices 0 to 6 in that order. Strength
// also lowers the aim, so raising column 3 has a price.
const u16 KarateSkillRows[KARATE_SKILL_ROWS][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1234, 532, 234, 1232, 234, 2344, 1244},
    {1154, 645, 742, 1341, 76, 1342, 2234},
    {1, 1, 1, 1, 1, 1, 1},
    {100, 10, 10, 10, 10, 10, 10},
    {30, 30, 100, 30, 30, 30, 30},
    {75, 150, 75, 75, 75, 140, 75},
    {100, 100, 200, 125, 100, 100, 100},
    {100, 150, 300, 150, 150, 150, 150},
    {175, 300, 175, 100, 175, 175, 175},
    {250, 250, 250, 400, 250, 250, 250},
    {550, 400, 450, 400, 400, 400, 400},
    {500, 650, 500, 500, 500, 500, 500},
    {600, 700, 700, 600, 600, 600, 600},
    {675, 775, 675, 775, 675, 675, 675},
    {750, 750, 750, 750, 750, 750, 750},
    {900, 850, 900, 1000, 900, 900, 900},
    {1000, 1000, 1000, 1000, 1000, 1000, 1000},
    {1250, 850, 1750, 1250, 1250, 1250, 1250},
    {1400, 1400, 1400, 1400, 1400, 1400, 1400},
    {1550, 1300, 1300, 1000, 1300, 1300, 1300},
    {1350, 1400, 1400, 1750, 1400, 1400, 1400},
    {1750, 1750, 1750, 1750, 1750, 1750, 1750},
    {75, 75, 150, 75, 75, 75, 75},
    {175, 75, 175, 300, 175, 175, 175},
    {500, 500, 500, 800, 500, 500, 500},
    {775, 675, 675, 575, 675, 675, 675},
    {780, 780, 780, 780, 780, 780, 780},
};
// clang-format on

KarateSlotFields KarateSlotRead(const PemuSlot* slot) {
    // Copies the karate fields out of the raw slot bytes, which avoids any demand on alignment at
    // that offset. A null slot yields zeroed fields. The result is a copy: changes reach the
    // creature through KarateSlotWrite.
    KarateSlotFields f{};
    if (slot) std::memcpy(&f, reinterpret_cast<const u8*>(slot) + KARATE_SLOT_OFFSET, sizeof f);
    return f;
}

void KarateSlotWrite(PemuSlot* slot, const KarateSlotFields& f) {
    if (slot) std::memcpy(reinterpret_cast<u8*>(slot) + KARATE_SLOT_OFFSET, &f, sizeof f);
}

// Each class owns five consecutive rows, starting at row 2: class 0 uses 2 to 6, and class 3 with
// opponent 4 gives 2 + 15 + 4 = 21. Rows 22 to 26 lie beyond this range and are reached as
// alternates. Out-of-range arguments are clamped, so the result stays within 2 to 21.
s32 KarateOpponentRow(s32 cls, s32 opponent) {
    if (cls < 0 || cls > 3) {
        GameLogWarn("karate: class %d outside 0..3, clamped", cls);
        cls = cls < 0 ? 0 : 3;
    }
    if (opponent < 0 || opponent > 4) opponent = opponent < 0 ? 0 : 4; // 5 (all beaten) fights no one
    return 2 + 5 * cls + opponent;
}

namespace {
constexpr SeId SE_BELL = 4;
constexpr s32 KARATE_TEX_GROUP = 1;

KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_capTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
u32 g_nameSize = 0;

TaskData1* D(Task* t) {
    return t->data1;
}

// Stops at the maximum instead of wrapping, so a long record cannot fall back to 0.
void Counter(u16& v) {
    if (v < KARATE_COUNTER_MAX) ++v;
}

void MusicLevel() {
    MusicLevelSet(SoundMono ? MUSIC_LEVEL_MONO : 0);
}

void MusicBegin(const char* name) {
    MusicLevel();
    MusicSelect(name);
    MusicStart();
}

bool MusicOver() {
    // Ended or not playing: the stream is no longer busy.
    return !MusicBusy();
}

// ---- Master ----
void MasterFrame(Task* task) {
    TaskData1* d = D(task);
    if (d->index == 0) d->index = 1;
    if (TaskData1* p = PlayerData1Tbl[0]) {
        p->ang[0] = 0;
        p->ang[1] = -16384;
        p->ang[2] = 0;
    }
    GardenPlayerParked = 1;
    const s32 before = OtherGardenAccepted;
    OtherGardenCheck();
    if (OtherGardenAccepted && !before) DebugPrintf("another: garden id ok.\n");
}

// Second run of the master: the main task is created here, after MasterSetup has finished loading
// what its menus and bouts use.
void MasterStart(Task* task) {
    KarateMainCreate();
    task->exec = MasterFrame;
}

// Silences sound before giving back messages, textures, names and selection data. Pointer and size
// of the name file are reset together, so a later KarateNameGet returns null. The global master
// pointers are cleared if they still name this task, which leaves a newer master untouched.
void MasterTeardown(Task* task) {
    MusicStop();
    VoiceStopAll();
    SeStopAll();
    AreaMessageFree();
    GardenTexGroupRelease(KARATE_TEX_GROUP);
    if (KarateNameFile) FileFree(KarateNameFile);
    KarateNameFile = nullptr;
    g_nameSize = 0;
    KarateSelectRelease();
    if (LinkManager) LinkManager->portsOpened = 0; // the next entry starts the four port links afresh
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
    if (task == KarateMasterTask) KarateMasterTask = nullptr;
}

} // namespace

KZS_TEXTURE_LIST* KarateCaptionTexList() {
    return &g_capTex;
}

KZS_TEXTURE_LIST* KarateObjTexList() {
    return &g_objTex;
}

namespace {
// First run of the master: builds the arena and then hands over to MasterStart. Missing land or
// names are logged and the hall still opens; KarateNameGet then yields no names.
void MasterSetup(Task* task) {
    MusicStop();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTablePemuKarate"));
    // The arena is mesh land like every garden area's, also when karate is the first area of the
    // visit (two players from the front end) and the last stage's land was not.
    LandMeshMode = 1;
    if (land) {
        LandManagerCreate(land);
    } else {
        GameLogWarn("karate: no land \"objLandTablePemuKarate\", the arena is empty");
    }
    GardenTexLoad(KARATE_TEX_GROUP, "al_karate_obj_tex", &g_objTex);
    GardenTexLoad(KARATE_TEX_GROUP, "efftex_common", &g_effTex);
    const bool jp = TextLanguage == 0;
    GardenTexLoad(KARATE_TEX_GROUP, jp ? "al_karate_zqv_tex_j" : "al_karate_zqv_tex_e", &g_capTex);
    const char* nameFile = jp ? "MsgPemuKarateName_j.bin" : "MsgPemuKarateName_e.bin";
    KarateNameFile = static_cast<u8*>(FileLoadNewSized(nameFile, &g_nameSize));
    // A file shorter than 4 bytes cannot hold even one offset, so it is dropped and treated like a
    // missing one.
    if (!KarateNameFile || g_nameSize < 4) {
        GameLogWarn("karate: no opponent names \"%s\"", nameFile);
        if (KarateNameFile) FileFree(KarateNameFile);
        KarateNameFile = nullptr;
        g_nameSize = 0;
    }
    static const StageLightRecord kA = {{0.1f, -0.9f, -0.3f}, 0.9f, 0.45f, {1.0f, 1.0f, 1.0f}};
    static const StageLightRecord kB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};
    static const StageLightRecord kC = {{0.0f, 0.5f, -0.7f}, 0.7f, 0.5f, {1.0f, 1.0f, 1.0f}};
    StageLightPreset(&kA, &kB);
    StageLightRecordSet(4, &kC);
    StageLightSetForPlayer(0);
    kzSetBackColor3(0xFFBBBBFFu, 0xFF3333FFu, 0xFF3333FFu);
    ALW_ControlCreate();
    task->exec = MasterStart;
    task->dest = MasterTeardown;
    D(task)->byte3 = 16;
    PlayerRequest(0, PLREQ_POSE, 6);
    if (TaskData1* p = PlayerData1Tbl[0]) {
        // Puts the player far to the side of the bouts, which take place around x = 0, and clears
        // both stored speeds so that no earlier movement carries the player away.
        p->pos = {150.0f, 0.0f, 0.0f};
        p->ang[1] = -16384;
        if (PlayerWork* w = PlayerWorkTbl[0]) w->spd = {0.0f, 0.0f, 0.0f};
    }
    if (Task* pt = PlayerTaskTbl[0]; pt && pt->work64) {
        auto* w64 = reinterpret_cast<PlayerWork64*>(pt->work64);
        w64->velocity = {0.0f, 0.0f, 0.0f};
        w64->target[1] = -16384;
    }
    AreaMessageLoad("msgPemuKarate");
    LinkPortsOpen();
    PadHistoryCreate();
    // Reset before the load starts, so an acceptance from an earlier visit is not mistaken for
    // this one.
    OtherGardenAccepted = 0;
    GardenCardLoad(SelectedCardSlot == 1 ? 0 : 1); // the other garden, checked every frame
}

// ---- Bout clock ----
void ClockExec(Task* task) {
    KarateWork* k = KarateWorkPtr;
    if (TimeStopMask || !k) return;
    TaskData1* d = D(task);
    if (d->action == 0) {
        if (k->phase == 4) d->action = 1;
        return;
    }
    if (k->boutState == 3 || d->action == 2) {
        d->action = 2;
        return;
    }
    if (++d->timer >= 60) {
        d->timer = 0;
        if (k->timeLeft > 0) --k->timeLeft;
        // Time-out is reported through busy 3, and this applies while the fight is still open. The
        // flow then compares health instead of looking for a fallen side.
        if (k->timeLeft <= 0 && k->boutState == 2) {
            k->busy = 3;
            d->action = 2;
        }
    }
}

void ClockDestruct(Task* task) {
    if (KarateWorkPtr && KarateWorkPtr->clockTask == task) KarateWorkPtr->clockTask = nullptr;
}

// ---- Flow helpers ----
void FightersFree(KarateWork* k) {
    for (s32 i = 0; i < 2; ++i) {
        // The release is left to the task's own next run instead of happening inside the flow
        // step. The work forgets the fighter at once, together with the health and spirit pointers
        // into its record.
        if (k->fighter[i]) k->fighter[i]->exec = TaskRelease;
        k->fighter[i] = nullptr;
        k->health[i] = k->spirit[i] = nullptr;
    }
}

// Prepares a bout over at least 470 steps counted in timer. Step 0 creates the fighters, count 300
// brings the displays, clock and music, and from 470 on the announcement follows as soon as busy
// is clear. The caller must enter with timer 0, otherwise no fighters are made.
void BoutSetup(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    if (d->timer == 0) {
        const KZS_VECTOR p0 = {-5.0f, 8.0f, 19.0f}, p1 = {5.0f, 8.0f, 19.0f};
        // The sides stand 10 apart and face each other: 16384 is a quarter turn towards +x and
        // -16384 one towards -x.
        k->fighter[0] = KaratePemuCreate(k->slot[0], &p0, 16384, 0, 1);
        if (k->twoPlayer) {
            k->fighter[1] = KaratePemuCreate(k->slot[1], &p1, -16384, 1, 1);
        } else {
            const s32 row = KarateOpponentRow(k->cls, k->opponent);
            const KarateOpponent* o = &KarateOpponents[row];
            // A row with an alternate is swapped for it in about half of the bouts. The lookup is
            // done once, so an alternate's own alternate would not be followed.
            if (o->alternate >= 0 && PemuRand() > 0.5f) o = &KarateOpponents[o->alternate];
            k->fighter[1] = KaratePemuCreate(o, &p1, -16384, 1, 0);
        }
        for (s32 i = 0; i < 2; ++i) {
            KarateFighter* f = KarateFighterOf(k->fighter[i]);
            k->health[i] = f ? &f->health : nullptr;
            k->spirit[i] = f ? &f->spirit : nullptr;
        }
        k->boutState = 0;
        k->result = 0;
    }
    ScreenFadeToColor(0, 255, 255, 255);
    ++d->timer;
    if (d->timer == 300) {
        KarateBoutDisplaysCreate(task, k->twoPlayer ? 0 : 1);
        k->timeLeft = 90;
        if (Task* c = TaskSpawnChild(TASK_DATA1, ClockExec, task)) {
            c->dest = ClockDestruct;
            k->clockTask = c;
        }
        MusicBegin("c_btl_gm.adx");
    }
    if (d->timer >= 470 && !k->busy) {
        d->action = KARATE_FLOW_ANNOUNCE;
        d->index = 0;
        d->timer = 0;
    }
}

// Moves the ladder on after a win against the computer. The count stops at 5, which means the
// class is beaten; Result and KarateResultRecord both read this raised value.
void OpponentAfter(KarateWork* k) {
    if (!k->twoPlayer && k->result == 0 && k->opponent < 5) ++k->opponent;
}

// Ends the bout when busy arrives as 2, a side is down, or 3, time is up. The final part waits
// until a step finds busy clear before it moves on to the result.
void Fight(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    switch (d->index) {
    case 0:
        k->boutState = 2;
        d->index = 1;
        break;
    case 1:
        if (k->busy == 2 || k->busy == 3) {
            const bool down = k->busy == 2;
            // KarateDecide chooses its rule by boutState, so this has to be set first: 3 looks for
            // the fallen side and 4 compares health.
            k->boutState = down ? 3 : 4;
            k->result = static_cast<u8>(KarateDecide());
            OpponentAfter(k);
            KarateEndCaptionCreate(task, down ? 29 : 31);
            // On a time-out the bell sounds here and again eight steps later; after a knock-down
            // just the later one is heard.
            if (!down) SeStart(SE_BELL, nullptr, 0, 127);
            k->busy = 1;
            d->timer = 8;
            d->index = 2;
        }
        break;
    case 2:
        if (--d->timer <= 0) {
            MusicStop();
            SeStart(SE_BELL, nullptr, 0, 127);
            d->index = 3;
        }
        break;
    default:
        if (!k->busy) {
            k->phase = 5;
            d->action = KARATE_FLOW_RESULT;
            d->index = 0;
            d->timer = 0;
        }
        break;
    }
}

// Shows the outcome and picks the way on. Its first step runs once and does the recording, the
// poses, the camera cut and the banners; then it waits for the music to end or for 600 steps,
// whichever comes first.
void Result(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    switch (d->index) {
    case 0: {
        KarateResultRecord(k);
        const KZS_VECTOR p0 = {-7.0f, 8.0f, 19.0f}, p1 = {7.0f, 8.0f, 19.0f};
        if (k->fighter[0]) KaratePemuResultPose(k->fighter[0], &p0);
        if (k->fighter[1]) KaratePemuResultPose(k->fighter[1], &p1);
        if (k->cameraTask) KarateCameraResultCut(k->cameraTask);
        if (k->result == 2) {
            KarateResultBannerCreate(task, 2, 320.0f, 200.0f, 1.0f);
            MusicPlayNow("c_btl_dr.adx");
        } else if (!k->twoPlayer) {
            const bool won = k->result == 0;
            MusicPlayNow(won ? "c_btl_wn.adx" : "c_btl_ls.adx");
            KarateResultBannerCreate(task, won ? 0 : 1, 160.0f, 150.0f, 1.0f);
            KarateResultBannerCreate(task, won ? 1 : 0, 480.0f, 150.0f, 0.9f);
        } else {
            KarateResultBannerCreate(task, k->result == 0 ? 0 : 1, 160.0f, 180.0f, 1.0f);
            KarateResultBannerCreate(task, k->result == 1 ? 0 : 1, 480.0f, 180.0f, 1.0f);
            MusicPlayNow("c_btl_dr.adx");
        }
        d->timer = 0;
        d->index = 1;
        break;
    }
    // Ten steps pass before the music is consulted, since a track that has just been requested may
    // not count as busy yet and would end the result at once.
    case 1:
        if (++d->timer >= 10) {
            d->timer = 0;
            d->index = 2;
        }
        break;
    default:
        if (++d->timer < 600 && !MusicOver()) break;
        d->timer = 0;
        // A two-player bout, a loss or a draw leads back to the opening. KARATE_TO_MENU carries
        // that choice through the fade; without it Fade starts the next bout of the ladder.
        if (k->twoPlayer || k->result != 0) {
            SeStart(AL_SE_MENU_GO, nullptr, 0, 0);
            if (!(d->status & KARATE_TWO_ONLY)) d->status |= KARATE_TO_MENU;
            d->action = KARATE_FLOW_FADE;
        } else if (k->opponent >= 5) {
            k->phase = 8;
            d->action = KARATE_FLOW_CHAMPION;
            if (k->cls == 3) {
                AchievementUnlock(14);
                Progress.word100[1] = 1; // the karate champion flag
            }
        } else {
            SeStart(AL_SE_MENU_GO, nullptr, 0, 0);
            d->action = KARATE_FLOW_FADE;
        }
        d->index = 0;
        break;
    }
}

// Waits until the screen is white, shows phase 7 for ten steps and then removes the fighters
// behind the white screen. Timer and index go back to 0 because BoutSetup creates its fighters at
// timer 0.
void Fade(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    if (d->index == 0) {
        if (ScreenFadeToColor(255, 255, 255, 255)) {
            d->index = 1;
            d->timer = 0;
        }
        return;
    }
    k->phase = 7;
    if (++d->timer < 10) return;
    FightersFree(k);
    MusicStop();
    k->boutState = 0;
    d->timer = 0;
    d->index = 0;
    if (d->status & (KARATE_TWO_ONLY | KARATE_TO_MENU)) {
        d->action = KARATE_FLOW_OPEN;
    } else {
        d->action = KARATE_FLOW_SETUP;
    }
}

// Celebrates a beaten class: 204 steps to the banner, the same wait the winner's Result handler
// makes, then until the music ends or 600 steps pass. A class beaten for the first time goes
// through the emblem screen, a later win leaves directly.
void Champion(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    switch (d->index) {
    case 0:
        MusicPlayNow("c_btl_ch.adx");
        d->timer = 0;
        d->index = 1;
        [[fallthrough]];
    case 1:
        k->phase = 8;
        k->busy = 1;
        if (++d->timer >= 204) {
            KarateChampionBannerCreate(task);
            d->timer = 0;
            d->index = 2;
        }
        break;
    case 2: {
        if (++d->timer < 600 && !MusicOver()) break;
        // The class is limited to 0..3 before it indexes the emblem array.
        const s32 c = k->cls < 0 ? 0 : (k->cls > 3 ? 3 : k->cls);
        u8& emblem = SaveImageBuf.gardenEmblemsB[c];
        if (!emblem) {
            emblem = 1;
            ProgressUnlockCheck();
            PlayEnded = 1;
            EmblemGetStart();
            k->phase = 9;
            d->index = 3;
        } else {
            d->action = KARATE_FLOW_LEAVE;
            d->index = 0;
        }
        break;
    }
    default:
        PlayEnded = 1;
        // PlayEnded is held at 1 while the emblem screen is busy and taken back before the hall is
        // left.
        if (!EmblemScreenBusy) {
            PlayEnded = 0;
            d->action = KARATE_FLOW_LEAVE;
            d->index = 0;
        }
        break;
    }
}

// Children are released while KarateWorkPtr is still set, since ClockDestruct reaches the work
// through it to clear its own entry. The pointers are reset last, and just when they belong to
// this task.
void MainDestruct(Task* task) {
    TaskReleaseChildren(task);
    // The camera is a task of its own, not a child: it goes with the main task.
    if (KarateWorkPtr && KarateMainTask == task && KarateWorkPtr->cameraTask) {
        TaskRetire(KarateWorkPtr->cameraTask);
        KarateWorkPtr->cameraTask = nullptr;
    }
    if (KarateWorkPtr && KarateMainTask == task) KarateWorkPtr = nullptr;
    if (KarateMainTask == task) KarateMainTask = nullptr;
}

// Steps of the menus ---------------------------------------------------------------------
void ModeMenu(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    if (d->index == 0) {
        // Panels are not opened while another task still reports busy, so an earlier screen can
        // finish first. The other menu steps begin the same way.
        if (k->busy) return;
        KaratePanelCreate(task, 0);
        KarateItemListCreate(task, 0);
        KarateTickerCreate(task);
        k->cursor = 0;
        d->index = 1;
    }
    KarateTickerQueue(0);
    const u32 press = PadPress[0];
    if (press & MENU_UP) {
        k->cursor = 0;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    } else if (press & MENU_DOWN) {
        k->cursor = 255;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_CONFIRM) {
        if (k->cursor == 0) {
            k->twoPlayer = 0;
            k->phase = 1;
            SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
            d->action = KARATE_FLOW_PICK1;
        } else {
            k->phase = 2;
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            d->action = KARATE_FLOW_LEAVE;
        }
        d->index = 0;
    } else if (press & MENU_BACK) {
        // Back first moves the cursor to the leave entry, 255, and a second press leaves. Confirm
        // on that entry has the same effect.
        if (k->cursor != 255) {
            k->cursor = 255;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        } else {
            k->phase = 2;
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            d->action = KARATE_FLOW_LEAVE;
            d->index = 0;
        }
    }
}

// Opens the creature selection for one or two players and acts on its answer. One player goes on
// to the class menu, two players to the confirmation; cancelling returns to the mode menu, or
// leaves the hall when it is set to two players only.
void PickOne(Task* task, KarateWork* k, bool two) {
    TaskData1* d = D(task);
    if (d->index == 0) {
        if (k->busy) return;
        KaratePanelCreate(task, 1);
        if (two && (d->status & KARATE_TWO_ONLY)) KarateTwoPlayerPlateCreate(task);
        KarateTickerCreate(task);
        KarateTickerSet(two ? 12 : 21);
        KarateSelectOpen(two ? 1 : 0);
        d->timer = 0;
        d->index = 1;
        return;
    }
    if (KarateSelectLowRow()) d->status |= KARATE_SELECT_LOW;
    else d->status &= ~KARATE_SELECT_LOW;
    // Polling starts on the 20th step after opening, so an answer is not taken while the selection
    // has just appeared.
    if (++d->timer < 20) return;
    const s32 r = KarateSelectPoll();
    if (r == KARATE_SELECT_CHOSEN) {
        PemuSlot* a = KarateSelectChoice(0);
        PemuSlot* b = two ? KarateSelectChoice(1) : nullptr;
        if (!a || (two && !b)) {
            GameLogWarn("karate: the selection gave no creature; back to the menu");
            k->phase = 2;
            d->action = two && (d->status & KARATE_TWO_ONLY) ? KARATE_FLOW_LEAVE : KARATE_FLOW_MODE;
            d->index = 0;
            return;
        }
        k->slot[0] = a;
        k->slot[1] = b;
        k->phase = 1;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        if (two) {
            k->twoPlayer = 1;
            d->action = KARATE_FLOW_CONFIRM;
        } else {
            const KarateSlotFields f = KarateSlotRead(a);
            // The class the creature holds when chosen; KarateResultRecord counts class wins just
            // for bouts in that class. Values above 4 are cut to 4, which no menu class equals, so
            // a creature past the last class gathers no more of them.
            k->entryClass = f.cls > 4 ? 4 : f.cls;
            // Progress is class times 5 plus opponents beaten. Beating the whole of class 2 gives
            // 2 * 5 + 5 = 15, which opens class 3.
            if (f.progress >= 15) d->status |= KARATE_CLASS3;
            else d->status &= ~KARATE_CLASS3;
            d->action = KARATE_FLOW_CLASS;
        }
        d->index = 0;
    } else if (r == KARATE_SELECT_CANCELLED) {
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        if (two && (d->status & KARATE_TWO_ONLY)) {
            d->action = KARATE_FLOW_LEAVE;
        } else {
            k->phase = 2;
            d->action = KARATE_FLOW_MODE;
        }
        d->index = 0;
    }
}

void ClassMenu(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    const s32 top = (d->status & KARATE_CLASS3) ? 3 : 2;
    if (d->index == 0) {
        if (k->busy) return;
        KaratePanelCreate(task, 2);
        KarateItemListCreate(task, 1);
        KarateTickerSet(16);
        k->cursor = 0;
        d->index = 1;
    }
    const u32 press = PadPress[0];
    // The bounds keep the cursor between 0 and top, which is 3 when the last class is open and 2
    // otherwise. The value becomes the class number unchanged.
    if ((press & MENU_UP) && k->cursor > 0) {
        --k->cursor;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    } else if ((press & MENU_DOWN) && k->cursor < top) {
        ++k->cursor;
        SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
    }
    if (press & MENU_CONFIRM) {
        k->cls = static_cast<s8>(k->cursor);
        k->phase = 1;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        d->action = KARATE_FLOW_CONFIRM;
        d->index = 0;
    } else if (press & MENU_BACK) {
        k->phase = 2;
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        d->action = KARATE_FLOW_PICK1;
        d->index = 0;
    }
}

void Confirm(Task* task, KarateWork* k) {
    TaskData1* d = D(task);
    if (d->index == 0) {
        KarateTickerSet(27);
        d->index = 1;
    }
    bool go = false;
    // Two players skip the question: go is set on the first step. A single player can press
    // confirm or let the ticker run out.
    if ((PadPress[0] & MENU_CONFIRM) || k->twoPlayer) {
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        go = true;
    } else if (!KarateTickerQueued()) {
        go = true; // the ticker has run through its line with nothing further queued
    }
    if (go) {
        k->phase = 3;
        d->action = KARATE_FLOW_CLOSE;
        d->index = 0;
        d->timer = 0;
    }
}
} // namespace

// ---- Prolog and epilog ----
void PemuStgKarateProlog() {
    DebugPrintf("PemuStgKarate Prolog\n");
    Task* t = StageTaskCreate(3, MasterSetup, "AL_KarateMaster");
    if (t) {
        GardenAreaMaster = t;
        KarateMasterTask = t;
    }
    ShadowTexTaskCreate();
}

void PemuStgKarateEpilog() {
    DebugPrintf("PemuStgKarate Epilog\n");
}

// The program's module table names the same begin and end ("pemu_karate").
void PemuKarateModuleProlog() {
    PemuStgKarateProlog();
}

void PemuKarateModuleEnd() {
    PemuStgKarateEpilog();
}

Task* KarateMainCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 2, KarateFlowStep, "KarateMainExec");
    if (!t) return nullptr;
    auto* k = static_cast<KarateWork*>(MEM_CALLOC(1, sizeof(KarateWork)));
    if (!k || !t->data1) {
        if (k) MEM_FREE(k);
        TaskRelease(t);
        return nullptr;
    }
    // One karate work at a time, reached through KarateWorkPtr; the destructor frees it.
    KarateWorkPtr = k;
    KarateMainTask = t;
    t->dest = [](Task* task) {
        // The pointer is taken before MainDestruct, which sets KarateWorkPtr to null; the memory
        // is freed afterwards because the children's destructors still use it.
        KarateWork* w = KarateWorkPtr;
        MainDestruct(task);
        if (w) MEM_FREE(w);
    };
    KarateDrummerMgrCreate();
    KarateJudgeCreate(t);
    k->cameraTask = KarateCameraCreate();
    // This area allows bouts between two players and nothing else; the flag makes the flow skip
    // the mode menu and end the visit on leaving.
    if (GardenArea == GARDEN_AREA_KARATE_B) t->data1->status |= KARATE_TWO_ONLY;
    return t;
}

// One step of the hall. The stage is kept in action, and the stage functions share index and
// timer, so whoever changes action has to reset what the next stage starts from.
void KarateFlowStep(Task* task) {
    KarateWork* k = KarateWorkPtr;
    if (TimeStopMask || !k || !task->data1) return;
    TaskData1* d = task->data1;
    // Phase is a signal of one step: a value set below stays visible to other tasks until the next
    // run, so they must react to it within that time. Stages that need a lasting phase, such as
    // the champion one, set it again on each run.
    k->phase = 0;
    switch (d->action) {
    case KARATE_FLOW_START:
        d->action = KARATE_FLOW_OPEN;
        break;
    case KARATE_FLOW_OPEN:
        ScreenFadeToColor(0, 255, 255, 255);
        KarateLetterboxCreate(task);
        KarateTitleBarCreate(task);
        KaratePanelFadeCreate(task);
        MusicBegin("c_btl_sl.adx");
        d->index = 0;
        d->timer = 0;
        if (d->status & KARATE_TWO_ONLY) {
            k->twoPlayer = 1;
            d->action = KARATE_FLOW_PICK2;
        } else {
            d->status &= ~KARATE_TO_MENU;
            d->action = KARATE_FLOW_MODE;
        }
        break;
    case KARATE_FLOW_MODE: ModeMenu(task, k); break;
    case KARATE_FLOW_PICK1: PickOne(task, k, false); break;
    case KARATE_FLOW_CLASS: ClassMenu(task, k); break;
    case KARATE_FLOW_PICK2: PickOne(task, k, true); break;
    case KARATE_FLOW_CONFIRM: Confirm(task, k); break;
    case KARATE_FLOW_CLOSE:
        // Phase 3 was set one step earlier. At least two steps pass here before busy is trusted,
        // which gives tasks that react to the phase time to report themselves. The ladder then
        // starts at opponent 0.
        if (++d->timer >= 2 && !k->busy) {
            k->opponent = 0;
            MusicStop();
            KarateSelectDoneClear();
            d->action = KARATE_FLOW_SETUP;
            d->index = 0;
            d->timer = 0;
        }
        break;
    case KARATE_FLOW_SETUP: BoutSetup(task, k); break;
    case KARATE_FLOW_ANNOUNCE:
        if (d->index == 0) {
            KarateAnnounceCreate(task, k->opponent);
            k->busy = 1;
            d->index = 1;
        } else if (!k->busy) {
            // The start signal for the fighters' Wait state and the bout clock, given once a step
            // finds busy clear after the announcement.
            k->phase = 4;
            d->action = KARATE_FLOW_FIGHT;
            d->index = 0;
        }
        break;
    case KARATE_FLOW_FIGHT: Fight(task, k); break;
    case KARATE_FLOW_RESULT: Result(task, k); break;
    case KARATE_FLOW_FADE: Fade(task, k); break;
    case KARATE_FLOW_CHAMPION: Champion(task, k); break;
    case KARATE_FLOW_LEAVE:
        PlayEnded = 0;
        if (d->status & KARATE_TWO_ONLY) {
            GardenVisitEnd(); // the bouts' records are saved with the garden
        } else {
            GardenAreaChangeRequest(GARDEN_AREA_NEUT);
        }
        d->action = KARATE_FLOW_IDLE;
        break;
    default: break;
    }
    // Busy works like a message box: tasks that are still active set it again between flow steps,
    // and it is read at the next one. The global pointer is tested first because the work is gone
    // once the main task has been destroyed.
    if (KarateWorkPtr && d->action != KARATE_FLOW_LEAVE) k->busy = 0;
}

// Looks up a name in a file that starts with four-byte offsets, highest byte first; index 2 reads
// bytes 8 to 11. The length includes the terminator. Null comes back for a missing file, an index
// past its end or an unusable offset.
const char* KarateNameGet(s32 index, s32* length) {
    if (length) *length = 0;
    if (!KarateNameFile || index < 0 || g_nameSize < 4) return nullptr;
    const u32 slot = static_cast<u32>(index) * 4u;
    if (slot + 4 > g_nameSize) return nullptr;
    const u8* b = KarateNameFile + slot;
    const u32 off = (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];
    // An offset must lie behind its own table entry and inside the file; 0 and all ones count as
    // no name.
    if (off == 0xFFFFFFFFu || off == 0 || off >= g_nameSize || off <= slot) return nullptr;
    const char* s = reinterpret_cast<const char*>(KarateNameFile + off);
    u32 n = 0;
    while (off + n < g_nameSize && s[n])
        ++n;
    if (off + n >= g_nameSize) return nullptr; // no terminator inside the file
    if (length) *length = static_cast<s32>(n + 1);
    return s;
}

// Compares health as whole percentages of each side's own maximum, so small differences are a
// draw: 700 of 1400 and 505 of 1000 both give 50. Returns the leading side, 2 for equal, or -1
// when a fighter is missing.
s32 KarateHealthCompare() {
    KarateWork* k = KarateWorkPtr;
    if (!k) return -1;
    const KarateFighter* a = KarateFighterOf(k->fighter[0]);
    const KarateFighter* b = KarateFighterOf(k->fighter[1]);
    if (!a || !b || a->healthMax <= 0.0f || b->healthMax <= 0.0f) return -1;
    const s32 pa = static_cast<s32>(a->health / a->healthMax * 100.0f);
    const s32 pb = static_cast<s32>(b->health / b->healthMax * 100.0f);
    if (pa == pb) return 2;
    return pa > pb ? 0 : 1;
}

// Turns the end of a bout into a result: 0 or 1 for the winning side, 2 for a draw. After a
// knock-down a missing fighter counts as down; after a time-out a failed comparison counts as a
// draw.
s32 KarateDecide() {
    KarateWork* k = KarateWorkPtr;
    if (!k) return 2;
    if (k->boutState == 3) {
        // Both down (a double knock-down or both out): a draw.
        const KarateFighter* a = KarateFighterOf(k->fighter[0]);
        const KarateFighter* b = KarateFighterOf(k->fighter[1]);
        const bool downA = !a || (a->common.status & KARATE_ST_DOWN);
        const bool downB = !b || (b->common.status & KARATE_ST_DOWN);
        if (downA && downB) return 2;
        return downA ? 1 : 0;
    }
    if (k->boutState == 4) {
        const s32 c = KarateHealthCompare();
        return c < 0 ? 2 : c;
    }
    return k->boutState;
}

f32 KarateFighterDistanceVec(KZS_VECTOR* out) {
    KarateWork* k = KarateWorkPtr;
    if (!k || !k->fighter[0] || !k->fighter[1]) {
        if (out) *out = {0.0f, 0.0f, 0.0f};
        return 0.0f;
    }
    return VecDiffLength(&k->fighter[0]->data1->pos, out, &k->fighter[1]->data1->pos);
}

// Angle 0 looks along +z and 65536 units make a full circle: a target straight along +x gives a
// quarter turn, 16384. Height is ignored.
s32 KarateAngleTo(const KZS_VECTOR& from, const KZS_VECTOR& to) {
    return kzFloatToInt(std::atan2(to.x - from.x, to.z - from.z) * (32768.0f / 3.14159265f));
}

f32 KarateFighterDistance() {
    return KarateFighterDistanceVec(nullptr);
}

void KarateFighterMidpoint(KZS_VECTOR* out) {
    KarateWork* k = KarateWorkPtr;
    if (!out) return;
    if (!k || !k->fighter[0] || !k->fighter[1]) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const KZS_VECTOR& a = k->fighter[0]->data1->pos;
    const KZS_VECTOR& b = k->fighter[1]->data1->pos;
    *out = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

namespace {
void SeRepeatExec(Task* task) {
    TaskData1* d = task->data1;
    const SeId id = static_cast<SeId>(task->userWord);
    if (d->action == 0) {
        SeStart(id, nullptr, 0, 0);
        d->action = 1;
    }
    // The first call plays the sound and already counts as one run, so an interval of 20 brings
    // the second sound on the 20th run. After that the task retires itself, which makes two sounds
    // in total.
    if (--d->timer <= 0) {
        SeStart(id, nullptr, 0, 0);
        TaskRetire(task);
    }
}
} // namespace

// Runs the task function directly once, so the first sound does not wait for the scheduler. With
// an interval of 1 or less both sounds fall into this call and the returned task is already
// retired.
Task* KarateSeRepeat(Task* parent, s32 id, s32 interval) {
    if (!parent) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, SeRepeatExec, parent);
    if (!t || !t->data1) return t;
    t->userWord = static_cast<u32>(id);
    t->data1->timer = static_cast<s16>(interval);
    SeRepeatExec(t);
    return t;
}

// Writes one bout into the creature records. It has to run once per bout and after OpponentAfter,
// because progress uses the raised opponent number. With two players just the counters change;
// class wins and progress belong to bouts against the computer.
void KarateResultRecord(KarateWork* k) {
    if (!k) return;
    if (k->twoPlayer) {
        for (s32 i = 0; i < 2; ++i) {
            if (!k->slot[i]) continue;
            KarateSlotFields f = KarateSlotRead(k->slot[i]);
            Counter(f.bouts);
            if (k->result == 2) Counter(f.draws);
            else if (k->result == i) Counter(f.wins);
            else Counter(f.losses);
            KarateSlotWrite(k->slot[i], f);
        }
        return;
    }
    if (!k->slot[0]) return;
    KarateSlotFields f = KarateSlotRead(k->slot[0]);
    if (f.cls > 4) f.cls = 4;
    Counter(f.bouts);
    if (k->result == 2) {
        Counter(f.draws);
    } else if (k->result == 1) {
        Counter(f.losses);
    } else {
        Counter(f.wins);
        // Five wins in the class held at selection promote the creature and restart the count.
        // From class 3 it moves to 4 and the count stays at 5, so this branch is closed from then
        // on.
        if (k->cls == k->entryClass && f.classWins < 5) {
            ++f.classWins;
            if (f.classWins >= 5) {
                if (f.cls >= 3) {
                    f.cls = 4;
                    f.classWins = 5;
                } else {
                    ++f.cls;
                    f.classWins = 0;
                }
            }
        }
        // Beating the first opponent of class 1 gives 1 * 5 + 1 = 6. Progress keeps the highest
        // value reached, so replaying a lower class does not reduce it.
        const s32 reached = k->cls * 5 + k->opponent;
        if (reached > f.progress) f.progress = static_cast<u8>(reached);
    }
    KarateSlotWrite(k->slot[0], f);
}

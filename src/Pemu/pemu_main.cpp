// Garden module ("PEMUMAIN", stage 90): the visit machine, the area protocol, the garden's own
// module table, the player's start points, the run list and the texture groups.
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/al_look.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/pemu.h"
#include "src/a_window.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/Pemu/stg_race/al_race.h"

s32 GardenIdNoiseState = 0;
s32 GardenMotionLoaded = 0;
// Area ids, -1 for none. A change request fills GardenAreaRequested and GardenAreaPrevious, while
// GardenArea keeps naming the area being left until GardenAreaSetup copies the request into it.
s32 GardenArea = -1;
s32 GardenAreaRequested = -1;
s32 GardenAreaPrevious = -1;
// Set once the load confirmation has been started. While it is set, a module task that begins in
// GARDEN_MODE_START goes straight to the area and does not ask to load again.
s32 GardenLoaded = 0;
Task* GardenModuleTask = nullptr;
// The first GardenRunCount entries are in use, without gaps. Starting the module task resets the
// list to that task alone.
Task* GardenRunList[GARDEN_RUN_LIST_MAX] = {};
s32 GardenRunCount = 0;
// A carried item is noted by category and data. A creature or an egg is noted in GardenCarriedSlot
// instead, and the two notes are cleared separately.
s32 GardenCarriedCategory = -1;
void* GardenCarriedData = nullptr;
void* GardenCarriedSlot = nullptr;
s32 GardenCarriedFaced = 0;
Task* GardenPlayerControl = nullptr;
// A null list pointer marks a free entry. Entries fill from the front of a group, and the release
// relies on that.
GardenTexEntry GardenTexGroups[GARDEN_TEX_GROUPS][GARDEN_TEX_GROUP_SIZE] = {};
u8 CharFlagTable[17] = {};
f32 GardenScaleValues[4] = {0.999f, 0.999f, 0.999f, 0.999f};
const ModuleEntry* GardenModuleRunning = nullptr;

namespace {
void NamedBegin(const char* name) {
    GameLogWarn("garden sub-module %s", name);
}
#define GARDEN_NAMED(fn, text)                                                                                  \
    void fn() {                                                                                                \
        NamedBegin(text);                                                                                      \
    }
// These eight routines only write their name to the log. The module table uses the same routine
// for both the begin and the end of its row.
GARDEN_NAMED(Lobby000, "PemuStgLobby000")
GARDEN_NAMED(Lobby00K, "PemuStgLobby00K")
GARDEN_NAMED(Lobby0DK, "PemuStgLobby0DK")
GARDEN_NAMED(LobbyH0K, "PemuStgLobbyH0K")
GARDEN_NAMED(LobbyHDK, "PemuStgLobbyHDK")
GARDEN_NAMED(RaceNeut, "PemuStgRaceNeut")
GARDEN_NAMED(RaceHero, "PemuStgRaceHero")
GARDEN_NAMED(RaceDark, "PemuStgRaceDark")
#undef GARDEN_NAMED

// The data module the motion sub-module's routines were looked up in (0: none yet).
u32 g_motionGeneration = 0;

// The common garden textures, loaded into group 0 at every visit.
KZS_TEXTURE_LIST g_commonLists[11];
const char* const kCommonTex[11] = {"AL_MINI_PARTS_TEX", "AL_BODY",       "AL_jewel",      "AL_ICON",
                                    "AL_EYE",            "AL_MOUTH",      "AL_COMMON_TEX", "AL_TEX_COMMON",
                                    "AL_MINIMAL_TEX",    "AL_OBJECT",     "AL_TOY"};

struct AreaRow {
    s32 area;
    const char* module;
    const char* bank;
    s32 titleStyle; // -1 none
    s32 titleFrames;
};
// Several ids share a sub-module: 5 and 8 are both the entrance, 10 and 11 both the karate hall.
// Callers therefore have to compare area ids, not module names, to tell them apart.
const AreaRow kAreas[] = {
    {1, "PemuStgNeut", "bank12_n_garden.mpb", 1, 60},     {2, "PemuStgHero", "bank12_h_garden.mpb", 2, 60},
    {3, "PemuStgDark", "bank12_d_garden.mpb", 3, 60},     {4, "PemuStgRace", "bank12_race.mpb", -1, 0},
    {5, "PemuStgEntrance", "bank12_r_ent.mpb", 4, 30},    {6, "PemuStgKinder", "bank12_kinder.mpb", 5, 60},
    {7, "PemuStgLobby", "bank12_race.mpb", 0, 60},        {8, "PemuStgEntrance", "bank12_r_ent.mpb", 4, 30},
    {9, "PemuStgStadium", "bank12_n_garden.mpb", -1, 0},  {10, "PemuStgKarate", "bank12_karate.mpb", -1, 0},
    {11, "PemuStgKarate", "bank12_karate.mpb", -1, 0},    {12, "PemuStgOdekake", "bank12_n_garden.mpb", -1, 0},
};
// Used for an id without a row, such as -1 or 0. It starts the lobby sub-module, but with the
// neutral garden's bank rather than the one in the row of area 7.
const AreaRow kDefaultArea = {7, "PemuStgLobby", "bank12_n_garden.mpb", 0, 60};

const AreaRow& AreaOf(s32 area) {
    for (const AreaRow& r : kAreas)
        if (r.area == area) return r;
    return kDefaultArea;
}

void PlayEndedSet(u8 v) {
    PlayEnded = v;
}

// Leaves GardenCarriedSlot alone; a caller that wants the creature or egg forgotten too must clear
// that itself.
void CarriedClear() {
    GardenCarriedCategory = -1;
    GardenCarriedData = nullptr;
}

// ---- The player's start points ----
struct StartRow {
    s32 area;
    s32 previous; // -2: any other
    f32 pos[3];
    s32 angle;
};
// The first matching row wins, so the -2 row of an area must stay behind its specific rows. Area 1
// entered from 12 gives x 71.6, while from 7 it falls through to the -2 row and gives x 59.
const StartRow kStarts[] = {
    {1, 5, {-127.7f, 4.0f, -98.0f}, 2799},   {1, 8, {-127.7f, 4.0f, -98.0f}, 2799},
    {1, 9, {-127.7f, 4.0f, -98.0f}, 2799},   {1, 10, {-127.7f, 4.0f, -98.0f}, 2799},
    {1, 11, {-127.7f, 4.0f, -98.0f}, 2799},  {1, 12, {71.6f, 11.4f, 26.8f}, 0x2000},
    {1, -2, {59.0f, 0.0f, -143.0f}, 24479},  {2, 12, {134.0f, 1.4f, 133.1f}, 7828},
    {2, -2, {-100.0f, 0.0f, 100.0f}, 0xE700}, {3, 12, {-116.0f, 4.9f, -113.0f}, 0xA000},
    {3, -2, {-105.0f, 0.0f, 70.0f}, 0xF000},  {7, -1, {0.0f, 0.0f, 0.0f}, 0x2000},
    {7, 0, {0.0f, 0.0f, 0.0f}, 0x2000},       {7, 1, {80.0f, 0.0f, 80.0f}, 0xA000},
    {7, 2, {22.0f, 51.0f, -120.0f}, 0x1000},  {7, 3, {-33.0f, -51.0f, 115.0f}, 38784},
    {7, 6, {-80.0f, 0.0f, -80.0f}, 0x2000},
};

// Without this, PlayerControlManagerStart would take the stale pointer for a live task and write
// to its timer.
void PlayerControlManagerDestruct(Task*) {
    GardenPlayerControl = nullptr;
}

void PlayerControlManagerExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The player is put on the start point in three runs, with the timer at 0, 1 and 2. After that
    // the task stays idle until PlayerControlManagerStart sets the timer back to 0.
    if (d->timer > 2) return;
    f32 pos[3];
    s32 angle = 0;
    TaskData1* p = PlayerData1Tbl[0];
    // With no row for this pair of areas the player keeps the position and angle they already
    // have. The timer still advances.
    if (p && GardenStartPoint(GardenArea, GardenAreaPrevious, pos, &angle)) {
        p->pos = {pos[0], pos[1], pos[2]};
        p->ang[1] = angle;
    }
    d->timer++;
}

// ---- The visit machine ----
s32 g_directCarry; // a direct start into the kindergarten: the first creature comes along

// The garden's first creature (a child or a grown kind, no ziv) noted as carried by player 1.
void DirectCarryNote() {
    // Cleared before the search, so the note is tried once per direct start, whether or not a
    // creature is found.
    g_directCarry = 0;
    for (PemuSlot& s : GardenRecordCurrent()->slots) {
        if (s.kind < 2) continue;
        GardenCarriedSlot = &s;
        GardenCarriedFaced = 0;
        return;
    }
    GameLogWarn("garden: no creature lives in the garden to bring into the kindergarten");
}

// Each mode begins with byte3 and the timer at zero, so nothing counted in the mode before leaks
// into the next.
void ModeSet(TaskData1* d, u8 mode) {
    d->action = mode;
    d->byte3 = 0;
    d->timer = 0;
}

// The module task leaves the run list and the module's pointer when the stage releases it.
void ModuleTaskDestruct(Task* task) {
    GardenRunListRemove(task);
    if (GardenModuleTask == task) GardenModuleTask = nullptr;
}

void ModeLoadWait(TaskData1* d) {
    // The load confirmation has run to its end; restore what the record keeps for the
    // activities and check the creatures.
    GardenRecord* r = GardenRecordCurrent();
    // The repair comes before the count, so that the count looks at the repaired slots.
    GardenRecordRepair(r);
    s32 count = 0;
    for (const PemuSlot& s : r->slots) {
        if (s.kind == 0) continue;
        // A creature counts only if its home garden can be entered: area 1 needs no bit, area 2
        // needs 0x10 and area 3 needs 0x40. One creature living in area 2 with openAreas at 0x40
        // counts as none, and new eggs are made.
        if (s.homeArea == 1 || (s.homeArea == 2 && (r->openAreas & 0x10)) || (s.homeArea == 3 && (r->openAreas & 0x40)))
            count++;
    }
    if (count == 0) GardenEggsNew();
    ModeSet(d, GARDEN_MODE_AREA);
}

void PemuMainInitSteps() {
    for (f32& v : GardenScaleValues)
        v = 1.0f;
    // This must come before the first GardenTexLoad, which looks for a free entry by its null list
    // pointer.
    std::memset(GardenTexGroups, 0, sizeof GardenTexGroups);
    // Entry 7, AL_TEX_COMMON, goes into the shared AlCommonTexList in place of a list of this
    // module. All eleven land in group 0, which PemuMainFree releases with the other groups.
    for (s32 i = 0; i < 11; i++)
        GardenTexLoad(0, kCommonTex[i], i == 7 ? &AlCommonTexList : &g_commonLists[i]);
    PemuPalettesLoad();
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    StageHooksInstall(STAGE_HOOKS_WATER);
    StageQueryHook = GardenAreaGet;
    GardenSoundInit();
    // The garden has no stage HUD: score, clock, rings, lives and the pop-ups stay off, and so
    // does the countdown, until the module ends.
    HudShown = HudLivesShown = HudRingsShown = HudPopupsOn = 0;
    CountdownEnabled = 0;
    // Later choices override earlier ones: the lobby by default, then the entry mode, then a
    // direct start area above 0.
    s32 entry = GARDEN_AREA_LOBBY;
    if (GardenEntryMode == 1) entry = GARDEN_AREA_ENTRANCE_B;
    if (GardenEntryMode == 2) entry = GARDEN_AREA_KARATE_B;
    // The port's direct start into an area. The kindergarten's rooms serve the creature the
    // player brings: one started there brings the garden's first creature in player 1's hands.
    if (GardenDirectArea > 0) entry = GardenDirectArea;
    // Must be read before GardenDirectArea is cleared on the next line. The clearing makes the
    // direct start count for one visit; the creature is noted later, in GARDEN_MODE_AREA, when the
    // record has been loaded.
    g_directCarry = GardenDirectArea == GARDEN_AREA_KINDER ? 1 : 0;
    GardenDirectArea = 0;
    // After PemuMainFree GardenArea is -1, so a new visit takes this branch and has -1 as its
    // previous area. That is the value the lobby's first start point row looks for.
    if (GardenArea != entry) {
        GardenAreaRequested = entry;
        GardenAreaPrevious = GardenArea;
    }
    SplitScreen = TwoPlayerMode != 0 ? 1 : 0;
    CameraFilesLoad();
    CameraScreenCount = 1;
    // The table is emptied before this module's hooks go in, so no hook from an earlier user stays
    // behind. PemuMainFree empties it again.
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    SlotSet(GardenHooks[STAGE_CB_TRAIL_ALLOC], &TrailBufAlloc);
    SlotSet(GardenHooks[STAGE_CB_TRAIL_DRAW], &TrailDraw);
    SlotSet(GardenHooks[STAGE_CB_TRAIL_FREE], &TrailBufFree);
    GardenHooks[GARDEN_HOOK_AREA_GET] = [](s32) { return GardenAreaGet(); };
    GardenHooks[GARDEN_HOOK_QUICK_SAVE] = [](s32) { return GardenQuickSave(SelectedCardSlot); };
    GardenHooks[GARDEN_HOOK_AREA_CHANGE] = [](s32 area) {
        GardenAreaChangeRequest(area);
        return 0;
    };
    GardenHooks[GARDEN_HOOK_RUN_LIST] = [](s32) {
        GardenRunListExec();
        return 0;
    };
    // The test keeps a character number of 17 or more from writing past the table.
    if (Player1Char < sizeof CharFlagTable) CharFlagTable[Player1Char] = 1;
    // A visit starts with nothing carried: a creature noted at an area change into an area that
    // does not make it again (the stadium, the karate hall, the transporter) is forgotten with the
    // visit it was noted in, not handed to player 1 in the next visit's lobby.
    CarriedClear();
    GardenCarriedSlot = nullptr;
    GardenCarriedFaced = 0;
    LinkManagerCreate();
    GardenCardSlotsClear();
    AlItemIconTaskCreate();
}

// Ties the module to the stage: PemuMainProlog makes this the current mode, with the visit machine
// as its exec routine.
ModeRecord PemuMainMode = {
    {'A', 'L', 'M', 'A', 'I', 'N', ' ', ' '}, 0, PemuMainInit, PemuMainFree, MODE_EXEC_TASK(PemuMainExec)};
} // namespace

// GardenModuleLoad finds rows by name, but the motion row is reached by its index
// GARDEN_MODULE_MOTION, so the row order must agree with that constant. The table is not const
// because MotionRoutinesLookUp fills in that row at run time.
ModuleEntry GardenModuleTable[GARDEN_MODULE_COUNT] = {
    {"PemuStgNeut", NeutGardenCreate, GardenAreaEnd},
    {"PemuStgHero", HeroGardenCreate, GardenAreaEnd},
    {"PemuStgDark", DarkGardenCreate, GardenAreaEnd},
    {"PemuStgRace", RaceModuleProlog, RaceModuleEpilog},
    {"PemuStgStadium", StadiumCreate, GardenParkedAreaEnd},
    {"PemuStgKarate", PemuStgKarateProlog, PemuStgKarateEpilog},
    {"PemuStgOdekake", OdekakeStageCreate, GardenParkedAreaEnd},
    {"PemuStgEntrance", EntranceCreate, GardenParkedAreaEnd},
    {"PemuStgKinder", KinderMasterCreate, GardenAreaEnd},
    {"PemuStgLobby", LobbyCreate, GardenAreaEnd},
    {"PemuStgLobby000", Lobby000, Lobby000},
    {"PemuStgLobby00K", Lobby00K, Lobby00K},
    {"PemuStgLobby0DK", Lobby0DK, Lobby0DK},
    {"PemuStgLobbyH0K", LobbyH0K, LobbyH0K},
    {"PemuStgLobbyHDK", LobbyHDK, LobbyHDK},
    {"PemuStgRaceNeut", RaceNeut, RaceNeut},
    {"PemuStgRaceHero", RaceHero, RaceHero},
    {"PemuStgRaceDark", RaceDark, RaceDark},
    {"PemuMotionsD.rel", nullptr, nullptr},
};

s32 GardenIsGarden(s32 area) {
    return area >= 1 && area <= 3 ? 1 : 0;
}

const char* GardenAreaBankName(s32 area) {
    return AreaOf(area).bank;
}

const char* GardenAreaModuleName(s32 area) {
    return AreaOf(area).module;
}

void GardenAreaTitle(s32 area, s32 previous, s32* style, s32* frames) {
    const AreaRow& r = AreaOf(area);
    *style = r.titleStyle;
    *frames = r.titleFrames;
    // The entrance shows its title only when the player comes from area 9. A style of -1 tells
    // GardenAreaSetup to show none, whatever the frame count says.
    if ((area == 5 || area == 8) && previous != 9) *style = -1;
}

// Returns 1 and fills pos and angle on a match. On 0 neither is written, so the caller must test
// the result before using them.
s32 GardenStartPoint(s32 area, s32 previous, f32* pos, s32* angle) {
    for (const StartRow& r : kStarts) {
        if (r.area != area) continue;
        if (r.previous != previous && r.previous != -2) continue;
        std::memcpy(pos, r.pos, sizeof r.pos);
        *angle = r.angle;
        return 1;
    }
    return 0;
}

void PemuMainProlog() {
    CurrentMode = &PemuMainMode;
    GardenMotionModuleLoad();
}

void PemuMainEpilog() {}

void PemuMainInit() {
    PemuMainInitSteps();
}

// Undoes PemuMainInitSteps: hooks, textures, particles, the HUD flags and the countdown go back.
// The area ids return to -1 and GardenLoaded to 0, so the next visit loads afresh.
void PemuMainFree() {
    for (f32& v : GardenScaleValues)
        v = 0.999f;
    GardenAreaPrevious = GardenArea = -1;
    GardenLoaded = 0;
    StageQueryHook = nullptr;
    AlItemIconTaskRelease();
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    GardenCardExit();
    LinkManagerRelease();
    for (s32 g = 0; g < GARDEN_TEX_GROUPS; g++)
        GardenTexGroupRelease(g);
    StageHooksClear(STAGE_HOOKS_WATER);
    ParticleCoreTaskRelease();
    SeCharBankLoad();
    HudShown = HudLivesShown = HudRingsShown = HudPopupsOn = 1;
    CountdownEnabled = 1;
    SplitScreen = 0;
    // The module task is taken off the list here but not released. The pointer is dropped so that
    // later leave requests do not set a mode on it.
    GardenRunListRemove(GardenModuleTask);
    GardenModuleTask = nullptr;
    // The pointer is not cleared here; that is the work of PlayerControlManagerDestruct, installed
    // as the task's dest routine.
    if (GardenPlayerControl) TaskRelease(GardenPlayerControl);
    GardenSoundActive = 0;
    CardBusy = 0;
    GardenMotionLoaded = 0;
}

// Runs one mode per call. A first visit goes START, LOAD, LOAD_WAIT, AREA, PLAY; leaving goes
// LEAVE, then SAVE_WAIT if the garden had been loaded, then FADE in a story, then END and DONE.
// GardenLeaveRequest and GardenVisitEnd can set LEAVE from outside.
void PemuMainExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case GARDEN_MODE_START:
        task->dest = ModuleTaskDestruct;
        PlayEndedSet(1);
        PlayerControlManagerStart();
        // The player stays suspended through the load confirmation and is resumed in
        // GARDEN_MODE_AREA.
        PlayerTaskSuspend();
        GardenRunCount = 1;
        GardenRunList[0] = task;
        if (GardenLoaded) {
            // When an area is entered with the garden already loaded, the random sequence is
            // seeded with the same value and advanced by two draws.
            GameRandomSeed(0);
            GameRandom();
            GameRandom();
            ModeSet(d, GARDEN_MODE_AREA);
        } else {
            ModeSet(d, GARDEN_MODE_LOAD);
        }
        break;
    case GARDEN_MODE_LOAD:
        PlayEndedSet(1);
        GardenLoaded = 1;
        GardenLoadConfirmStart();
        ModeSet(d, GARDEN_MODE_LOAD_WAIT);
        break;
    case GARDEN_MODE_LOAD_WAIT:
        if (!GardenLoadConfirmBusy) ModeLoadWait(d);
        break;
    case GARDEN_MODE_AREA:
        PlayEndedSet(0);
        GardenCardUnmount(SelectedCardSlot);
        // Has to come before GardenAreaSetup, so that the carried creature is already noted when
        // the area's sub-module begins.
        if (g_directCarry) DirectCarryNote();
        // Animals brought from the stages take the places of the garden's drives and animals.
        if (StageCollectRecord(0)->count > 0) GardenItemRegionClear(ALW_CAT_ANIMAL);
        PlayerTaskResume();
        GardenModuleTask = task;
        GardenAreaSetup();
        // Restarts the placing of the player. The call in GARDEN_MODE_START came before
        // GardenAreaSetup changed GardenArea, so its runs may have been spent on the former area's
        // start point.
        PlayerControlManagerStart();
        AlItemIconVisible = 1;
        ModeSet(d, GARDEN_MODE_PLAY);
        break;
    case GARDEN_MODE_PLAY:
    case GARDEN_MODE_PLAY_QUIET:
        GardenHeightClamp();
        if (StageLoopState == 29) ModeSet(d, GARDEN_MODE_LEAVE);
        break;
    case GARDEN_MODE_FADE:
        PlayEndedSet(1);
        PadInputOn = 0;
        // The mode is held, and the fade called again each time, until the call reports a nonzero
        // result.
        if (ScreenFadeToColor(255, 255, 255, 255)) ModeSet(d, GARDEN_MODE_END);
        break;
    case GARDEN_MODE_LEAVE:
        SeStopAll();
        MusicStop();
        VoiceStopAll();
        PlayEndedSet(1);
        PadInputOn = 0;
        // Saving is offered only for a garden that was loaded successfully; otherwise the visit
        // ends without asking.
        if (GardenLoadedSuccessfully) {
            GardenSaveConfirmStart();
            ModeSet(d, GARDEN_MODE_SAVE_WAIT);
        } else {
            ModeSet(d, Progress.currentStory ? GARDEN_MODE_FADE : GARDEN_MODE_END);
        }
        break;
    case GARDEN_MODE_SAVE_WAIT:
        if (GardenSaveConfirmBusy) break;
        ModeSet(d, Progress.currentStory ? GARDEN_MODE_FADE : GARDEN_MODE_END);
        break;
    case GARDEN_MODE_END:
        GardenAreaPrevious = GardenArea = -1;
        GardenLoaded = 0;
        GardenCardUnmount(SelectedCardSlot);
        // END sets the code once and moves on to DONE, which has no case here and so does nothing
        // further.
        StageEndCode = 1;
        ModeSet(d, GARDEN_MODE_DONE);
        break;
    default:
        break;
    }
}

s32 GardenAreaGet() {
    return GardenArea;
}

void GardenAreaSetup() {
    // Comes first because the module, bank and title below are all chosen from GardenArea.
    GardenArea = GardenAreaRequested;
    if (ParticleCoreTaskPtr) ParticleCoreTaskRelease();
    SeStopAll();
    VoiceStopAll();
    PemuAreaMapBuild();
    // Skipped when the area equals the previous one. On a first visit the previous area is -1, so
    // the sub-module is begun.
    if (GardenArea != GardenAreaPrevious) GardenModuleLoad(GardenAreaModuleName(GardenArea));
    GardenAreaBankLoad();
    ParticleCoreTaskCreate();
    s32 style = -1, frames = 0;
    GardenAreaTitle(GardenArea, GardenAreaPrevious, &style, &frames);
    if (style >= 0) AreaTitleShow(style, frames);
}

void GardenChangeSoundsStop() {
    SeStopAll();
    // Music fades out, and only if it is playing, while sound effects and voices are cut at once.
    if (MusicStatePtr && MusicStatePtr->state == MUSIC_PLAYING) MusicFadeOut();
    VoiceStopAll();
}

void GardenAreaChangeRequest(s32 area) {
    GardenChangeSoundsStop();
    GardenCarriedSlot = nullptr;
    // A move into or out of area 4 or 5 skips the block below, so the category and data noted
    // earlier are kept and nothing newly held is noted. The slot has already been cleared in
    // either case.
    const bool raceSide = area == 4 || area == 5 || GardenArea == 4 || GardenArea == 5;
    if (!raceSide) {
        CarriedClear();
        // No player work, empty hands or a held task without an entry leaves everything cleared.
        PlayerWork* pw = PlayerWorkTbl[0];
        ALW_Entry* e = pw && pw->held ? ALW_EntryOf(pw->held) : nullptr;
        if (e) {
            if (e->category == ALW_CAT_PEMU) {
                GardenCarryNote(pw->held);
            } else if (e->category == ALW_CAT_EGG) {
                // An egg is remembered by its slot like a creature, not by category and data like
                // a toy or fruit.
                GardenCarriedSlot = e->data;
            } else {
                GardenCarriedCategory = e->category;
                GardenCarriedData = e->data;
            }
        }
    }
    // In a story, going from a garden to the lobby ends the visit. The return is needed because
    // GardenLeaveRequest stores the objects itself and sets no area change code.
    if (area == GARDEN_AREA_LOBBY && GardenIsGarden(GardenArea) && Progress.currentStory != 0) {
        GardenCarriedSlot = nullptr;
        GardenLeaveRequest();
        return;
    }
    // GardenArea still names the area being left at this point, so the store sees the old area.
    GardenObjectsStore();
    // A request for the current area leaves the ids as they are: the lobby entered from area 1 and
    // requested again is set up once more as if coming from 1.
    if (area != GardenArea) {
        GardenAreaPrevious = GardenArea;
        GardenAreaRequested = area;
    }
    StageEndCode = 4;
    if (area != GARDEN_AREA_RACE) SeStart((SeId)SE_GARDEN_AREA_CHANGE, nullptr, 0, 0);
    ParticleKindsClear();
}

void GardenLeaveRequest() {
    // With no area active the previous id is kept, not overwritten with -1.
    if (GardenArea != -1) {
        GardenAreaPrevious = GardenArea;
        GardenAreaRequested = -1;
    }
    GardenObjectsStore();
    SeStart((SeId)SE_GARDEN_LEAVE, nullptr, 0, 0);
    if (GardenModuleTask && GardenModuleTask->data1) ModeSet(GardenModuleTask->data1, GARDEN_MODE_LEAVE);
}

void GardenVisitEnd() {
    GardenObjectsStore();
    // With a live module task the visit machine does the leaving, including the save. Without one
    // nothing would run those modes, so the end code is set directly.
    if (GardenModuleTask && GardenModuleTask->data1) {
        ModeSet(GardenModuleTask->data1, GARDEN_MODE_LEAVE);
        return;
    }
    StageEndCode = 1;
}

// Safe to call repeatedly in the sense that one task exists at a time: a second call only winds
// the timer back, which gives three more placing runs.
void PlayerControlManagerStart() {
    if (GardenPlayerControl) {
        if (GardenPlayerControl->data1) GardenPlayerControl->data1->timer = 0;
        return;
    }
    Task* t = StageTaskCreate(1, PlayerControlManagerExec, "AL_PlayerControlManager");
    if (!t) return;
    t->dest = PlayerControlManagerDestruct;
    GardenPlayerControl = t;
}

// The motion sub-module's begin and end routines live in the data module: they are looked up
// on the first use with each module loaded, so none is kept from a module that has gone.
static void MotionRoutinesLookUp() {
    // Repeated calls with the same data module return here. After another module is loaded the old
    // addresses are replaced before GardenModuleLoad or GardenMotionModuleLoad can use them.
    if (g_motionGeneration == DataLibraryGeneration) return;
    g_motionGeneration = DataLibraryGeneration;
    ModuleEntry& e = GardenModuleTable[GARDEN_MODULE_MOTION];
    e.begin = reinterpret_cast<ModuleRoutine>(StageExportNamed("prolog_motion"));
    e.end = reinterpret_cast<ModuleRoutine>(StageExportNamed("epilog_motion"));
}

void GardenMotionModuleLoad() {
    MotionRoutinesLookUp();
    const ModuleEntry& e = GardenModuleTable[GARDEN_MODULE_MOTION];
    // A null begin is skipped, and the motion is still marked as loaded.
    if (e.begin) e.begin();
    GardenMotionLoaded = 1;
}

s32 GardenModuleLoad(const char* name) {
    if (!name) return 0;
    MotionRoutinesLookUp();
    for (const ModuleEntry& e : GardenModuleTable) {
        if (std::strcmp(e.name, name) != 0) continue;
        // Set before begin is called, so the begin routine can already see which row is running.
        // The pointer stays valid because the table is static.
        GardenModuleRunning = &e;
        if (e.begin) e.begin();
        return 1;
    }
    //! A name missing from the table cannot come from data; rather than stop, the lobby is started.
    GameLogWarn("garden: no area sub-module \"%s\", the lobby is started", name);
    // The name test stops endless recursion should the lobby itself be missing. The result is 0
    // even when the lobby was started in place of the area asked for.
    if (std::strcmp(name, "PemuStgLobby") != 0) GardenModuleLoad("PemuStgLobby");
    return 0;
}

void GardenTexLoad(s32 group, const char* name, KZS_TEXTURE_LIST* list) {
    if (group < 0 || group >= GARDEN_TEX_GROUPS || !list) return;
    TexArchiveLoad(name, list);
    // The first free entry takes the list. Only pointers are kept, so the name and the list must
    // outlive the group's release.
    for (GardenTexEntry& e : GardenTexGroups[group]) {
        if (e.list) continue;
        e.name = name;
        e.list = list;
        return;
    }
}

void GardenTexGroupRelease(s32 group) {
    if (group < 0 || group >= GARDEN_TEX_GROUPS) return;
    for (GardenTexEntry& e : GardenTexGroups[group]) {
        // Stopping at the first empty entry is enough because GardenTexLoad leaves no gaps and a
        // release empties the entries from the front.
        if (!e.list) break;
        kzReleaseTextureList(e.list);
        e = {};
    }
}

void GardenRunListExec() {
    // A task that ends in its exec takes itself off the list, moving those after it up: the
    // list is run from a copy, each task only while it is still listed.
    Task* tasks[GARDEN_RUN_LIST_MAX];
    // The count is fixed before the first exec, so a task added during the run waits for the next
    // one.
    const s32 n = GardenRunCount;
    std::memcpy(tasks, GardenRunList, sizeof tasks);
    for (s32 i = 0; i < n; i++) {
        Task* t = tasks[i];
        bool listed = false;
        for (s32 k = 0; k < GardenRunCount && !listed; k++)
            listed = GardenRunList[k] == t;
        // The listed test comes first, so a task removed by an earlier exec is not dereferenced.
        // With A, B and C listed, if A removes C, B still runs and C is skipped.
        if (listed && t && t->exec) t->exec(t);
    }
}

// Does not look for duplicates: a task added twice runs twice, and GardenRunListRemove takes off
// one entry per call.
void GardenRunListAdd(Task* task) {
    if (!task || GardenRunCount >= GARDEN_RUN_LIST_MAX) return;
    GardenRunList[GardenRunCount++] = task;
}

void GardenRunListRemove(Task* task) {
    for (s32 i = 0; i < GardenRunCount; i++) {
        if (GardenRunList[i] != task) continue;
        // Later tasks move up one place, which keeps their order and leaves no gap. A task that is
        // not listed changes nothing.
        for (s32 k = i; k + 1 < GardenRunCount; k++)
            GardenRunList[k] = GardenRunList[k + 1];
        GardenRunList[--GardenRunCount] = nullptr;
        return;
    }
}

// Applies in areas 1 to 3. A height of 130 becomes 110, but one of -12 is lifted to 0.5 rather
// than to the limit, while -9 is left alone.
void GardenHeightClamp() {
    if (!GardenIsGarden(GardenArea)) return;
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    if (p->pos.y > 110.0f) p->pos.y = 110.0f;
    if (p->pos.y < -10.0f) p->pos.y = 0.5f;
}

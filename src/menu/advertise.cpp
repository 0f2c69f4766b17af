// Menu mode (module "ADVERTISE"): the mode record, its init, exec and free, the per-frame
// dispatcher over the menu ids, the screen table, the flow records with their save and restore,
// and the entry procedure every menu's enter routine follows.
#include <cstring>

#include "engine/asyn_do.h"
#include "engine/shader_manager.h"
#include "port/port_sprite_queue.h"
#include "src/Kzutil/kzlight.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/menu_blank.h"
#include "src/menu/port_screens.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/stage_play.h"
#include "src/task_disp.h"

// Runs the menus around one shared state record: init creates the screens and picks the first
// menu, then each frame runs and draws the tasks before it calls the handler of the current menu
// id. A handler changes menus through an enter routine, which marks the rows of the screen table
// it wants, unloads the others and loads the marked ones. The flow records run parallel to the
// first rows of that table, so they can be copied aside before play and brought back after it. A
// handler's nonzero result passes through the dispatcher to the mode's exec, which turns it into
// the mode's own result code.
MenuState MenuStateRec;
// These four names are references into MenuStateRec, so the memset in MenuCreateAll resets them
// all at once, and a write through either name is seen through the other.
s32& MenuId = MenuStateRec.MenuId;
s32& MenuStep = MenuStateRec.MenuStep;
s32& MenuIdleCount = MenuStateRec.MenuIdleCount;
s32& MenuFadeInOff = MenuStateRec.MenuFadeInOff;
// The menu id as the latest handler left it: after a handler has switched menus, this is already
// the new menu.
s32 MenuLastId = 0;
s32 MenuHintsOn = 0;
// While nonzero, MenuScreensLoad leaves the music and voices running and MenuEnter starts no song.
s32 MusicKeep = 0;
// Starts at 1 and is cleared when the title takes up the intro, or when the mode is entered with a
// return reason, so coming back from play skips the intro.
s32 TitleIntroPending = 1;
u8 GardenEntryMode = 0;
s32 GardenDirectArea = 0;
// Set by DemoStart once the game state is saved; the next MenuCreateAll then puts that state back
// and clears the flag.
u8 MenuDemoRestorePending = 0;
s32 DemoIndex = 0;
u8 MenuGardenDemo = 0;

namespace {
ModeRecord ADVERTIZ = {{'A', 'D', 'V', 'E', 'R', 'T', 'I', 'Z'}, 3, MenuModeInit, MenuModeFree, NullRoutine};

Task* g_lateDrawTask = nullptr;

template <s32 R> void BlankLoad() {
    MenuBlankLoad(R);
}
template <s32 R> void BlankUnload() {
    MenuBlankUnload(R);
}
void Nothing() {}


// Player 1's lives (and the HUD's shown lives) raised to 4 when below.
void LivesAtLeastFour() {
    // Only the first entry is tested but both are written: lives of 2 and 9 become 4 and 4, while
    // 5 and 1 stay as they are.
    if (Lives[0] >= 4) return;
    Lives[0] = Lives[1] = 4;
    if (HudRecord) HudRecord->lives[0] = HudRecord->lives[1] = 4;
}

// A song that is playing or fading in gets a volume call before and after the level changes;
// otherwise only the stored level is updated, for later use.
void MusicLevelForMenus() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    const bool playing = ms->state == MUSIC_PLAYING || ms->state == MUSIC_FADING_IN;
    if (playing) MusicSetVolume(-999);
    ms->level = SoundMono == 1 ? MUSIC_LEVEL_MONO : 0;
    if (playing) MusicSetVolume(ms->level);
}

// Menu-specific enter routines of screens built elsewhere: screen set and music only.
const s32 kKartRows[] = {ROW_KART, ROW_SCREEN_EFFECT, ROW_SHARE};

typedef s32 (*MenuHandler)();
// Maps a menu id to its per-frame step. The two file menus share one handler, and a null result
// makes MenuDispatch skip the call but still do the rest of the frame's work.
MenuHandler HandlerOf(s32 id) {
    switch (id) {
    case MENU_TITLE:
        return TitleHandler;
    case MENU_MAIN:
        return MainMenuHandler;
    case MENU_STORY:
        return StorySelectHandler;
    case MENU_STAGE_SELECT:
        return StageSelectHandler;
    case MENU_VERSUS:
        return VersusFlowStep;
    case MENU_SYNOPSIS:
        return StoryIntroStep;
    case MENU_OPTIONS:
        return OptionsHandler;
    case MENU_TV_SETTING:
        return TvSettingStep;
    case MENU_FILE:
    case MENU_FILE_FROM_OPTIONS:
        return FileFlowStep;
    case MENU_BOSS_ATTACK:
        return BossAttackHandler;
    case MENU_KART:
        return KartHandler;
    case MENU_SOUND_TEST:
        return SoundTestHandler;
    case MENU_EMBLEMS:
        return EmblemResultHandler;
    case MENU_BATTLE:
        return BattleHandler;
    case MENU_CONTROL_MAP:
        return ControlMapMenuHandler;
    case MENU_INTERVIEW:
        return InterviewMenuHandler;
    case MENU_HOW_TO_PLAY:
        return HowToPlayMenuHandler;
    default:
        return nullptr; // id 13 (tutorial) keeps no flow
    }
}
} // namespace

// Indexed by the ROW_ constants, so the order of the rows is fixed. Each load may be called while
// its screen is already loaded, and each unload while it is not, so the routines must check that
// themselves, as the title's do.
MenuScreenRow MenuScreenTable[MENU_SCREEN_ROWS] = {
    {0, TitleScreenLoad, TitleScreenUnload},
    {0, BlankLoad<ROW_MAIN_MENU>, BlankUnload<ROW_MAIN_MENU>},
    {0, StageMapLoad, StageMapUnload},
    {0, StoryMainLoad, StoryMainUnload},
    {0, TwoPVSLoad, TwoPVSUnload},
    {0, MainMenuScreenLoad, MainMenuScreenUnload},
    {0, SynopsisLoad, SynopsisUnload},
    {0, FadeManagerLoad, FadeManagerUnload},
    {0, OptionsScreenLoad, OptionsScreenUnload},
    {0, TvSettingLoad, TvSettingUnload},
    {0, SoundTestLoad, SoundTestUnload},
    {0, AdvShareDataLoad, AdvShareDataUnload},
    {0, FileSelectLoad, FileSelectUnload},
    {0, KartRaceLoad, KartRaceUnload},
    {0, DownloadLoad, DownloadUnload},
    {0, BossAttackLoad, BossAttackUnload},
    {0, TutorialLoad, TutorialUnload},
    {0, ScreenEffectScreenLoad, ScreenEffectUnload},
    {0, EmblemResultLoad, EmblemResultUnload},
    {0, BattleALoad, BattleAUnload},
    {0, BlankLoad<ROW_TGS_TITLE>, BlankUnload<ROW_TGS_TITLE>},
    {0, BattleBLoad, BattleBUnload},
    {0, ControlMapScreenLoad, ControlMapScreenFree},
    {0, Nothing, Nothing},
    {0, HowToPlayPagesLoad, HowToPlayPagesFree},
};

// Entry i belongs to row i of MenuScreenTable. The table's last three rows have no flow record, so
// this list is shorter.
void* const MenuFlowRecords[MENU_FLOW_RECORDS] = {
    &TitleRec,
    MenuBlankRecord(ROW_MAIN_MENU),
    &StageMapRec,
    &StorySelectRec,
    &TwoPVSRec,
    &MainMenuRec,
    &SynopsisRec,
    &FadeRecord,
    &OptionsRec,
    &TvSettingRec,
    &SoundTestRec,
    &AdvShareRecord,
    &FileSelectRec,
    &KartRaceRec,
    &DownloadRec,
    &BossAttackRec,
    &TutorialRec,
    &ScreenEffectRec,
    &EmblemResultRec,
    &BattleARec,
    MenuBlankRecord(ROW_TGS_TITLE),
    &BattleBRec,
};
// Must keep the order of MenuFlowRecords: save, restore and reset take entry i of both arrays
// together.
const u32 MenuFlowRecordSizes[MENU_FLOW_RECORDS] = {
    sizeof(TitleRecord),        sizeof(MenuBlankScreen), sizeof(StageMapRecord),
    sizeof(StorySelectRecord),  sizeof(TwoPVSState),       sizeof(MainMenuRecord),
    sizeof(SynopsisRecord),     sizeof(FadeBlock),         sizeof(OptionsRecord),
    sizeof(TvSettingRecord),    sizeof(SoundTestRecord),   sizeof(MenuFlowHeader),
    sizeof(FileSelectRecord),   sizeof(KartRaceState),     sizeof(MenuFlowHeader),
    sizeof(BossAttackRecord),   sizeof(TutorialRecord),    sizeof(ScreenEffectRecord),
    sizeof(EmblemResultRecord), sizeof(BattleAState),      sizeof(MenuBlankScreen),
    sizeof(BattleBState),
};

namespace {
enum : u32 { BACKUP_SIZE = 512 };
// One slot of 512 bytes per record. The copies use the record's own size without a run-time check,
// so every size in MenuFlowRecordSizes has to fit a slot.
u8 g_backups[MENU_FLOW_RECORDS][BACKUP_SIZE];
constexpr u32 kLargest = sizeof(OptionsRecord) > sizeof(StageMapRecord) ? sizeof(OptionsRecord)
                                                                        : sizeof(StageMapRecord);
static_assert(kLargest <= BACKUP_SIZE && sizeof(MainMenuRecord) <= BACKUP_SIZE);
static_assert(sizeof(FileSelectRecord) <= BACKUP_SIZE);

// Clears a record but for its loaded word (word 3).
void RecordClearKeepLoaded(void* record, u32 size) {
    s32 loaded;
    // Word 3 sits at byte offset 12, so a record passed here must be at least 16 bytes long. The
    // word is carried over because a cleared flag would make a screen whose textures are still
    // held load them a second time.
    std::memcpy(&loaded, static_cast<u8*>(record) + 12, 4);
    std::memset(record, 0, size);
    std::memcpy(static_cast<u8*>(record) + 12, &loaded, 4);
}
} // namespace

void AdvertiseProlog() {
    CurrentMode = &ADVERTIZ;
}

// Copies whole records, loaded words included; it is the restore that leaves those words out.
void MenuRecordsSave() {
    for (s32 i = 0; i < MENU_FLOW_RECORDS; i++)
        std::memcpy(g_backups[i], MenuFlowRecords[i], MenuFlowRecordSizes[i]);
}

void MenuRecordsRestore() {
    //! each record keeps its own loaded word: the screens' textures were released with the mode
    //! that saved the records, and a restored 1 would keep them from loading again
    for (s32 i = 0; i < MENU_FLOW_RECORDS; i++) {
        s32 loaded;
        std::memcpy(&loaded, static_cast<u8*>(MenuFlowRecords[i]) + 12, 4);
        std::memcpy(MenuFlowRecords[i], g_backups[i], MenuFlowRecordSizes[i]);
        std::memcpy(static_cast<u8*>(MenuFlowRecords[i]) + 12, &loaded, 4);
    }
}

// Puts the menus back to their starting choices while their screens may stay loaded. The title,
// fade, TV setting, file select and tutorial records are not among those reset here.
void MenuRecordsReset() {
    RecordClearKeepLoaded(MenuFlowRecords[1], MenuFlowRecordSizes[1]);
    RecordClearKeepLoaded(&StageMapRec, sizeof(StageMapRec));
    RecordClearKeepLoaded(&StorySelectRec, sizeof(StorySelectRec));
    TwoPVSReset();
    MainMenuRecordDefaults();
    SynopsisReset();
    RecordClearKeepLoaded(&SoundTestRec, sizeof(SoundTestRec));
    // Has to follow the clear, which has just set the count to 0.
    SoundTestRec.categoryCount = SOUND_TEST_CATEGORIES;
    // These are the share, download, boss attack and kart records, which need nothing but zeros.
    for (s32 i : {11, 14, 15, 13})
        RecordClearKeepLoaded(MenuFlowRecords[i], MenuFlowRecordSizes[i]);
    ScreenEffectReset();
    RecordClearKeepLoaded(&EmblemResultRec, sizeof(EmblemResultRec));
    // The help field starts at -1, not 0, and is set before EmblemResultBuild fills in the rest.
    EmblemResultRec.help = -1;
    EmblemResultBuild();
    BattleAReset();
    BattleBReset();
    RecordClearKeepLoaded(MenuFlowRecords[ROW_TGS_TITLE], MenuFlowRecordSizes[ROW_TGS_TITLE]);
    OptionsReset();
}

// Empties the two queues that screens fill while they draw, sprites first and rectangles second.
void MenuLateDraw(Task*) {
    MenuSpriteFlush();
    MenuRectFlush();
}

// The task's routine is NullRoutine; its work hangs on disp2, which flushes the queues. If the
// spawn fails, the mode goes on without it.
void MenuLateDrawCreate() {
    // TaskSpawn releases the task again when its data cannot be made.
    Task* task = TaskSpawn(TASK_DATA1, 2, static_cast<TaskRoutine>(NullRoutine), "((void *)0)");
    if (!task) return;
    task->disp2 = MenuLateDraw;
    //! a destructor of its own forgets the task, so that a task world emptied another way never
    //! leaves the mode's free a stale task to release
    task->dest = [](Task* t) {
        if (g_lateDrawTask == t) g_lateDrawTask = nullptr;
    };
    g_lateDrawTask = task;
}

void MenuModeInit() {
    NonPlayModeSetup(); // one logic step a frame, empty task levels, the music task
    // The screens light their models from records of their own (the tutorial's layout, the sound
    // test's disc, the battle scene): the last play's light file no longer stands in for them.
    StageLightEntriesClear();
    SeMenuBankLoad();
    MenuSpriteCount = 0;
    MenuRectQueueClear();
    PortSpriteQueueClear();
    SysMessageNumber = 0;
    if (!CardIndicatorTask) {
        CardIndicatorTask = TaskNewLinked(0, CardIndicatorExec, "CardIndicatorExec");
        if (CardIndicatorTask) CardIndicatorTask->dest = CardIndicatorDestructor;
    }
    // Only a count of exactly 0 is refilled here. One to three lives stay until a handler ends the
    // menus and LivesAtLeastFour raises them.
    if (Lives[0] == 0) {
        Lives[0] = Lives[1] = 4;
        if (HudRecord) HudRecord->lives[0] = HudRecord->lives[1] = 4;
    }
    MenuMessageCacheReset();
    MenuLateDrawCreate();
    // The entry mode is read before it is cleared on the next line: 255 asks for a demo straight
    // away, and TitleHandler acts on the flag.
    MenuGardenDemo = GardenEntryMode == 255 ? 1 : 0;
    GardenEntryMode = 0;
    MenuCreateAll();
    // Set last, when the records, the tasks and the first menu are all in place for the first
    // frame.
    ModeExecSet(&ADVERTIZ, MenuModeExec);
}

// Tasks run before the dispatcher, so what a handler changes in a flow record is taken up by that
// screen's task on the next frame, before the handler looks at it again.
s32 MenuModeExec() {
    if (!MenuFadeInOff) ScreenFadeIn();
    if (KzFogEnable == 0) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    TaskRunLevels();
    TaskDrawScreen();
    const s32 r = MenuDispatch();
    GameFrameCount++;
    // Tested before the dispatcher's result, so a quit wins even when a handler has asked for play
    // in the same frame.
    if (MenuQuitRequested) {
        MenuQuitRequested = 0;
        return -1; // the game-mode machine ends the mode and locks the program's exit
    }
    // Result 1 means a handler ends the menus, and 2 means a reset was requested, passed on as -2.
    if (r == 1) return 1;
    if (r == 2) return -2;
    return 0;
}

void MenuModeFree() {
    MusicTestOn = 0; // a sound-test song left playing: the next music loops again
    MessengerFree();
    CardRelease();
    // Released by hand before TaskReleaseAll, with the pointer cleared so that no later code can
    // release it twice.
    if (g_lateDrawTask) TaskRelease(g_lateDrawTask);
    g_lateDrawTask = nullptr;
    SeStopAll();
    SoundPaused = 0;
    AdxTaskRelease();
    TaskReleaseAll();
    g_lateDrawTask = nullptr;
    // Emptied after the tasks are gone, because their destructors free the screens' pictures and
    // an entry still queued would refer to one of them.
    PortSpriteQueueClear();
    MenuSpriteCount = 0;
    MenuRectQueueClear();
    SysMessageNumber = 0;
    MenuMessageCacheReset();
    PauseConfirmsFree();
    PauseNoticesFree();
}

void MenuCreateAll() {
    // A demo overwrote characters, stage and story progress, so the saved state comes back before
    // any screen is created from it.
    if (MenuDemoRestorePending) {
        SaveImageToState();
        MenuDemoRestorePending = 0;
    }
    TitleCreate();
    MenuBlankScreenCreate(ROW_MAIN_MENU, "mainMenuExec");
    StageMapCreate();
    ScreenEffectCreate();
    StoryMainCreate();
    TwoPVSCreate();
    MainMenuCreate();
    SynopsisCreate();
    FadeManagerCreate();
    OptionsCreate();
    TvSettingCreate();
    SoundTestCreate();
    AdvShareDataCreate();
    FileSelectCreate();
    KartRaceCreate();
    DownloadCreate();
    BossAttackCreate();
    TutorialCreate();
    EmblemResultCreate();
    BattleACreate();
    MenuBlankScreenCreate(ROW_TGS_TITLE, "tgsTitleExec");
    BattleBCreate();
    // Cleared before MenuFirstScreen, which writes the menu id and step; the other way round,
    // every return from play would end up at id 0.
    std::memset(&MenuStateRec, 0, sizeof(MenuStateRec));
    MusicLevelForMenus();
    MenuFirstScreen();
}

// Picks the menu from the reason play ended. The stage select, kart, boss attack and emblem
// returns first restore the saved records, so that the player finds the earlier choices; an
// unlisted reason opens the title.
void MenuFirstScreen() {
    if (MenuReturnReason != 0) TitleIntroPending = 0;
    switch (MenuReturnReason) {
    case 3:
        MenuRecordsRestore();
        StageSelectEnter();
        MenuStep = 0;
        MenuId = MENU_STAGE_SELECT;
        // The restored record may hold the mission panel open from the moment of saving, so it is
        // closed here.
        StageMapRec.missionOpen = 0;
        break;
    case 4:
        MenuRecordsRestore();
        KartMenuEnter();
        MenuId = MENU_KART;
        // Written after the enter routine, since loading a screen set puts the step back to 0.
        MenuStep = 12;
        KartReturnWait = 60;
        break;
    case 5:
        MenuRecordsRestore();
        BossAttackEnter();
        MenuId = MENU_BOSS_ATTACK;
        MenuStep = 0;
        break;
    case 6:
        MenuRecordsRestore();
        EmblemResultEnter();
        MenuId = MENU_EMBLEMS;
        MenuStep = 1;
        break;
    case 9:
    case 10:
        BattleReturn(MenuReturnReason);
        break;
    default:
        TitleEnter();
        MenuId = MENU_TITLE;
        break;
    }
    // Used up here, so the next entry opens the title unless a new reason is set.
    MenuReturnReason = 0;
    // The fade record is among those restored, so an old request could come back with it and is
    // dropped.
    FadeRecord.request = 0;
}

// Makes the given rows the loaded set. Row numbers outside the table are ignored, and a row listed
// twice counts once.
void MenuScreensLoad(const s32* rows, s32 count) {
    if (!MusicKeep) {
        MusicStop();
        VoiceStopAll();
        AdxTaskRelease();
    }
    for (MenuScreenRow& row : MenuScreenTable)
        row.Keep = 0;
    for (s32 i = 0; i < count; i++)
        if (rows[i] >= 0 && rows[i] < MENU_SCREEN_ROWS) MenuScreenTable[rows[i]].Keep = 1;
    // A save read since the screens were loaded (the file select's) may have changed the text
    // language: the screens that chose their pictures and archives by it are loaded again, and
    // the button pictures of the hints with them.
    static s32 loadedLanguage = -1;
    // The remembered language starts at -1, so the first call normally counts as a change too; its
    // extra unloads find nothing loaded and return.
    const bool relanguage = loadedLanguage != TextLanguage;
    loadedLanguage = TextLanguage;
    if (relanguage) MenuButtonPackFollowLanguage();
    // All unloads come before the first load, so old and new screens are not held together. After
    // a language change even the kept rows are unloaded here and loaded again below.
    for (MenuScreenRow& row : MenuScreenTable)
        if ((!row.Keep || relanguage) && row.unload) row.unload();
    for (MenuScreenRow& row : MenuScreenTable)
        if (row.Keep && row.load) row.load();
    AdxTaskCreate();
    // An enter routine that wants another first step must set it after this call.
    MenuStep = 0;
}

// With change set, MusicChange takes over the switch; otherwise the song is selected and started
// directly. A null name loads the screens without starting music.
void MenuEnter(const s32* rows, s32 count, const char* music, s32 change) {
    MenuScreensLoad(rows, count);
    if (!music || MusicKeep) return;
    if (change) {
        MusicChange(music);
    } else {
        MusicSelect(music);
        MusicStart();
    }
}

void MenuKartScreensEnter() {
    MenuEnter(kKartRows, 3, "advsng_4.adx", 0);
}

// The argument is ignored: the same six rows are marked on every call.
void MenuScreensSelect(s32) {
    static const s32 kTitleRows[] = {ROW_TITLE, ROW_NEW_MENU,      ROW_STORY,
                                     ROW_FILE,  ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuScreensLoad(kTitleRows, 6);
}

s32 MenuSeLast = 0;
s32 MenuSeCount = 0;

// The count rises even when one id is played twice in a row, which MenuSeLast alone could not
// show.
void MenuSe(s32 id) {
    MenuSeLast = id;
    MenuSeCount++;
    SeStart(id, nullptr, 0, 0);
}

u32 MenuInput() {
    return PadPress[0];
}

s32 MenuDispatch() {
    // Read before the handler runs, so MenuInput gives it this frame's presses.
    PadReadAll();
    MenuThemeStep();
    const MenuHandler handler = MenuId >= 0 && MenuId < MENU_ID_COUNT ? HandlerOf(MenuId) : nullptr;
    // Leaves at once when play is to start: no reset check, no hints, and MenuLastId keeps its
    // earlier value.
    if (handler && handler() != 0) {
        LivesAtLeastFour();
        return 1;
    }
    MenuLastId = MenuId;
    if (ResetIfRequested()) {
        // These two menus are closed by hand before the reset takes the mode down.
        if (MenuLastId == MENU_INTERVIEW) InterviewClose();
        if (MenuLastId == MENU_HOW_TO_PLAY) HowToPlayClose();
        ExitLock = 1;
        return 2;
    }
    // The hints only with the button pictures (see ButtonHintsDraw).
    if (MenuHintsOn && !LoadingActive && MenuButtonPack) {
        TextureBinding* atlas = static_cast<TextureBinding*>(MenuButtonPack);
        // Each hint is a strip of one picture. In 1024ths of its height the strips run from 0 to
        // 55, 60 to 115 and 120 to 175. The file menu leaves out the third.
        MenuRectQueue(atlas, HintColumn(0), 440, 256, 30, 4.999999f, 0, 0, 1, 0.0537109375f, 0xFFFFFFFFu);
        MenuRectQueue(atlas, HintColumn(1), 440, 256, 30, 9.999998f, 0, 0.05859375f, 1, 0.1123046875f,
                      0xFFFFFFFFu);
        if (MenuId != MENU_FILE)
            MenuRectQueue(atlas, HintColumn(2), 440, 256, 30, 0.0f, 0, 0.1171875f, 1, 0.1708984375f,
                          0xFFFFFFFFu);
    }
    return 0;
}

// Menu mode (module "ADVERTISE"): the records, screens and flows of the title, the main menu and
// the menu screens between plays.
//
// The mode owns 22 screen tasks (created once per mode start), a table of 25 loadable screens and
// one flow record per screen task. Every frame the dispatcher runs the flow handler of the
// current menu id; handlers read the pads, write the screens' records and switch menus through
// the enter routines. Screens only animate and draw what their records say.
#pragma once
#include <cstddef>

#include "src/gametypes.h"
#include "src/Kzutil/kzsprite.h"
#include "src/main_gc.h"

struct Task;
struct MsgCanvas;
struct KZS_SPRITE;
struct KZS_TEXTURE_LIST;
struct TextureBinding;

// ---- Mode core ---------------------------------------------------------------------------------

enum : s32 {
    MENU_FLOW_RECORDS = 22,
    MENU_SCREEN_ROWS = 25,
    MENU_ID_COUNT = 25,
};

// Menu ids.
enum MenuIds : s32 {
    MENU_TITLE = 0,
    MENU_MAIN = 1,
    MENU_STORY = 2,
    MENU_STAGE_SELECT = 3,
    MENU_SYNOPSIS = 5,
    MENU_OPTIONS = 6,
    MENU_TV_SETTING = 7,
    MENU_SOUND_TEST = 8,
    MENU_FILE = 9,
    MENU_KART = 10,
    MENU_BOSS_ATTACK = 12,
    MENU_EMBLEMS = 15,
    MENU_BATTLE = 16,
    MENU_CONTROL_MAP = 21,
    MENU_INTERVIEW = 22,
    MENU_HOW_TO_PLAY = 23,
    MENU_FILE_FROM_OPTIONS = 24,
};

// Rows of the screen table (and of the flow-record pointer table for rows below 22).
enum MenuScreenRows : s32 {
    ROW_TITLE = 0,
    ROW_MAIN_MENU = 1,
    ROW_STAGE_MAP = 2,
    ROW_STORY = 3,
    ROW_TWO_PVS = 4,
    ROW_NEW_MENU = 5,
    ROW_SYNOPSIS = 6,
    ROW_FADE = 7,
    ROW_OPTIONS = 8,
    ROW_TV = 9,
    ROW_SOUND_TEST = 10,
    ROW_SHARE = 11,
    ROW_FILE = 12,
    ROW_KART = 13,
    ROW_DOWNLOAD = 14,
    ROW_BOSS_ATTACK = 15,
    ROW_TUTORIAL = 16,
    ROW_SCREEN_EFFECT = 17,
    ROW_EMBLEMS = 18,
    ROW_BATTLE_A = 19,
    ROW_TGS_TITLE = 20,
    ROW_BATTLE_B = 21,
};

// The four words every screen record starts with.
struct MenuFlowHeader {
    s32 show;   // 1 while the screen is to be displayed (the flow writes it)
    s32 active; // 1 while the screen takes input (the flow writes it)
    s32 busy;   // non-zero while the screen animates a change; flows wait for 0
    s32 loaded; // 1 while the screen's textures are loaded
};
static_assert(sizeof(MenuFlowHeader) == 16);

// An animated element of a screen: the flow sets its target, the screen reports its moving.
struct MenuElement {
    s32 target; // 1 in, 0 out
    s32 word1;
    s32 moving; // 1 when the element's value changed this frame
};

struct MenuState {
    s32 MenuId;
    s32 MenuStep;
    s32 MenuIdleCount;
    s32 MenuFadeInOff; // non-zero stops the per-frame screen fade-in
};
extern MenuState MenuStateRec;
extern s32& MenuId;
extern s32& MenuStep;
extern s32& MenuIdleCount;
extern s32& MenuFadeInOff;

// Why the mode was last left for play (the game-mode machine's MenuReturnScreen).
inline s32& MenuReturnReason = MenuReturnScreen;
extern s32 MenuLastId;
extern s32 MenuHintsOn;
extern s32 MusicKeep;
extern s32 TitleIntroPending;
extern u8 GardenEntryMode;
extern u8 MenuGardenDemo;         // the mode was entered with GardenEntryMode 255: the title goes to its demo
extern u8 MenuDemoRestorePending; // set before a demo: the next mode start restores progress
extern s32 DemoIndex;

// A loadable screen: whether the current menu needs it, and its texture routines.
struct MenuScreenRow {
    s32 Keep;
    void (*load)();
    void (*unload)();
};
extern MenuScreenRow MenuScreenTable[MENU_SCREEN_ROWS];

// Flow records of the 22 screen tasks, in pointer-table order, with their sizes.
extern void* const MenuFlowRecords[MENU_FLOW_RECORDS];
extern const u32 MenuFlowRecordSizes[MENU_FLOW_RECORDS];

void AdvertiseProlog();
void MenuModeInit();
s32 MenuModeExec();
void MenuModeFree();
s32 MenuDispatch();
void MenuCreateAll();
void MenuFirstScreen();
void MenuRecordsSave();
void MenuRecordsRestore();
void MenuRecordsReset();
void MenuLateDrawCreate();
// Steps 1 to 3 of the menu entry procedure for the rows listed (count rows).
void MenuScreensLoad(const s32* rows, s32 count);
// The whole entry procedure up to the music: rows, then music (null: none; change: MusicChange).
void MenuEnter(const s32* rows, s32 count, const char* music, s32 change);
void MenuScreensSelect(s32 set);
// The screen sets and music of the kart menu, the emblem results and the two-player battle menu.
void MenuKartScreensEnter();
void MenuEmblemScreensEnter();
void MenuBattleScreensEnter();
// Plays a menu sound effect (0x8000 move, 0x8001 confirm, 0x8008 start, 0x8009 back, 0x800A refused).
void MenuSe(s32 id);
extern s32 MenuSeLast;  // the last menu sound asked for
extern s32 MenuSeCount; // menu sounds asked for so far
// Menu input of player 1 this frame.
u32 MenuInput();

enum : u32 {
    MENU_UP = 0x10,
    MENU_DOWN = 0x20,
    MENU_LEFT = 0x40,
    MENU_RIGHT = 0x80,
    MENU_A = 0x04,
    MENU_START = 0x08,
    MENU_CONFIRM = 0x0C,
    MENU_BACK = 0x02,
};

// ---- Shared screen pieces -----------------------------------------------------------------------

// Creates a level-2 screen task with a zeroed common record, its display and destructor; null
// when it cannot be made (a task whose common record fails is released again).
Task* MenuScreenTaskCreate(const char* name, TaskRoutine exec, TaskRoutine disp, TaskRoutine dest);
// Loads an archive into a list and sets *loaded; the unload releases the list and clears it.
void MenuArchiveLoad(s32* loaded, const char* archive, KZS_TEXTURE_LIST* list);
void MenuArchiveUnload(s32* loaded, KZS_TEXTURE_LIST* list);
// Deletes a picture made by TextureFileLoad and clears the pointer.
void MenuPictureFree(TextureBinding** picture);
// Queues a frame of a screen's texture list at (x, y, depth), scaled, at the sprite fade (1 full);
// nothing without a frame table.
void MenuFrameDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 frame, f32 x, f32 y, f32 depth,
                   f32 scaleX, f32 scaleY, f32 fade, u32 flags);
// The window's aspect ratio against 4:3: (width / 640) / (height / 480).
f32 MenuAspect();

// Fade manager (row 7).
struct FadeBlock {
    s32 request; // 1 become opaque, 0 become clear
    s32 word1;
    s32 changing;
    s32 loaded;
    u32 colour; // RGB in the low 24 bits
    s32 alpha;  // 0..255
    s32 hold;   // frames before uncovering starts
};
static_assert(offsetof(FadeBlock, colour) == 16);
extern FadeBlock FadeRecord;
void FadeManagerCreate();
void FadeManagerExec(Task* task);
void FadeManagerDisplay(Task* task);
void FadeManagerLoad();
void FadeManagerUnload();

// Shared digits (row 11).
extern MenuFlowHeader AdvShareRecord;
void AdvShareDataCreate();
void AdvShareDataLoad();
void AdvShareDataUnload();
void ShareSpriteDraw(s32 frame, const f32* point, f32 scale);
void ShareStretchDraw(const f32* point, f32 yScale);
// Digits of value from the point: mode 0 as many as needed, -n exactly n. Advances point[0].
void ShareNumberDraw(s32 mode, f32* point, s32 value, f32 scale);
void ShareNumberDrawRight(const f32* point, s32 value, s32 cells, f32 scale);
// Times as two digits a field with separators: hours or minutes, seconds, hundredths.
void ShareTimeDraw(const f32* point, const u8* bytes, f32 scale);
void ShareTimeDrawAlt(const f32* point, const u8* bytes, f32 scale);
void ShareShortTimeDraw(const f32* point, const u8* bytes, f32 scale);
void ShareLongTimeDraw(const f32* point, const s32* fields, f32 scale);

// List cursor.
struct MenuListCursor {
    s32* top;
    s32* row;
    s32 target;
    s32 rows;
};
void MenuListScroll(MenuListCursor* cursor);

// Theme colour and story start.
extern f32 MenuThemeColour[4]; // alpha, red, green, blue
extern s32 StoryPrevPosition;
void MenuThemeStep();
void StoryStartIntro();
void StoryStart(s32 story);
void StoryStartAt(s32 position, s32 story);
// The menu theme 0-10 (a saved value above 10 counts as 0).
s32 MenuThemeGet();

// ---- Draw queues and hints ----------------------------------------------------------------------

enum : s32 { MENU_SPRITE_QUEUE_SIZE = 512, MENU_RECT_RING_SIZE = 32 };
extern s32 MenuSpriteCount;
extern s32 MenuRectCount;
void MenuSpriteDraw(s32 frame, const KZS_SPRITE* sprite, f32 depth, u32 attributes);
void MenuSpriteFlush();
void MenuRectQueue(TextureBinding* texture, f32 x, f32 y, f32 w, f32 h, f32 depth, f32 u0, f32 v0, f32 u1,
                   f32 v1, u32 colour);
void MenuRectFlush();
void MenuPortSpriteQueue(f32 x, f32 y, f32 w, f32 h, f32 depth, TextureBinding* texture, f32 u0, f32 v0,
                         f32 u1, f32 v1);
void ButtonHintsDraw(u32 colour, s32 strip0, s32 strip1, s32 strip2);
void ButtonHintsDrawLow(u32 colour);
// The x of hint strip n (0-2) for the text language (English columns outside 0-5).
f32 HintColumn(s32 strip);
// The two render-state words saved by the last MenuSpriteFlush.
extern u32 MenuSavedRenderWords[2];

// ---- Help texts -----------------------------------------------------------------------------

enum : s32 { MENU_MESSAGE_COUNT = 714, MENU_MESSAGE_CACHE = 32 };
struct MenuMessageSlot {
    s32 index; // -1 free
    MsgCanvas* canvas;
};
extern MenuMessageSlot MenuMessageCache[MENU_MESSAGE_CACHE];
extern s32 MenuMessageAutoFree;
extern MsgCanvas* MenuMessageLast;
const char* MenuMessageText(s32 index);
MsgCanvas* MenuMessageCanvas(s32 index);
void KeepMessageShow(s32 index, const f32* point, f32 scale);
void MenuMissionPrompt(const f32* point, f32 scale);
void MenuTextShow(const char* text, const u32* colour, const f32* point, f32 scale);
// Draws a text once, a centred one centred on point[0].
void MenuTextShowOffset(const char* text, const f32* point, f32 scale);
s32 MenuMessageLines(s32 index);
MsgCanvas* MenuMessageShow(s32 index, const f32* point, f32 scale);
void KeepMessageExec(Task* task);
void KeepMessageFree(Task* task);
void MenuMessageCacheReset();
// Draws a canvas the caller keeps at (x, y) in its own colour.
void MenuCanvasDraw(MsgCanvas* canvas, f32 x, f32 y, f32 scale);

// ---- Screen effect (row 17) ---------------------------------------------------------------------

struct ScreenEffectRecord {
    MenuFlowHeader h;
    s32 layer[5];
};
extern ScreenEffectRecord ScreenEffectRec;
extern f32 ScreenEffectFade;
extern s32 ScreenEffectIndex;
extern TextureBinding* ScreenEffectPicture;
void ScreenEffectLoad(s32 frame);
void ScreenEffectRelease();
void ScreenEffectCreate();
void ScreenEffectReset();
void ScreenEffectScreenLoad();
void ScreenEffectDestroy(Task* task);
void ScreenEffectUnload();

// ---- Title (menu 0, row 0) ----------------------------------------------------------------------

struct TitleRecord {
    MenuFlowHeader h;
    s32 blink;
    s32 word5;
};
extern TitleRecord TitleRec;
extern f32 TitleAlpha, TitleLogoAlpha, TitleLogoScale;
extern s32 TitleIntroRunning, TitleIntroFrame, TitleScroll, TitleKill;
void TitleEnter();
s32 TitleHandler();
void TitleCreate();
void TitleReset();
void TitleScreenLoad();
void TitleScreenUnload();
void TitleRecordClose();

// ---- Main menu (menu 1, row 5) ------------------------------------------------------------------

struct SubMenu {
    s32 open, active, busy, word3;
    s8 cursor;
    u8 disabled[4];
    u8 pad[3];
};
static_assert(sizeof(SubMenu) == 24);
struct MainMenuRecord {
    MenuFlowHeader h;
    u8 labelSet;
    u8 pad[3];
    s32 topOpen, topActive;
    s8 topCursor;
    u8 noPad2;
    u8 startFlag;
    u8 pad2;
    SubMenu single;
    SubMenu extras;
    s32 helpOpen, helpActive;
    u8 helpCursor;
    u8 pad3[3];
};
extern MainMenuRecord MainMenuRec;
extern s32 MainMenuVisited, QuitChoice, QuitDialogShown;
extern s32 MenuQuitRequested; // the quit question was answered yes: the mode ends the program
void MainMenuEnter();
void MainMenuHide();
void MainMenuReturn(s32 kind);
s32 MainMenuHandler();
void MainMenuCreate();
void MainMenuRecordDefaults();
void MainMenuScreenLoad();
void MainMenuScreenUnload();

// ---- Options (menu 6, row 8) --------------------------------------------------------------------

struct OptionsWindow {
    s32 open, active;
    f32 fade;
};
struct OptionsRecord {
    MenuFlowHeader h;
    u8 labelSet;
    u8 pad[3];
    OptionsWindow baseWin, soundWin, vibrationWin;
    s32 langCopy;
    OptionsWindow voiceWin, themeWin;
    s32 themeAvail[11];
    s32 themeCursor, themeCount;
    OptionsWindow listWin;
    s8 listCursor;
    u8 listReady;
    u8 pad2[2];
    OptionsWindow questionWin;
    u8 questionChoice;
    u8 pad3[3];
    s32 reentry; // set by the file flow when it hands back to the options
    f32 carouselAngle;
};
extern OptionsRecord OptionsRec;
extern s32 OptionsChanged, OptionsSaveWait;
extern f64 OptionsSaveTime;
void OptionsEnter();
void OptionsHide();
s32 OptionsHandler();
void OptionsThemesRefresh();
s32 ThemeAt(s32 cursor);
void OptionsCreate();
void OptionsReset();
void OptionsScreenLoad();
void OptionsScreenUnload();

// ---- Story select, stage select, boss attack (menus 2, 3, 12) ----------------------------------

// One story's panel and scene list as the flow drives them.
struct StoryPanelControl {
    s32 panelIn; // the panel picture fades in
    s32 centred; // the panel moves to the list position
    s32 panelMoving;
    s32 word3;
    s32 listIn; // the scene list fades in
    s32 word5;
    s32 listMoving;
    s8 sceneCursor;
    u8 listShown; // the list rows and arrows are drawn
    s8 sceneCount;
    u8 newMark; // the story's mark text is drawn
};
static_assert(sizeof(StoryPanelControl) == 32);
struct StorySelectRecord {
    MenuFlowHeader h;
    MenuElement title;
    u8 storyCursor;
    u8 cursorShown; // the frame around the chosen story and its description are drawn
    u8 pad[2];
    s32 textId; // the description text
    StoryPanelControl panels[3];
    u8 fromEmblems;
    u8 pad2[3];
};
static_assert(offsetof(StorySelectRecord, storyCursor) == 28 && offsetof(StorySelectRecord, panels) == 36);
// What the screen keeps of each story panel.
struct StoryPanelState {
    f32 panelFade, listFade;
    f32 x, y, depth;
    s32 listTop;
    f32 listScroll; // eases toward listTop x 80
    s32 listRow;
    s32 canScrollUp, canScrollDown;
};
static_assert(sizeof(StoryPanelState) == 40);
extern StoryPanelState StoryPanels[3];
extern f32 StoryTitleFade;
void StoryMainCreate();
void StoryMainLoad();
void StoryMainUnload();
void StoryMainExec(Task* task);
void StoryMainDisplay(Task* task);
// One step of a story's three-row scene window toward the cursor; 1 while the list scrolls.
s32 StoryListScroll(s32 story, s32 count, s32 cursor);
extern StorySelectRecord StorySelectRec;
struct BossAttackRecord {
    MenuFlowHeader h;
    s32 storyCursor;
    u8 fromEmblems;
    u8 pad[3];
};
extern BossAttackRecord BossAttackRec;
extern f32 BossAttackFade;
extern s32 BossAttackListTop;
// A boss attack mode (0 hero side, 1 dark side, 2 all bosses) is open once its story is cleared.
s32 BossModeUnlocked(s32 mode);
// Entries of the mode list: 3 once mode 2 is open, else 2.
s32 BossAttackEntries();
// The list frame of a mode item; a locked mode keeps its normal frame when selected.
s32 BossAttackItemFrame(s32 mode, s32 selected);
void BossAttackCreate();
void BossAttackLoad();
void BossAttackUnload();
void BossAttackExec(Task* task);
void BossAttackDisplay(Task* task);
// The download screen (row 14): a placeholder with nothing to show.
extern MenuFlowHeader DownloadRec;
void DownloadCreate();
void DownloadLoad();
void DownloadUnload();
void StorySelectEnter();
void StoryListsInit();
void StorySelectClose();
s32 StorySelectHandler();
void StageSelectEnter();
s32 StageSelectHandler();
void BossAttackEnter();
s32 BossAttackHandler();
void ListScreenClose();

// ---- Story synopsis (row 6) and the story intro (menu id 5) -----------------------------------

struct SynopsisRecord {
    MenuFlowHeader h; // show: the picture fades in
    s32 textOn;       // the narration scrolls
    s32 picture;      // picture 0-8
    s32 synopsis;     // entry of the synopsis table
    s32 done;         // the narration has scrolled away
};
static_assert(sizeof(SynopsisRecord) == 32);
// One narration line: its menu text, its voice clip and its distance below the first line by
// voice language.
struct SynopsisLine {
    s32 text, voice;
    s32 offset[6];
};
static_assert(sizeof(SynopsisLine) == 32);
struct SynopsisEntry {
    s32 story;       // 0-2; -1 ends the table
    s32 minPosition; // the first story position the entry is for
    s32 picture;
    const SynopsisLine* lines;
    s32 lineCount; // at most 7
};
enum : s32 { SYNOPSIS_CANVASES = 10 };
extern SynopsisRecord SynopsisRec;
extern const SynopsisEntry* const SynopsisTable; // 49 entries and the end entry
extern f32 SynopsisFade, SynopsisScroll;
extern s32 SynopsisSkip; // position 0 was chosen: no synopsis
extern MsgCanvas* SynopsisCanvases[SYNOPSIS_CANVASES];
void SynopsisCreate();
void SynopsisReset();
void SynopsisDestroy(Task* task);
void SynopsisLoad();
void SynopsisUnload();
void SynopsisExec(Task* task);
void SynopsisDisplay(Task* task);
void SynopsisSelect(s32 story, s32 position);
// The story select's screen set for the synopsis (nothing with SynopsisSkip); MenuStep 0.
void StoryScreensPrepare();
s32 StoryIntroStep();

// ---- TV setting (row 9, menu id 7) -------------------------------------------------------------

struct TvSettingRecord {
    MenuFlowHeader h;
    MenuElement background; // background fade
    MenuElement items;      // word1: the cursor item is drawn highlighted
    s32 word10;
    s8 cursor; // 0 the test, 1 50 Hz, 2 60 Hz
    u8 textsShown;
    u8 pad[2];
    MenuElement picture; // the test picture
    s32 countdown;       // frames of the test left
    s32 words[2];
};
static_assert(sizeof(TvSettingRecord) == 72 && offsetof(TvSettingRecord, countdown) == 60);
extern TvSettingRecord TvSettingRec;
extern f32 TvBackgroundFade, TvPictureFade;
extern s32 TvItemsAngle;
void TvSettingCreate();
void TvSettingLoad();
void TvSettingUnload();
void TvSettingOff();
void TvSettingExec(Task* task);
void TvSettingDisplay(Task* task);
s32 TvSettingStep();
// The options' screen set with the TV setting; MenuStep 0.
void OptionsScreensLoad();

// ---- Tutorial (row 16) -------------------------------------------------------------------------

enum : s32 { TUTORIAL_PAGES = 5, TUTORIAL_WAYPOINTS = 13 };
struct TutorialRecord {
    MenuFlowHeader h;
    MenuElement robot; // robot fade
    s32 word7;
    s32 robotMode; // 0 home, 1 wander
    MenuElement list;
    s32 word12;
    s32 listCursor;       // the highlighted page of the list
    MenuElement pageView; // page fade
    s32 word17;
    s32 page; // 0-4, the page drawn
    s32 face; // the robot's face texture, -1 the default 13
    s32 zoom; // 1 runs the camera motion forward, 0 back
    u8 pageLoaded[TUTORIAL_PAGES];
    u8 pad[3];
};
static_assert(sizeof(TutorialRecord) == 92 && offsetof(TutorialRecord, robotMode) == 32);
static_assert(offsetof(TutorialRecord, page) == 72 && offsetof(TutorialRecord, pageLoaded) == 84);
struct TutorialState {
    f32 robotFade, listFade, pageFade;
    f32 cameraFrame;
    f32 position[3];
    f32 velocity[3];
    s32 bob[3];
    s32 waypoint;
    s32 faceTexture; // the face part's texture this frame
};
extern TutorialRecord TutorialRec;
extern TutorialState TutorialWork;
extern const f32 TutorialWaypoints[TUTORIAL_WAYPOINTS][3]; // waypoint 1 is home
void TutorialCreate();
void TutorialLoad();
void TutorialUnload();
void TutorialPageLoad(s32 page);
void TutorialExec(Task* task);
void TutorialDisplay(Task* task);
void TutorialRobotDraw(Task* task);
void TutorialRobotFly(s32 mode);

// ---- Kart race select (row 13, menu id 10) -----------------------------------------------------

struct KartDriverChoice {
    s8 kart;     // 0-5; player 2: 7 or more (255) for none
    u8 stats[4]; // the chosen kart's four stats
    u8 alternate;
    u8 alternateAvailable;
};
static_assert(sizeof(KartDriverChoice) == 7);
struct KartRaceState {
    MenuFlowHeader h;
    s32 titleOn, titleMoving;
    s32 driversOn, driversMoving;
    KartDriverChoice players[2];
    u8 pad[2];
    s32 courseOn, courseMoving;
    s32 courseCursor; // 0-2 the courses, 3 a downloaded course
    u8 modelsOn, twoPlayers, helpOn;
    u8 twoPlayerRace; // set by the opener: two drivers race
    u8 returnMenu;    // 0 the main menu, 1 menu id 15, 2 the two-player battle menu
    u8 noCourseMsg;
    u8 pad2[2];
    s32 downloadPanel, downloadCursor, downloadCount;
    s32 noCoursePanel; // no downloaded course exists
};
static_assert(offsetof(KartRaceState, players) == 32 && offsetof(KartRaceState, courseOn) == 48);
static_assert(offsetof(KartRaceState, modelsOn) == 60 && sizeof(KartRaceState) == 84);
struct KartRaceWork {
    f32 titleAlpha, driversAlpha;
    f32 bars[8]; // player 1's four, then player 2's
    f32 courseAlpha, modelAlpha;
};
enum : s32 { KART_DOWNLOAD_WORDS = 975, KART_DOWNLOAD_SLOTS = 11 };
extern KartRaceState KartRaceRec;
extern KartRaceWork KartRaceAnim;
extern const u8 KartCharacters[6]; // the character of each kart
extern s32 KartConfirmed[2];
extern s32 KartReturnWait;
extern s32 KartPad2Lost;
extern u8 KartExChoice[2];                         // each driver's character, bit 7 for the alternate costume
extern s32 KartDownloadSlots[KART_DOWNLOAD_SLOTS]; // the slots of the listed downloaded courses
extern u32 KartDownloadCourse[KART_DOWNLOAD_WORDS]; // the downloaded course handed to the race
void KartRaceCreate();
void KartRaceLoad();
void KartRaceUnload();
void KartRaceExec(Task* task);
void KartRaceDisplay(Task* task);
// A kart's alternate costume is unlocked by the progress.
s32 KartCostumeUnlocked(s32 kart);
// Lists the downloaded courses (files of at least 975 words); their count.
s32 KartDownloadList();
void KartMenuEnter();
s32 KartHandler();
void KartMenuBack();

// ---- Stage map (row 2; the stage select's record) -----------------------------------------------

struct StageMapRecord {
    MenuFlowHeader h; // show is the screen's "on"
    MenuElement map, spots;
    s32 cursorShown;
    MenuElement info;
    s32 missionTarget, missionCursorShown;
    s8 cursorSpot, missionCursor;
    u8 pad[2];
    s32 entryCount;
    // The stage select flow's words.
    s32 baseShown;
    s32 mapBusy;
    s32 panelA, panelB, panelC, panelD;
    s32 missionOpen, missionActive;
    u8 missionCount, missionCursorFlow, stageSlot, pad2;
};
extern StageMapRecord StageMapRec;
struct StageMapSpot {
    s32 stage, character, column, row;
};
enum : s32 { STAGE_MAP_SPOTS = 33 };
extern const StageMapSpot StageMapSpots[STAGE_MAP_SPOTS];
extern s32 StageMapOpen[STAGE_MAP_SPOTS];
extern s32 StageMapX;
extern s32 StageMapMode;
extern f32 StageMapFade;
void StageMapCreate();
void StageMapLoad();
void StageMapUnload();
void StageMapOpenRefresh();
s32 StageMapCursorMove(s32 direction);
s32 StageMapMissionOpen();
s32 StageMapStart();

// ---- File select (row 12) and the save-file flow (menus 9 and 24) --------------------------------

// One listed progress save file (also the scan's entry).
struct FileEntry {
    u8 lastStage; // stage of the last result (70 the kart course)
    u8 character; // character of the last result
    u8 emblems;
    u8 slot; // the slot number of "TARVO2B__S%02d"
    s32 hours, minutes, seconds;
    u8 damaged; // the file exists but does not read as a good save: all else is 0 but slot
    u8 pad[3];
    u32 checksum; // image word 0, to notice files changed behind the screen's back
};
static_assert(sizeof(FileEntry) == 24 && offsetof(FileEntry, damaged) == 16);

enum : s32 { FILE_LIST_ENTRIES = 11 };

struct FileSelectRecord {
    MenuFlowHeader h;
    MenuElement panel; // flip of the items, angle 0..180
    s32 word7;
    s32 listShown; // the list is visible and slides in
    s32 listFocus; // the list has the cursor
    s32 listMoving;
    FileEntry entries[FILE_LIST_ENTRIES];
    s32 count; // entries in the list
    u16 freeBlocks, totalBlocks;
    s8 cursor;    // the selected entry (stays on the last one while onNewRow)
    u8 canCreate; // a new file may be made
    u8 onNewRow;  // the cursor is on the new-file row
    u8 allUsed;   // ten good files exist
    s32 dialogShown;
    s32 dialogMode2;
    s32 dialogMoving;
    s32 word92;
    u8 twoChoices; // 1 Yes / No, 0 Load / Cancel / Delete
    s8 choice;
    u8 pad[2];
    s32 cardsShown;
    s32 cardsMoving;
    s32 word97;
    u8 devicePresent[2];
    s8 device;
    u8 pad2;
    s32 prompt; // menu text shown as the prompt, -1 none
};
static_assert(offsetof(FileSelectRecord, entries) == 44 && offsetof(FileSelectRecord, count) == 308);
static_assert(offsetof(FileSelectRecord, dialogShown) == 320 && offsetof(FileSelectRecord, prompt) == 356);
static_assert(sizeof(FileSelectRecord) == 360);

// What the scan of the save folder found.
struct FileScanRecord {
    s32 totalBlocks; // 299: a save device's capacity, never changes
    s32 freeBlocks;  // 225
    s32 entries;
    s32 tenUsed;     // exactly ten good files
    s32 deviceState; // -1 before a scan, 1 after it
    s32 scanKind;    // 9
    FileEntry list[FILE_LIST_ENTRIES];
};
static_assert(sizeof(FileScanRecord) == 24 + 24 * FILE_LIST_ENTRIES);

extern FileSelectRecord FileSelectRec;
extern s32 FileSelectPanelAngle;
extern s32 FileSelectListX;
extern s32 FileSelectListTop, FileSelectListRow;
extern f32 FileSelectCardsFade;
extern s32 FileSelectCardAngle; // the selected device model's turn
void FileSelectCreate();
void FileSelectLoad();
void FileSelectUnload();
void FileSelectExec(Task* task);
void FileSelectDisplay(Task* task);
// Which list rows are drawn: the first entry index, and whether the new-file row shows.
s32 FileSelectNewRowShown(s32 count, s32 top);
// The last-stage picture's list frame for a stage and character (-1 none), before the language shift.
s32 FileSelectStageFrame(s32 stage, s32 character);

// The file select's caller (0 title, 6 options) and the flow of menu ids 9 and 24.
extern s32 FileSelectCaller;
extern s32 FileFlowEntered;
extern FileScanRecord FileScan;
extern f64 FileOpStart;
extern s32 FileErrorWait;
extern s32 FileCheckCount;
void FileSelectEnter();
s32 FileFlowStep();
s32 FileListScan(FileScanRecord* record, s32 device);
s32 FileListRefresh();
s32 FileListChanged();
s32 FileCreateNew();
void FileFlowReset();
void FileFlowLeave();
void FileFlowToOptions();

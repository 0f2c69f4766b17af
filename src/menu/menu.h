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
// Plays a menu sound effect (0x8000 move, 0x8001 confirm, 0x8008 start, 0x8009 back, 0x800A refused).
void MenuSe(s32 id);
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

struct SceneList {
    s32 present;
    s32 word1;
    s32 shown[2];
    u8 sceneCursor, listActive, sceneCount, pad;
};
struct StorySelectRecord {
    MenuFlowHeader h;
    s32 baseShown;
    u8 storyCursor;
    u8 pad[3];
    SceneList lists[3];
    u8 fromEmblems;
    u8 pad2[3];
};
extern StorySelectRecord StorySelectRec;
struct BossAttackRecord {
    MenuFlowHeader h;
    s32 storyCursor;
    u8 fromEmblems;
    u8 pad[3];
};
extern BossAttackRecord BossAttackRec;
void StorySelectEnter();
void StoryListsInit();
void StorySelectClose();
s32 StorySelectHandler();
void StageSelectEnter();
s32 StageSelectHandler();
void BossAttackEnter();
s32 BossAttackHandler();
void ListScreenClose();

// ---- Stage map (row 2; the stage select's record) -----------------------------------------------

struct MenuElement {
    s32 target; // 1 in, 0 out
    s32 word1;
    s32 moving; // 1 when the element's value changed this frame
};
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

// ---- Screens of the other share ---------------------------------------------------------------

// The file select's caller (0 title, 6 options) and the flow of menu ids 9 and 24.
extern s32 FileSelectCaller;
void FileSelectEnter();
s32 SaveFlowHandler();
void FileFlowLeave();

// Menu mode (module "ADVERTISE"): the records, screens and flows of the title, the main menu and
// the menu screens between plays.
//
// The mode owns 22 screen tasks (created once per mode start), a table of 25 loadable screens and
// one flow record per screen task. Every frame the dispatcher runs the flow handler of the
// current menu id; handlers read the pads, write the screens' records and switch menus through
// the enter routines. Screens only animate and draw what their records say.
#pragma once
#include <cstddef>
#include <cstring>

#include "src/gametypes.h"
#include "src/Kzutil/kzrender.h"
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
    MENU_VERSUS = 4,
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

// A screen record cleared to zero but for its textures' loaded word, which stays as it was.
template <class Record> void MenuRecordClear(Record& rec) {
    const s32 loaded = rec.h.loaded;
    std::memset(&rec, 0, sizeof(rec));
    rec.h.loaded = loaded;
}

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
// The garden area a direct start opens first (0: the entry mode's area); taken once by the garden.
extern s32 GardenDirectArea;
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
// The late-draw task's extra display: the queued menu sprites, then the queued rectangles.
void MenuLateDraw(Task* task);
// Steps 1 to 3 of the menu entry procedure for the rows listed (count rows).
void MenuScreensLoad(const s32* rows, s32 count);
// The whole entry procedure up to the music: rows, then music (null: none; change: MusicChange).
void MenuEnter(const s32* rows, s32 count, const char* music, s32 change);
void MenuScreensSelect(s32 set);
// The screen set and music of the kart menu.
void MenuKartScreensEnter();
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
// Loads the menu title picture of the text language into *picture unless one is loaded already.
void MenuTitlePictureLoad(TextureBinding** picture);
// Queues a frame of a screen's texture list at (x, y, depth), scaled, at the sprite fade (1 full);
// nothing without the list or a frame table.
void MenuFrameDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 frame, f32 x, f32 y, f32 depth,
                   f32 scaleX, f32 scaleY, f32 fade, u32 flags);
// Sets the sprite constant colour to a panel's fade for what it draws (the shared digits and marks
// are queued with the colour current at the call) and returns the colour it replaced, which
// MenuFadeRestore puts back.
KzColourF MenuFadeSet(f32 fade);
void MenuFadeRestore(const KzColourF& colour);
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

// A list window's items and layout: each row a selected and a normal frame (-1 nothing) with
// an overlay frame over it; in rectangle mode a frame picks a rectangle of 7 floats (width,
// height, u0, v0, u1, v1 in texels, texture index) instead of a sprite frame.
struct MenuListItem {
    s32 selectedFrame;
    s32 normalFrame;
};
struct MenuListDesc {
    const MenuListItem* items;
    s32 count;
    s32 selectedOverlay; // -1 none
    s32 normalOverlay;   // -1 none
    s32 languageOffset;  // added to sprite frames for any language but Japanese
    f32 first[3];        // x, y, depth of the first row
    f32 step[3];         // added per row
    void (*draw)(s32 frame, const f32* point, f32 scale, u32 flags);
    s32 mode; // 1 rectangle mode
    const f32 (*rects)[7];
    TextureBinding* const* textures;
    f32 textureWidth, textureHeight;
    u32 colour;
};
// Draws the window's rows: the cursor's row with its selected frame at the scale and the
// selected overlay one unit nearer, the others with their normal frame and overlay at scale 1.
void MenuListDraw(const MenuListCursor* cursor, const MenuListDesc* desc, f32 scale);
// Frames first .. first + count - 1 side by side from the point (scale 1, flags 0x22), each
// next one half this width + half the next width + 1 further right; nothing without the list.
void SpriteRowDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 first, s32 count,
                   const f32* point, f32 fade);

// Where an item flying in on a circle stands at an angle 0-180: the circle point at (90 -
// angle) degrees, turned by the rotation, pushed back by the depth offset and projected with a
// 60-degree view, then moved toward the rest point by angle / 180 (at 180 exactly there).
struct MenuItemLayout {
    f32 restX, restY;
    f32 word2;
    s32 rotation; // KZS_ANGLE units
    f32 depthOffset;
    f32 radius;
};
void MenuItemFlyPosition(const MenuItemLayout* layout, f32* out, s32 angle);
// Where a point orbiting the screen's centre stands at an angle in degrees: (sin a x radius, 0,
// cos a x radius + depth offset) projected with the fly-in's view at a scale of 0.8.
void MenuOrbitPosition(const MenuItemLayout* layout, f32* out, s32 angle);

// Theme colour and story start.
extern f32 MenuThemeColour[4]; // alpha, red, green, blue
extern s32 StoryPrevPosition;
void MenuThemeStep();
void StoryStartIntro();
void StoryStart(s32 story);
void StoryStartAt(s32 position, s32 story);
// The play a menu starts: one player on one screen, no demo; the game mode starts a new session.
void OnePlayerSessionNext();
// 1, with the game mode going on to the story's next step, once `ready`; 0 before.
s32 StoryNextWhen(bool ready);
// The menu theme 0-10 (a saved value above 10 counts as 0).
s32 MenuThemeGet();

// ---- Draw queues and hints ----------------------------------------------------------------------

enum : s32 { MENU_SPRITE_QUEUE_SIZE = 512, MENU_RECT_RING_SIZE = 32 };
extern s32 MenuSpriteCount;
extern s32 MenuRectCount;
// Draws a sprite at once, or with 0x20 queues it with the current sprite constant colour and
// attribute word for the depth-sorted pass; with MENU_SPRITE_ADDITIVE it is drawn in the additive
// blend (source alpha onto the destination) and the attribute word is put back afterwards.
enum : u32 { MENU_SPRITE_ADDITIVE = 0x10 };
void MenuSpriteDraw(s32 frame, const KZS_SPRITE* sprite, f32 depth, u32 attributes);
// Sets the additive blend in the current attribute word for the sprites drawn or queued until
// MenuBlendRestore, which puts back the word it returned.
u32 MenuBlendAdditive();
void MenuBlendRestore(u32 word);
void MenuSpriteFlush();
// Queued sprite i (0 to MenuSpriteCount - 1) as it will be drawn, its frame table holding the copy
// of its frame; null outside the queue.
const KZS_SPRITE* MenuSpriteQueued(s32 i);
void MenuRectQueue(TextureBinding* texture, f32 x, f32 y, f32 w, f32 h, f32 depth, f32 u0, f32 v0, f32 u1,
                   f32 v1, u32 colour);
void MenuRectFlush();
// Empties the rectangle ring without drawing (a mode's start and end).
void MenuRectQueueClear();
void MenuPortSpriteQueue(f32 x, f32 y, f32 w, f32 h, f32 depth, TextureBinding* texture, f32 u0, f32 v0,
                         f32 u1, f32 v1);
// The button-hint strips from the button pictures (MenuButtonPack); nothing without them.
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
// depth: a negative value places the text among the screen's depths; 0 keeps the canvas's own.
void MenuTextShowOffset(const char* text, const f32* point, f32 scale, f32 depth = 0.0f);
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
// The localised press-start picture (languages other than Japanese and English) for demo play.
void PressStartPictureLoad();
void PressStartPictureDraw();
void PressStartPictureRelease();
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
// Back to the main menu (MainMenuEnter), at the place the kind names (MainMenuReturn).
void MainMenuBack(s32 kind);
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
extern s32 VibrationTestFrames, VibrationTestOn;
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
// The screen as the pause menu runs it over a paused stage (no screen task there): reset (also
// loads its pictures and sets menu id 6, step 0), input step, one step of its windows and
// carousel, and drawing; menu id 18 says the screen has been left, OptionsSaveWait that a save
// is pending. The canvases its steps build there (the last slot holds the help message) are
// freed by the pause after every step.
enum : s32 { OPTIONS_CANVASES = 8, MENU_OPTIONS_LEFT = 18 };
extern MsgCanvas* OptionsCanvases[OPTIONS_CANVASES];
void OptionsCanvasesFree();
void OptionsScreenReset();
void OptionsMenuStep();
void optionsExec();
void OptionsMenuDraw();
void OptionsLabelsDraw();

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
extern f32 TvItemPoints[3][2]; // where the three items stand, placed while they fly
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
extern u8 KartCharacter;           // player 1's character of the race started last (kept with kart times)
extern s32 KartMenuCourse;             // the kart course being raced, 0-2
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
// The 3-D pass: the light stand and each player's kart, turning, once the models have faded in.
void KartRaceModelDisplay(Task* task);
// The karts' turn at a frame count, a degree a frame: the count is taken within a whole turn
// first, so a menu left open for days keeps turning instead of outgrowing the angle.
KZS_ANGLE KartStandTurn(s32 frame);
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
// The map's place for the cursor's open spot, as the cursor's moves would have scrolled it (the
// far part for the far spots, else the nearest place that shows the spot's column); a closed
// spot leaves the map to the screen's exec. Called as the stage select opens.
void StageMapFollowCursor();
s32 StageMapMissionOpen();
s32 StageMapStart();
// The wide screen's span of the whole-map picture for the map x: first and last column (of 2048)
// and the drawn width.
void StageMapWideColumns(f32* first, f32* last, f32* width);
extern f32 StageMapWideColumn; // the span's first column while the map slides between places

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
extern f32 FileSelectDialogPoint[2]; // where the dialog stands, flying in with the panel angle
void FileSelectItemsPlace();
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
// A new game written to the first free slot 1-10 of the device in SaveSlot; with no free slot
// nothing changes: the slot in use before the call (slotInUse, -2 for none) stays in force.
s32 FileCreateNew(s32 slotInUse = -2);
void FileFlowReset();
void FileFlowLeave();
void FileFlowToOptions();

// ---- Story sequence ------------------------------------------------------------------------------

// The story sequence cleared for a single play: position, sub-position and script 0, restart flag 1.
void StorySequenceClear();

// ---- Emblem results (row 18, menu id 15) --------------------------------------------------------

enum : s32 { EMBLEM_PAGES = 4, EMBLEM_PAGE_ROWS = 20, EMBLEM_PANELS = 8, EMBLEM_VISIBLE_ROWS = 6 };
// Action codes of the selected row.
enum EmblemActions : s32 {
    EMBLEM_PLAY = 0,    // a stage play is set up
    EMBLEM_STORY = 1,   // the story of the page
    EMBLEM_RACE = 2,    // the garden's creature race
    EMBLEM_KARATE = 3,  // the garden's creature karate
    EMBLEM_KART = 4,    // the kart menu
    EMBLEM_BOSSES = 5,  // boss attack
    EMBLEM_REFUSED = 6, // nothing to offer
};
struct EmblemPanel {
    s32 on;
    s32 moved; // the panel's alpha moved this frame
};
struct EmblemResultRecord {
    MenuFlowHeader h;
    EmblemPanel panels[EMBLEM_PANELS]; // 0 title, 1 page header, 3 totals, 4 row list, 5 marks
    s8 page;                           // 0 hero side, 1 dark side, 2 last story, 3 other
    s8 cursor;                         // row of the page's list
    s8 rowCount;                       // rows of the page's list, copied while the list is on
    u8 pad;
    s32 help; // menu text of the selected row, -1 none
    u8 gridFlags[4];
};
static_assert(offsetof(EmblemResultRecord, panels) == 16 && offsetof(EmblemResultRecord, page) == 80);
static_assert(offsetof(EmblemResultRecord, help) == 84 && sizeof(EmblemResultRecord) == 92);
// A row of a page: a stage (kind 0) or a special row (kinds 1-14).
struct EmblemRow {
    s32 id;     // stage number, or 0, 60, 71, 90 for special rows
    s32 group;  // base character of the row's group, -1 none
    s32 labelJ; // label frames for Japanese and for the other languages
    s32 labelE;
    s32 kind;
    s32 markCount; // 1, 3, 4 or 5
    u8 marks[5];
    u8 locked; // listed with the locked label
    u8 pad[2];
};
static_assert(sizeof(EmblemRow) == 32);
struct EmblemPageList {
    s32 count;
    EmblemRow rows[EMBLEM_PAGE_ROWS];
};
extern EmblemResultRecord EmblemResultRec;
extern EmblemPageList EmblemPages[EMBLEM_PAGES];
extern f32 EmblemPanelAlpha[EMBLEM_PANELS];
extern s32 EmblemListTop, EmblemListRow; // the row window of the list
void EmblemResultCreate();
void EmblemResultLoad();
void EmblemResultUnload();
void EmblemResultBuild();
void EmblemResultExec(Task* task);
void EmblemResultDisplay(Task* task);
// The action of the cursor's row (a play is set up for EMBLEM_PLAY).
s32 EmblemResultSelect();
void EmblemResultHelp();
// Hours, minutes and seconds of a play time in frames.
void PlayTimeSplit(u32 frames, s32* hours, s32* minutes, s32* seconds);
// A play time as hours:minutes:seconds, hours in two digits below 100, three up to 999, and
// 999:59:59 from 1000 hours on.
void MenuPlayTimeDraw(const f32* point, s32 hours, s32 minutes, s32 seconds, f32 scale);
void EmblemResultEnter();
s32 EmblemResultHandler();
// A visit of the garden as the next play (entry mode 0 a visit, 1 the creature race, 2 karate).
void GardenPlayStart(u8 entryMode);

// ---- Sound test (row 10, menu id 8) -------------------------------------------------------------

enum : s32 { SOUND_TEST_CATEGORIES = 6, SOUND_TEST_LIST = 64, SOUND_TEST_WINDOW = 5 };
struct SoundTestTrackList {
    s32 on;     // the category's track list is shown
    s32 moving; // its fade moved this frame
    s8 cursor;  // track under the cursor
    u8 count;   // tracks listed
    u8 pad[2];
};
struct SoundTestRecord {
    MenuFlowHeader h;
    s32 backdropOn;
    s32 backdropFull; // backdrop alpha 1 instead of 0.5
    s32 backdropMoving;
    s32 discOn;
    s32 playing; // a track is playing
    s32 discMoving;
    s32 categoryListOn;
    s32 categoryListMoving;
    s8 categoryCursor;
    u8 categoryCount;
    u8 pad[2];
    SoundTestTrackList categories[SOUND_TEST_CATEGORIES]; // category number n is entry n - 1
    u8 helpOn; // the screen shows its cursor and help and takes input
    u8 pad2[3];
};
static_assert(offsetof(SoundTestRecord, categoryCursor) == 48 && offsetof(SoundTestRecord, categories) == 52);
static_assert(offsetof(SoundTestRecord, helpOn) == 124 && sizeof(SoundTestRecord) == 128);
struct SoundTestWorkRecord {
    f32 backdropAlpha;
    f32 disc[3];       // x, y, z
    s32 discAngle[3];  // about x, y and z
    f32 categoryAlpha; // the category list
    s32 categoryTop, categoryRow;
    f32 alpha[SOUND_TEST_CATEGORIES]; // each track list
    s32 top[SOUND_TEST_CATEGORIES], row[SOUND_TEST_CATEGORIES];
};
// A listed track: its frames and its entry of the track table (-1 empty).
struct SoundTestEntry {
    s16 selected, normal;
};
struct SoundTestListSet {
    SoundTestEntry entries[SOUND_TEST_CATEGORIES + 1][SOUND_TEST_LIST];
    s32 tracks[SOUND_TEST_CATEGORIES + 1][SOUND_TEST_LIST];
};
// A record of the track table.
struct SoundTrack {
    const char* file; // the music file
    s16 selected, normal;
    s16 text; // help text
};
extern SoundTestRecord SoundTestRec;
extern SoundTestWorkRecord SoundTestWork;
extern SoundTestListSet SoundTestLists;
extern const SoundTrack SoundTracks[];
extern const s32 SoundTrackCount;
extern s32 SoundTestCategory; // the chosen category, 1-based
extern s32 SoundTestPlaying;
extern s32 SoundTestDiscDrawn; // the disc was posed this frame
void SoundTestCreate();
void SoundTestLoad();
void SoundTestUnload();
void SoundTestBuildLists();
// The language picture n (0-3) of text languages 2 and above; null above 3 or when not loaded.
TextureBinding* SoundTestPicture(s32 n);
void SoundTestExec(Task* task);
void SoundTestDisplay(Task* task);
void SoundTestDiscDisplay(Task* task);
// The music file of a category's (1-6) listed track; null when none.
const char* SoundTestTrackFile(s32 category, s32 track);
void SoundTestEnter();
s32 SoundTestHandler();
s32 MusicFinished();

// ---- Two-player character select (row 19) ---------------------------------------------------------

enum : s32 { BATTLE_SLOTS = 15, BATTLE_KINDS = 7 };
struct BattleSlot {
    s32 shown; // the character belongs to the current battle kind
    u8 pad[2];
    u8 alternate;          // 1 = the alternate costume is chosen
    u8 alternateAvailable; // the character has an alternate costume (slots 0-5)
};
struct BattleAState {
    MenuFlowHeader h; // show is the screen's "on"
    s32 backdropOn;
    s32 backdropMoving;
    s32 modelsOn;
    s32 cameraIn; // the camera motion runs forward while set, back to frame 0 while clear
    s32 cameraMoving;
    s8 cursor[2];    // the slot under each player's cursor; negative none
    u8 confirmed[2]; // the player has confirmed the character under the cursor
    BattleSlot slots[BATTLE_SLOTS];
    u8 chosen[2]; // the two chosen character ids
    u8 pad[2];
    s32 menuLayerOn; // the battle-kind row and the press-start overlay are drawn
    s8 battleKind;   // 0 random battle ... 6 kart race
    u8 kindAvailable[BATTLE_KINDS];
    s32 infoPanelOn;
    s32 messageId; // menu text at the bottom, -1 none
    // The flow's own words.
    u8 lastPick[2];  // the characters of the previous battle
    s8 savedPick[2]; // the picks remembered when leaving for a battle
};
static_assert(offsetof(BattleAState, cursor) == 36 && offsetof(BattleAState, slots) == 40);
static_assert(offsetof(BattleAState, menuLayerOn) == 164 && offsetof(BattleAState, messageId) == 180);
struct BattleAWorkRecord {
    f32 backdropFade;
    s32 scroll;
    f32 menuLayerAlpha;
    f32 motionFrame[BATTLE_SLOTS];
    s32 motionState[BATTLE_SLOTS]; // 0 idle, 1 chosen motion playing, 2 looping
    f32 cameraFrame;
    const void* cameraMotion; // the KZS_MOTION in use
    f32 slotScale[BATTLE_SLOTS];
    s32 spin;
};
// A character record of the data module's "_charaObject" (one per slot).
struct BattleCharaRecord {
    const void* model; // KZS_OBJECT trees and KZS_MOTIONs of the data module
    const void* idle;
    const void* chosen;
    const void* looped;
    const void* carried;
    const void* carryNode;
    u32 unused[5];
    s32 stars; // 0-5
    s32 messageBase;
    s32 panelFrame;
    f32 cursorScale;
};
static_assert(sizeof(BattleCharaRecord) == 60);
extern BattleAState BattleARec;
extern BattleAWorkRecord BattleAWork;
extern Task* BattleATask;
extern s32 JoinCount; // players joined, 0-2
extern s32 JoinBlink; // 0-29
extern u8 JoinReady[2];
extern s32 BattleCursorDrawn[2]; // the players' 3-D cursors drawn this frame (tests)
void BattleACreate();
void BattleAReset();
void BattleALoad();
// The press-start picture the screen holds; null while none is loaded.
const TextureBinding* BattleAPressStart();
void BattleAUnload();
void BattleAExec(Task* task);
void BattleADisplay(Task* task);

// ---- Two-player stage and settings (row 21) --------------------------------------------------------

struct BattleBState {
    MenuFlowHeader h; // show is the screen's "on"
    s32 stageListOn;
    s32 stageListMoving;
    s32 stageRow;   // the level, 0-3
    s8 stageColumn; // 0 the level's random cell, 1-3 a stage
    u8 pad[3];
    s32 rowCount; // levels for the lower scroll mark: 0 until a player first moves down
    u8 slideLeft; // the stage list leaves to the left
    u8 pad2[3];
    s32 settingsOn;
    s32 settingsMoving;
    u8 settings[4]; // 0 left choice, 1 right choice: auto handicap, handicap, time limit, battles
    s8 settingsCursor;
    u8 onReturn; // the cursor is on the settings panel's return button
    u8 pad3[2];
    s32 buttonOn;
    s32 buttonSelected; // the cursor is on the settings button
    s32 buttonMoving;
    u8 level4Open[2]; // the level-4 stages are available
    u8 pad4[2];
};
static_assert(offsetof(BattleBState, stageRow) == 24 && offsetof(BattleBState, settings) == 48);
static_assert(offsetof(BattleBState, buttonOn) == 56 && sizeof(BattleBState) == 72);
struct BattleBWorkRecord {
    f32 stageListX, settingsX, buttonAlpha;
    s32 listTop, listRow;
};
extern BattleBState BattleBRec;
extern BattleBWorkRecord BattleBWork;
extern s32 BattlePreviewFrame; // the preview frame drawn this frame, -1 none (tests)
void BattleBCreate();
void BattleBReset();
void BattleBLoad();
void BattleBUnload();
void BattleBExec(Task* task);
void BattleBDisplay(Task* task);
// The stage of a cell (kind 1-3, level 0-3, column 1-3); -1 for an empty cell or another kind.
s32 BattleBStageNumber(s32 kind, s32 level, s32 column);
// The kind (1-3) and level (0-3) of the cell holding a stage: 1, or 0 when no cell holds it.
s32 BattleBStageFind(s32 stage, s32* kind, s32* level);

// ---- Two-player versus menu (row 4) ----------------------------------------------------------------

struct TwoPVSState {
    MenuFlowHeader h; // show is the screen's "on"
    u8 nonJapanese;
    u8 pad[3];
    s32 backdropOn;
    s32 cardsOn;
    u8 group; // 0 hero side, 1 dark side
    u8 groupArrows, groupHelp;
    u8 pad2;
    s32 gameTypeOn;
    s32 gameTypeMoving;
    s8 gameTypeCursor; // 0-4
    u8 gameTypePairs[3][2];
    u8 gameTypeHelp;
    u8 wins[2];
    u8 pad3[2];
    s32 stageListOn;
    s32 stageListMoving;
    s8 stageCursor; // 0-8
    u8 lastStageOpen;
    u8 stagePairs[10][2];
    u8 stageListShown;
    u8 pad4[1];
};
static_assert(offsetof(TwoPVSState, gameTypeCursor) == 40 && offsetof(TwoPVSState, stageListOn) == 52);
static_assert(sizeof(TwoPVSState) == 84);
struct TwoPVSWorkRecord {
    f32 backdropAlpha, cardsAlpha, cardX, gameTypeAlpha, listOffset;
    s32 stageTop, stageRow, upMark, downMark;
};
extern TwoPVSState TwoPVSRec;
extern TwoPVSWorkRecord TwoPVSWork;
void TwoPVSCreate();
void TwoPVSReset();
void TwoPVSLoad();
void TwoPVSUnload();
void TwoPVSExec(Task* task);
void TwoPVSDisplay(Task* task);
// The x scale of the group cards at a card x (1 at 200, 0 at 320, -1 at 440).
f32 TwoPVSCardScale(f32 cardX);
// The versus menu's entry (screen set, music, the record's language and tenth-stage flags), its
// flow handler (1 when a battle starts) and the two battle starts: a game-type row's pairing
// (rows 0-2, 3 random) for a side, and a battle stage (0-9) with the two versus character
// numbers (0-5) of players 1 and 2.
void VersusScreensLoad();
s32 VersusFlowStep();
void VersusStartPairing(s32 row, s32 group);
void VersusStartStage(s32 index, u8 number1, u8 number2);

// ---- Two-player battle select (menu id 16) -----------------------------------------------------------

extern s32 BattlePick[2];      // each player's entry of the game's character slots
extern s32& BattleLevel;       // 0-3: the stage screen's stageRow
extern s8& BattleStage;        // 0 random, 1-3 a stage: the stage screen's stageColumn
extern s32& BattleSettingsRow; // the cursor is on the settings line: the stage screen's buttonSelected
extern s32 BattleWait;         // frames counted by the waiting steps
extern const s8 BattleRosterIds[BATTLE_SLOTS]; // the character id of each roster slot, -1 none
void BattleSelectEnter();
void BattleScreensClose();
s32 BattleHandler();
s32 BattleStageAvailable();
void BattlePickMove(s32 player, s32 direction);
// Plays the name voice of a player's picked roster slot; the channel or -1.
s32 BattlePickVoice(s32 player);
void BattlePicksApply();
void BattleRandomSetup();
// A battle on a stage between two characters without the menus (the port's direct start): the
// stage's kind and level from the battle stage cells and the play bytes as the battle start sets
// them, with the battle settings as they stand. 0, with nothing set, when no cell holds the stage.
s32 BattleDirectSetup(s32 stage, u8 character1, u8 character2);
void BattleSaveAndLeave(s32 reason);
void BattleReturn(s32 reason);

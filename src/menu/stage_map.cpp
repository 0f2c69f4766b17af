// Stage map screen: a wide map that scrolls sideways with the cleared stages on it as character
// icons on a grid of 60-unit cells, a cursor that jumps between the open ones in the four
// directions, and the information panel of the chosen stage. The stage select flow drives it
// through the screen's record and the cursor, mission and start helpers below.
#include <cmath>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"

// Keeps a cursor on one of the map's spots and turns the flow's flags into fades, scrolling and
// panels. StageMapCreate spawns the task and StageMapLoad brings the textures; Exec then reads
// StageMapRec each frame, repairs the cursor, steps the shared values toward their goals and
// reports whether anything still moves, and Display draws the result. StageMapMode picks one of
// four resting places and StageMapX slides to it. The helpers at the end change cursor and mode,
// judging what is open from SaveImageBuf, and StageMapStart passes the choice to the session.
StageMapRecord StageMapRec;
s32 StageMapOpen[STAGE_MAP_SPOTS];
s32 StageMapX = 0;
s32 StageMapMode = 0;
f32 StageMapFade = 0.0f;
f32 StageMapWideColumn = 0.0f;

// Each entry gives stage, character, column and row: {13, 0, 1, 4} is stage 13 at column 1, row 4.
// The order matters, since entries from 24 on count as the far right part of the map and the
// fallback spots 23 and 9 are indexes into this table.
const StageMapSpot StageMapSpots[STAGE_MAP_SPOTS] = {
    {23, 6, 19, 1}, {28, 0, 19, 4}, {25, 4, 19, 5}, {26, 5, 18, 5}, {21, 7, 17, 1}, {18, 5, 15, 2},
    {12, 7, 15, 5}, {9, 6, 11, 6},  {16, 4, 15, 1}, {11, 7, 11, 4}, {8, 5, 11, 5},  {10, 0, 13, 6},
    {6, 1, 13, 1},  {4, 1, 10, 4},  {3, 0, 10, 5},  {5, 4, 11, 1},  {7, 4, 9, 2},   {31, 0, 8, 6},
    {70, 5, 6, 5},  {14, 1, 4, 4},  {70, 6, 4, 6},  {17, 6, 6, 3},  {90, 0, 4, 1},  {13, 0, 1, 4},
    {22, 0, 29, 3}, {24, 6, 25, 2}, {43, 7, 24, 3}, {32, 4, 23, 4}, {27, 7, 25, 1}, {34, 0, 26, 4},
    {40, 1, 28, 6}, {30, 0, 27, 5}, {44, 5, 24, 6},
};

namespace {
enum : s32 { FAR_SPOTS = 24, SPOT_FALLBACK = 23, SPOT_SECOND_FALLBACK = 9, CELL = 60 };
enum : s32 { MAP_FRAMES = 104, BG_TILES = 18, GARDEN_MARK = 40 };

KZS_TEXTURE_NAME g_names[MAP_FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, MAP_FRAMES};
KZS_TEXTURE_NAME g_bgNames[BG_TILES];
KZS_TEXTURE_LIST g_bgList = {g_bgNames, BG_TILES};
KZS_SPRITE_FRAME g_frames[MAP_FRAMES];
TextureBinding* g_wideMap = nullptr;
TextureBinding* g_block = nullptr;
f32 g_panelX = 480.0f, g_panelY = 200.0f;
s32 g_frameCount = 0;

// Indexed by character; -1 makes SpriteDraw draw nothing.
constexpr s8 kIconFrames[11] = {5, 4, 6, 0, 1, 3, 6, 0, -1, 5, 4};
// The garden's six entries: the character whose garden flag each one shows and opens.
enum : s32 { GARDEN_ENTRIES = 6 };
// The index is the entry's place on the garden panel and also the mission cursor's value there, so
// kEntryFrames must keep the same order: entry 1 is character 6, whose icon is frame 6.
constexpr u8 kGardenEntryCharacters[GARDEN_ENTRIES] = {0, 6, 4, 1, 7, 5};

bool Wide() {
    // The height test keeps a window without a size from dividing by zero. 1920 x 1080 gives 1.78
    // and is wide; 1280 x 800 gives exactly 1.6 and is not.
    return WindowHeight > 0.0f && WindowWidth / WindowHeight > 1.6f;
}

f32 Margin() {
    // The shift of the map's left end on screens that are not wide: 0 at an aspect of 4:3, and (1
    // - 1.125) * 320 = -40 at 1.5.
    return Wide() ? 0.0f : (1.0f - MenuAspect() / (4.0f / 3.0f)) * 320.0f;
}

s32 StageRecordOf(s32 stage, s32 character) {
    // Stage 70 keeps two records, told apart by character, so its two spots open and show their
    // results separately.
    if (stage == 70) return character == 5 ? 61 : 60;
    return StageRecordIndex(stage);
}

bool SpotOpen(s32 spot) {
    const StageMapSpot& s = StageMapSpots[spot];
    if (s.stage == 90) {
        // The garden has no stage record; any one key opens it.
        for (u8 key : SaveImageBuf.gardenKeys)
            if (key) return true;
        return false;
    }
    const s32 record = StageRecordOf(s.stage, s.character);
    // A spot opens once its first mission has a grade. The range test comes first because the
    // index may lie outside the record table.
    return record >= 0 && record < (s32)STAGE_RECORD_COUNT && SaveImageBuf.stages[record].grades[0] != 0;
}

// Moves v toward goal by step, clamped; true when it moved.
bool StepToward(s32* v, s32 goal, s32 step) {
    // From 0 toward -320 by 46 the value reaches -276 after six steps and lands on -320 with the
    // seventh, without passing it.
    if (*v == goal) return false;
    if (*v < goal)
        *v = *v + step > goal ? goal : *v + step;
    else
        *v = *v - step < goal ? goal : *v - step;
    return true;
}
bool StepTowardF(f32* v, f32 goal, f32 step) {
    return FloatStepToward(v, goal, step) != 0;
}

// The map x at rest for each mode. Only the two ends take the margin in; the middle places are
// fixed.
s32 ModeGoal(s32 mode) {
    switch (mode) {
    case 1:
        return -320;
    case 2:
        return -640;
    case 3:
        return -1280 - static_cast<s32>(Margin());
    default:
        return static_cast<s32>(Margin());
    }
}

// The whole-map picture's columns at each resting place of the map on wide screens: the map x,
// the first and last column, and the drawn width.
struct WidePlace {
    s32 mapX;
    f32 first, last, width;
};
// Indexed by StageMapMode. The mapX values must equal ModeGoal on a wide screen, where the margin
// is 0, or StageMapWideColumns would not see the map as resting.
constexpr WidePlace kWidePlaces[4] = {{0, 0.0f, 853.0f, 853.0f},
                                      {-320, 532.0f, 1385.0f, 853.0f},
                                      {-640, 1385.0f, 2048.0f, 663.0f},
                                      {-1280, 1385.0f, 2048.0f, 853.0f}};
constexpr f32 WIDE_COLUMNS = 2048.0f, WIDE_SPAN = 853.0f, WIDE_SLIDE = 46.0f;

// A full fade takes about 30 frames. busy is only ever set here, so several elements can share one
// flag that the caller clears first.
void ElementFade(MenuElement& e, f32* value, s32* busy) {
    e.moving = StepTowardF(value, e.target ? 1.0f : 0.0f, 1.0f / 30.0f) ? 1 : 0;
    if (e.moving) *busy = 1;
}

f32 g_spotsFade = 0.0f, g_infoFade = 0.0f;

void Exec(Task*) {
    StageMapRecord& r = StageMapRec;
    // The flow's words drive the screen's elements.
    r.map.target = r.h.show && r.baseShown;
    r.spots.target = r.h.show && r.panelA;
    r.cursorShown = r.h.show && r.panelB;
    r.info.target = r.h.show && r.panelD;
    r.missionTarget = r.h.show && r.missionOpen;
    r.missionCursorShown = r.h.show && r.missionActive;
    r.h.busy = 0;
    // Refreshed each frame while shown, so a change in the save data appears without reopening the
    // screen.
    if (r.h.show) StageMapOpenRefresh();
    // The cursor must be a valid index before the tables below are read, and Display uses it
    // without a test of its own.
    if (r.cursorSpot < 0 || r.cursorSpot >= STAGE_MAP_SPOTS) r.cursorSpot = 0;
    if (StageMapOpen[r.cursorSpot]) {
        // These spots force their resting place each frame, over whatever the cursor helpers
        // chose. Stage 11 at column 11 then stands at 660 - 320 = 340, and stage 16 at column 15
        // at 900 - 640 = 260.
        switch (StageMapSpots[r.cursorSpot].stage) {
        case 11:
            StageMapMode = 1;
            break;
        case 13:
        case 14:
        case 90:
            StageMapMode = 0;
            break;
        case 16:
        case 18:
            if (!Wide()) StageMapMode = 2;
            break;
        default:
            break;
        }
    } else {
        // The chosen spot is closed, so the cursor goes to stage 13, or to stage 11 if that is
        // closed too. The second choice is taken without a test.
        r.cursorSpot = StageMapOpen[SPOT_FALLBACK] ? SPOT_FALLBACK : SPOT_SECOND_FALLBACK;
        StageMapMode = 0;
    }
    s32 busy = 0;
    ElementFade(r.map, &StageMapFade, &busy);
    ElementFade(r.spots, &g_spotsFade, &busy);
    ElementFade(r.info, &g_infoFade, &busy);
    // The slide adds to the flag the fade has just set, so it must come after ElementFade, which
    // overwrites moving.
    r.map.moving |= StepToward(&StageMapX, ModeGoal(StageMapMode), 46) ? 1 : 0;
    const s32 place = StageMapMode >= 0 && StageMapMode < 4 ? StageMapMode : 0;
    FloatStepToward(&StageMapWideColumn, kWidePlaces[place].first, WIDE_SLIDE);
    const StageMapSpot& s = StageMapSpots[r.cursorSpot];
    // The panel goes to the side away from the cursor: a cell whose left edge is past 339 on
    // screen sends it to 160, others to 480.
    const f32 panelGoalX = StageMapX + s.column * CELL > 339 ? 160.0f : 480.0f;
    // Rows 0 to 3 lie at most at 180 and give 140; row 4 lies at 240 and gives 200.
    const f32 panelGoalY = s.row * CELL < 237 ? 140.0f : 200.0f;
    // The single | is needed: with || the second step would be skipped while the first still
    // moves, and the panel would go sideways first and then up or down.
    const bool panelMoved =
        StepTowardF(&g_panelX, panelGoalX, 23.0f) | StepTowardF(&g_panelY, panelGoalY, 23.0f);
    // mapBusy covers the map's own fade and slide; busy below also counts the spots, the
    // information and the panel.
    r.mapBusy = r.map.moving;
    r.h.busy = busy | r.map.moving | (panelMoved ? 1 : 0);
    r.stageSlot = static_cast<u8>(r.cursorSpot);
    // The garden offers its six entries where a stage offers five missions.
    r.missionCount = static_cast<u8>(s.stage == 90 ? 6 : 5);
    r.entryCount = r.missionCount;
    r.missionCursor = static_cast<s8>(r.missionCursorFlow);
    g_frameCount++;
}

void SpriteDraw(s32 frame, f32 x, f32 y, f32 depth, f32 scale, f32 fade) {
    // Frame -1 is how the tables say "no picture", so callers pass it on without a test.
    if (!StageMapRec.h.loaded || frame < 0 || frame >= MAP_FRAMES) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = sprite.scaleY = scale;
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    // The fade goes through a shared colour, so the old one is put back after each sprite.
    const KzColourF keep = MenuFadeSet(fade);
    MenuSpriteDraw(frame, &sprite, depth, 0x22);
    MenuFadeRestore(keep);
}

// Stage picture frames by stage number (none where -1).
constexpr s8 kPictureFrames[46] = {-1, -1, -1, 12, 32, 13, 34, 15, 31, 10, 11, 24, 30, 8,  27, -1,
                                   9,  14, 25, -1, -1, 26, 22, 17, 20, 19, 28, 29, 18, -1, 23, 39,
                                   21, -1, 38, 38, 38, 38, 38, -1, 37, -1, -1, 36, 35, -1};

// The progress record of a spot's stage (the kart course's by its kart), or null.
const StageRecord* RecordOf(const StageMapSpot& s) {
    const s32 record = StageRecordOf(s.stage, s.character);
    return record >= 0 && record < (s32)STAGE_RECORD_COUNT ? &SaveImageBuf.stages[record] : nullptr;
}

// The garden's panel: its nine marks in a 5 x 2 grid and its six entries, bright when won.
void GardenPanelDraw() {
    const u8* marks[9] = {&SaveImageBuf.gardenEmblemsA[0], &SaveImageBuf.gardenEmblemsA[1],
                          &SaveImageBuf.gardenEmblemsA[2], &SaveImageBuf.gardenEmblemsA[3],
                          &SaveImageBuf.gardenEmblemsA[4], &SaveImageBuf.gardenEmblemsB[0],
                          &SaveImageBuf.gardenEmblemsB[1], &SaveImageBuf.gardenEmblemsB[2],
                          &SaveImageBuf.gardenEmblemsB[3]};
    // Five marks in the first row and four in the second: mark 7 falls in column 2, row 1, at
    // panel x + 0 and y + 25. Marks not yet won show at 0.4 of the fade.
    for (s32 i = 0; i < 9; i++)
        SpriteDraw(GARDEN_MARK, g_panelX - 100.0f + 50.0f * (i % 5), g_panelY - 10.0f + 35.0f * (i / 5),
                   -94.0f, 1.0f, *marks[i] ? g_infoFade : g_infoFade * 0.4f);
    // These are the kIconFrames values of the characters in kGardenEntryCharacters, in the same
    // order.
    static const s8 kEntryFrames[6] = {5, 6, 1, 4, 0, 3};
    for (s32 i = 0; i < GARDEN_ENTRIES; i++) {
        const bool set = SaveImageBuf.gardenKeys[kGardenEntryCharacters[i]] != 0;
        SpriteDraw(kEntryFrames[i], g_panelX - 100.0f + 40.0f * i, g_panelY + 70.0f, -94.0f, 0.6f,
                   set ? g_infoFade : g_infoFade * 0.4f);
    }
}

// The chosen mission's best records: the panel, the mission cursor over its tab, the labels,
// the best time and the record numbers (score, rings and plays for missions 1, 4 and 5; the
// plays alone for the others, the kart course and the garden).
void RecordPanelDraw(const StageMapSpot& s) {
    const StageMapRecord& r = StageMapRec;
    const s32 m = r.missionCursorFlow;
    // m counts from 0, so 0, 3 and 4 are missions 1, 4 and 5.
    const bool full = s.stage != 70 && s.stage != 90 && (m == 0 || m == 3 || m == 4);
    SpriteDraw(full ? 93 : 92, g_panelX - 128.0f, g_panelY - 64.0f, -92.0f, 1.0f, 1.0f);
    if (r.missionCursorShown) SpriteDraw(90, g_panelX - 100.0f + 50.0f * m, g_panelY - 10.0f, -91.0f, 1.0f, 1.0f);
    const s32 labelBase = TextLanguage == 0 ? 94 : 98;
    const f32 x = g_panelX - 200.0f, y = g_panelY - 96.0f;
    // Rows 1 and 2 are the score and ring labels, left out on the small panel; the time and plays
    // keep their places in rows 0 and 3.
    for (s32 i = 0; i < 4; i++)
        if (full || i == 0 || i == 3) SpriteDraw(labelBase + i, x, y + 24.0f * i, -91.0f, 1.0f, 1.0f);
    const StageRecord* sr = s.stage == 90 ? nullptr : RecordOf(s);
    // The garden has no stage record, so its panel ends here with labels but no numbers. The test
    // on m also guards the five-entry arrays below.
    if (!sr || m < 0 || m > 4) return;
    // Entry 0 of the mission's list supplies the time, score and rings, while the plays come from
    // a counter of their own.
    const StageResultEntry& best = sr->best[m][0];
    const u8 time[3] = {best.minutes, best.seconds, best.hundredths};
    const f32 at[2] = {x + 90.0f, y};
    const KzColourF keep = MenuFadeSet(1.0f); // the shared digits take the panel's (full) colour
    ShareTimeDraw(at, time, 0.6f);
    const f32 right = x + 230.0f;
    if (full) {
        const f32 score[2] = {right, y + 24.0f}, rings[2] = {right, y + 48.0f};
        ShareNumberDrawRight(score, best.score, 7, 0.6f);
        ShareNumberDrawRight(rings, best.rings, 7, 0.6f);
    }
    const f32 plays[2] = {right, y + 72.0f};
    ShareNumberDrawRight(plays, sr->attempts[m], 7, 0.6f);
    MenuFadeRestore(keep);
}

void Display(Task*) {
    const StageMapRecord& r = StageMapRec;
    if (!r.h.loaded) return;
    if (StageMapFade > 0.0f) {
        if (Wide()) {
            f32 first, last, width;
            StageMapWideColumns(&first, &last, &width);
            // The picture is loaded only if the screen was wide at load time, hence the test. At
            // 16:9 it starts at x -106.7, left of the 640-unit area, and its width of 853 reaches
            // the other edge.
            if (g_wideMap)
                TextureRectDraw(g_wideMap, -(MenuAspect() / (4.0f / 3.0f) - 1.0f) * 320.0f, 0.0f, width,
                                480.0f, -1.0f / (-1000.0f + 1.0f), first / WIDE_COLUMNS, 0.0f,
                                last / WIDE_COLUMNS, 0.9375f, 0xFFFFFFFFu);
        } else {
            struct Tile {
                s16 x, y, size;
            };
            // Each tile shows its whole texture, the 128 ones at half size. Together they reach x
            // 1664 + 256 = 1920, which is the 1280 of the last resting place plus a 640 screen.
            constexpr Tile kTiles[BG_TILES] = {
                {1024, 0, 256},   {768, 0, 256},    {512, 0, 256},    {256, 0, 256},    {0, 0, 256},
                {1024, 256, 256}, {768, 256, 256},  {512, 256, 256},  {256, 256, 256},  {0, 256, 256},
                {1664, 0, 256},   {1408, 0, 256},   {1664, 256, 256}, {1408, 256, 256}, {1280, 0, 128},
                {1280, 128, 128}, {1280, 256, 128}, {1280, 384, 128}};
            KZS_SPRITE_FRAME frame = {};
            KZS_SPRITE sprite = {};
            sprite.scaleX = sprite.scaleY = 1.0f;
            sprite.texlist = &g_bgList;
            sprite.frames = &frame;
            const KzColourF keep = MenuFadeSet(StageMapFade);
            for (s32 i = 0; i < BG_TILES; i++) {
                const f32 x = static_cast<f32>(StageMapX + kTiles[i].x);
                // Tiles wholly outside the view are skipped, with room to spare on the right for
                // the margin.
                if (x < -256.0f || x > 896.0f) continue;
                frame = {kTiles[i].size, kTiles[i].size, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
                sprite.pos = {x, static_cast<f32>(kTiles[i].y), -1000.0f};
                MenuSpriteDraw(0, &sprite, -1000.0f, 0x22);
            }
            MenuFadeRestore(keep);
        }
    }
    if (g_spotsFade > 0.0f) {
        for (s32 i = 0; i < STAGE_MAP_SPOTS; i++) {
            if (!StageMapOpen[i]) continue;
            const StageMapSpot& s = StageMapSpots[i];
            // Stage 31 and the garden have icons of their own; the others show their character,
            // with the test keeping the index inside the table.
            const s32 frame = s.stage == 31   ? 2
                              : s.stage == 90 ? 7
                                              : (s.character < 11 ? kIconFrames[s.character] : -1);
            const f32 x = static_cast<f32>(StageMapX + s.column * CELL + 30),
                      y = static_cast<f32>(s.row * CELL + 30);
            if (i == r.cursorSpot) {
                // The chosen icon swells between 1.0 and 1.2 times its size; at 5 degrees a frame
                // one beat lasts 72 frames.
                const f32 pulse = 1.1f + 0.1f * std::cos(5.0f * g_frameCount * 3.14159265f / 180.0f);
                SpriteDraw(frame, x, y, -90.0f, pulse, g_spotsFade);
                if (r.cursorShown) SpriteDraw(90, x, y, -89.0f, 1.0f, g_spotsFade);
            } else {
                SpriteDraw(frame, x, y, -90.0f, 0.7f, g_spotsFade * 0.7f);
            }
        }
        if (r.cursorShown) {
            const f32 point[2] = {0.0f, 400.0f};
            KeepMessageShow(76, point, 1.0f);
        }
    }
    if (g_spotsFade > 0.0f && !r.missionTarget) {
        // The saved ring total on its panel.
        SpriteDraw(89, 520.0f, 40.0f, -92.0f, 1.0f, g_spotsFade);
        SpriteDraw(TextLanguage == 0 ? 102 : 103, 470.0f, 40.0f, -91.0f, 1.0f, g_spotsFade);
        const f32 at[2] = {600.0f, 40.0f};
        const KzColourF keep = MenuFadeSet(g_spotsFade);
        ShareNumberDrawRight(at, static_cast<s32>(TotalRings), 7, 0.6f);
        MenuFadeRestore(keep);
    }
    const StageMapSpot& spot = StageMapSpots[r.cursorSpot];
    // Stage 31 has no information panel.
    if (g_infoFade > 0.0f && spot.stage != 31) {
        SpriteDraw(91, g_panelX, g_panelY, -95.0f, 1.0f, g_infoFade);
        if (spot.stage == 90) {
            GardenPanelDraw();
        } else if (const StageRecord* sr = RecordOf(spot)) {
            for (s32 n = 0; n < 5; n++) {
                const f32 x = g_panelX - 100.0f + 50.0f * n, y = g_panelY - 10.0f;
                // A mission's tab is open once the one before it has a grade, the same rule as in
                // StageMapMissionOpen. Mission 2 takes frame 75 when open and 79 when closed; the
                // first tab is always 74.
                SpriteDraw(n == 0 ? 74 : (sr->grades[n - 1] ? 74 + n : 78 + n), x, y, -94.0f, 1.0f, g_infoFade);
                // Grades above 5 count as 5, which keeps 88 - rank within frames 83 to 88: no
                // grade shows 88 and the best 83.
                const s32 rank = sr->grades[n] > 5 ? 5 : sr->grades[n];
                if (rank > 0) {
                    const f32 mark[2] = {x, y};
                    ShareStretchDraw(mark, 1.0f);
                }
                SpriteDraw(88 - rank, x, y + 40.0f, -93.0f, 1.0f, g_infoFade);
            }
            // Stage 70 lies past the end of the picture table and picks its frame by character;
            // the range test covers any other number outside it.
            const s32 picture = spot.stage == 70 ? (spot.character == 5 ? 33 : 16)
                                : spot.stage >= 0 && spot.stage < 46 ? kPictureFrames[spot.stage]
                                                                    : -1;
            SpriteDraw(picture, g_panelX - 110.0f, g_panelY, -94.0f, 1.0f, g_infoFade);
        }
    }
    if (r.missionTarget) {
        RecordPanelDraw(spot);
        const f32 point[2] = {0.0f, 400.0f};
        if (spot.stage == 90)
            KeepMessageShow(78, point, 1.0f);
        else
            MenuMissionPrompt(point, 1.0f);
    }
}
} // namespace

void StageMapOpenRefresh() {
    for (s32 i = 0; i < STAGE_MAP_SPOTS; i++)
        StageMapOpen[i] = SpotOpen(i) ? 1 : 0;
}

void StageMapWideColumns(f32* first, f32* last, f32* width) {
    // Only an exact match counts as resting, which StepToward's clamping makes sure of. The
    // table's columns then apply, whatever StageMapWideColumn has reached.
    for (const WidePlace& p : kWidePlaces)
        if (StageMapX == p.mapX) {
            *first = p.first;
            *last = p.last;
            *width = p.width;
            return;
        }
    // Between two places: a span of the map that slides toward the new place.
    *first = StageMapWideColumn;
    *last = StageMapWideColumn + WIDE_SPAN < WIDE_COLUMNS ? StageMapWideColumn + WIDE_SPAN : WIDE_COLUMNS;
    *width = WIDE_SPAN;
}

void StageMapCreate() {
    MenuRecordClear(StageMapRec);
    // The task's destruct callback unloads the textures, so releasing the task also frees them.
    MenuScreenTaskCreate("stageMapExec", Exec, Display, [](Task*) { StageMapUnload(); });
    StageMapX = static_cast<s32>(Margin());
    StageMapMode = 0;
    StageMapWideColumn = 0.0f;
    StageMapFade = g_spotsFade = g_infoFade = 0.0f;
    g_panelX = 480.0f;
    g_panelY = 200.0f;
    for (s32 i = 0; i < MAP_FRAMES; i++) {
        g_frames[i] = {64, 64, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
        // These frames are placed by their centre. Frames 8 to 73, 92 and 93 keep a centre of 0
        // and are placed by their corner, as the record panel's offsets expect.
        if (i < 8 || (i > 73 && i < 92) || i > 93) g_frames[i].centreX = g_frames[i].centreY = 32;
    }
}

void StageMapLoad() {
    if (StageMapRec.h.loaded) return;
    TexArchiveLoad("stageMap", &g_list);
    TexArchiveLoad("stageMapBG", &g_bgList);
    // The wide pictures are loaded only for a wide screen, and only if not already held.
    if (Wide()) {
        if (!g_wideMap) g_wideMap = TextureFileLoad("/QEL/stageMapBG/StageMap.dds");
        if (!g_block) g_block = TextureFileLoad("/QEL/stageMapBG/Bolck.dds");
    }
    StageMapRec.h.loaded = 1;
}

void StageMapUnload() {
    // Lets the flow and the task's destruct both call this: the second call finds nothing loaded
    // and returns. Clearing the flag also stops Display from drawing.
    if (!StageMapRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    kzReleaseTextureList(&g_bgList);
    MenuPictureFree(&g_wideMap);
    MenuPictureFree(&g_block);
    StageMapRec.h.loaded = 0;
}

// Puts the map at the cursor's resting place at once, without the slide that StageMapCursorMove
// leads to.
void StageMapFollowCursor() {
    StageMapRecord& r = StageMapRec;
    if (r.cursorSpot < 0 || r.cursorSpot >= STAGE_MAP_SPOTS) return;
    StageMapOpenRefresh();
    if (!StageMapOpen[r.cursorSpot]) return; // the screen's exec takes the cursor home
    const s32 column = StageMapSpots[r.cursorSpot].column * CELL;
    s32 mode = 0;
    if (r.cursorSpot >= FAR_SPOTS) {
        mode = 3;
    } else if (Wide()) {
        // Column 15 lies at 900, past 660, so mode 1 is taken; there it stands at 580, within 840,
        // and mode 2 is not needed.
        if (column + ModeGoal(0) > 660) mode = 1;
        if (mode == 1 && column + ModeGoal(1) > 840) mode = 2;
    } else {
        // Moves on one place at a time until the spot is in view. With no margin, column 11 at 660
        // is past 520, and mode 1 brings it to 340.
        while (mode < 2 && column + ModeGoal(mode) > 520)
            mode++;
    }
    StageMapMode = mode;
    StageMapX = ModeGoal(mode);
    StageMapWideColumn = kWidePlaces[mode].first;
}

// Moves the cursor to the best open spot in a direction (0 up, 1 down, 2 left, others right) and
// returns 0, changing nothing, if there is none. cursorSpot must be in range on entry.
s32 StageMapCursorMove(s32 direction) {
    StageMapRecord& r = StageMapRec;
    StageMapOpenRefresh();
    const StageMapSpot& from = StageMapSpots[r.cursorSpot];
    s32 best = -1, bestMain = 0, bestSide = 0;
    for (s32 i = 0; i < STAGE_MAP_SPOTS; i++) {
        if (i == r.cursorSpot || !StageMapOpen[i]) continue;
        const StageMapSpot& s = StageMapSpots[i];
        s32 main = 0, side = 0;
        switch (direction) {
        case 0: // up: the same column, the nearest row above
            if (s.column != from.column || s.row >= from.row) continue;
            main = from.row - s.row;
            break;
        case 1:
            if (s.column != from.column || s.row <= from.row) continue;
            main = s.row - from.row;
            break;
        case 2: // left: the nearest smaller column, then the nearest row
            if (s.column >= from.column) continue;
            main = from.column - s.column;
            side = s.row > from.row ? s.row - from.row : from.row - s.row;
            break;
        default:
            if (s.column <= from.column) continue;
            main = s.column - from.column;
            side = s.row > from.row ? s.row - from.row : from.row - s.row;
            break;
        }
        // The main distance decides and the side distance only breaks ties; on a full tie the
        // earlier entry stays. Going right from column 1, row 4, column 4 offers rows 1, 4 and 6,
        // and row 4 wins if open.
        if (best < 0 || main < bestMain || (main == bestMain && side < bestSide)) {
            best = i;
            bestMain = main;
            bestSide = side;
        }
    }
    if (best < 0) return 0;
    r.cursorSpot = static_cast<s8>(best);
    const StageMapSpot& s = StageMapSpots[best];
    // Where the new spot stands with the map as it is now, so a call made during a slide is judged
    // by the passing position.
    const s32 sx = s.column * CELL + StageMapX;
    if (best >= FAR_SPOTS) {
        StageMapMode = 3;
    } else if (Wide()) {
        if (StageMapMode == 0 && sx > 660)
            StageMapMode = 1;
        else if (StageMapMode == 1 && sx > 840)
            StageMapMode = 2;
        else if (sx < 60)
            StageMapMode = StageMapMode == 3 ? 1 : (StageMapMode > 0 ? StageMapMode - 1 : 0);
    } else {
        // The step right stops at mode 2, because mode 3 is kept for the far spots handled above.
        if (sx > 520)
            StageMapMode = StageMapMode < 2 ? StageMapMode + 1 : 2;
        else if (sx < 60)
            StageMapMode = StageMapMode > 0 ? StageMapMode - 1 : 0;
    }
    return 1;
}

// Returns 0 for closed, 1 for an open mission and 3 for an open garden entry, the same 1 and 3
// that StageMapStart returns.
s32 StageMapMissionOpen() {
    const StageMapRecord& r = StageMapRec;
    const StageMapSpot& s = StageMapSpots[r.cursorSpot];
    const s32 m = r.missionCursorFlow;
    if (s.stage == 90)
        return m >= 0 && m < GARDEN_ENTRIES && SaveImageBuf.gardenKeys[kGardenEntryCharacters[m]] ? 3 : 0;
    if (m == 0) return 1;
    const s32 record = StageRecordOf(s.stage, s.character);
    if (record < 0 || record >= (s32)STAGE_RECORD_COUNT || m > 4) return 0;
    // Each later mission opens with a grade in the one before it.
    return SaveImageBuf.stages[record].grades[m - 1] ? 1 : 0;
}

s32 StageMapStart() {
    const StageMapRecord& r = StageMapRec;
    const StageMapSpot& s = StageMapSpots[r.cursorSpot];
    // Stage 34 is started as stage 36, while its record is still looked up under 34.
    s32 stage = s.stage == 34 ? 36 : s.stage;
    StageNumberSet(static_cast<s16>(stage));
    // Stage 31 is started with mission 0 whatever the cursor says. No test is made here of whether
    // the choice is open; StageMapMissionOpen answers that.
    Mission = static_cast<u8>(s.stage == 31 ? 0 : r.missionCursorFlow);
    Player1Char = static_cast<u8>(s.character);
    const s32 m = r.missionCursorFlow;
    // In the garden the entry decides the character, replacing the spot's own; this must be done
    // before the session moves on.
    if (s.stage == 90 && m >= 0 && m < GARDEN_ENTRIES) Player1Char = kGardenEntryCharacters[m];
    OnePlayerSessionNext();
    return s.stage == 90 ? 3 : 1;
}

// Story select screen (row 3): the three stories as picture panels under a title, a frame around
// the chosen one with its description, and for an opened story a three-row scene list that
// scrolls. The story select flow sets the cursor and the panel and list targets; the screen only
// animates and draws.
#include <cstring>

#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

// Each pass of StoryMainExec moves the fades, positions and list scrolls in StoryPanels toward the
// targets that the story select flow writes into StorySelectRec, and StoryMainDisplay then draws
// from both without changing either. The busy flag goes back the other way: the flow waits for it
// to clear before it opens a list or starts a story. StoryMainCreate has to run first, since it
// fills the sprite frames and puts the panels at their places. Sprites of the texture list stay
// undrawn until StoryMainLoad has set the loaded flag.
StoryPanelState StoryPanels[3];
f32 StoryTitleFade = 0.0f;

namespace {
enum : s32 { FRAMES = 42, ROWS = 3, ROW_PITCH = 80, SCROLL_STEP = 100 };
// Both edges belong to the band. At rest the three rows stand at y 125, 205 and 285, so the third
// lies exactly on LIST_BOTTOM and would vanish if the tests dropped rows at the edge itself.
constexpr f32 LIST_TOP = 115.0f, LIST_BOTTOM = 285.0f;
// The three rows of the scene window, right of the opened panel, all inside the band.
constexpr f32 ROW_FIRST_Y = 125.0f, LIST_LEFT = 140.0f;
enum : s32 { SCENE_FIRST = 7, SCENE_LAST = 40, ARROW = 41, STORY_UNLOCK_FIRST = 3 };
enum : s32 { CURSOR_FRAME = 0, SELECTED_ROW = 1, TITLE_FIRST = 2, TITLE_COUNT = 2 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr f32 DEGREES_TO_ANGLE = 182.04445f;

KZS_TEXTURE_NAME g_names[FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, FRAMES};
KZS_SPRITE_FRAME g_frames[FRAMES];
TextureBinding* g_titlePicture = nullptr; // the title of French, Spanish, German and Italian

// Resting places (x, y, depth) of each story: alone with story 1, beside story 2, opened.
struct Place {
    f32 x, y, depth;
};
// Rows are stories and columns are places. With story 2 on offer the outer panels move apart, from
// x 120 and 370 to 60 and 420, leaving it room at 240; an opened panel goes to x 100 whichever
// story it is.
constexpr Place kPlaces[3][3] = {
    {{120.0f, 90.0f, -500.0f}, {60.0f, 90.0f, -500.0f}, {100.0f, 90.0f, -500.0f}},
    {{370.0f, 90.0f, -501.0f}, {420.0f, 90.0f, -501.0f}, {100.0f, 90.0f, -501.0f}},
    {{240.0f, 90.0f, -502.0f}, {240.0f, 90.0f, -502.0f}, {100.0f, 90.0f, -502.0f}},
};
constexpr s32 kSceneTexts[3] = {190, 205, 220};
constexpr s32 kSceneLabels[3] = {15, 15, 4};
const f32 kTextPoint[2] = {168.0f, 400.0f};

// Queues a frame with its own turn; scene pictures and list parts outside the list band are not drawn.
void StorySprite(s32 frame, f32 scale, const f32* point, u32 flags, f32 fade) {
    if (!StorySelectRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    // Only the scene pictures, frames 7 to 40, are held to the band. The selected-row frame and
    // the arrows are drawn at whatever height the caller gives.
    if (frame >= SCENE_FIRST && frame <= SCENE_LAST && (point[1] < LIST_TOP || point[1] > LIST_BOTTOM))
        return;
    KZS_SPRITE sprite = {};
    sprite.pos = {point[0], point[1], point[2]};
    sprite.scaleX = sprite.scaleY = scale;
    sprite.angle = static_cast<KZS_ANGLE>(g_frames[frame].attribute * DEGREES_TO_ANGLE);
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    const KzColourF keep = MenuFadeSet(fade);
    MenuSpriteDraw(frame, &sprite, point[2], flags | (sprite.angle ? SPRITE_ROTATE : 0u));
    MenuFadeRestore(keep);
}

bool StoryUnlocked(s32 story) {
    return ProgressFlagGet(STORY_UNLOCK_FIRST + story) != 0;
}

void TitleDraw() {
    if (StoryTitleFade <= 0.0f) return;
    if (TextLanguage >= 2 && TextLanguage <= 5) {
        // The fade goes into the lowest byte: 0.5 gives 127 and the colour 0xFFFFFF7F. A fade
        // above 1 would no longer fit that byte.
        if (g_titlePicture)
            MenuRectQueue(g_titlePicture, 59.0f, 20.0f, 512.0f, 64.0f, -10.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                          0xFFFFFF00u | static_cast<u32>(StoryTitleFade * 255.0f));
        return;
    }
    // The letters of the title: frames 2 and 3 side by side.
    if (!StorySelectRec.h.loaded) return;
    const f32 p[3] = {140.0f, 40.0f, -400.0f};
    SpriteRowDraw(&g_list, g_frames, TITLE_FIRST, TITLE_COUNT, p, StoryTitleFade);
}

void SceneRowsDraw(s32 story) {
    const StorySelectRecord& r = StorySelectRec;
    const StoryPanelControl& c = r.panels[story];
    const StoryPanelState& s = StoryPanels[story];
    // One row more than the window holds is tried, because a scroll between two rows cuts across
    // four. At a scroll of 100 first is 1 and rows 1 to 4 fall at y 105, 185, 265 and 345; the
    // band test drops the first and the last.
    const s32 first = static_cast<s32>(s.listScroll) / ROW_PITCH;
    for (s32 i = first; i <= first + ROWS && i < c.sceneCount; i++) {
        const f32 x = s.x + LIST_LEFT;
        const f32 y = ROW_FIRST_Y + ROW_PITCH * i - s.listScroll;
        const f32 p[3] = {x, y, s.depth};
        StorySprite(SCENE_FIRST + (i % (SCENE_LAST - SCENE_FIRST + 1)), 1.0f, p, 0x20, s.listFade);
        if (s.listFade < 1.0f || i >= kSceneLabels[story] || y < LIST_TOP || y > LIST_BOTTOM) continue;
        const s32 text = kSceneTexts[story] + i;
        const f32 at[2] = {x + 90.0f, y + 20.0f - 16.0f * MenuMessageLines(text)};
        KeepMessageShow(text, at, 1.0f);
    }
    if (!c.listShown) return;
    const f32 selected[3] = {s.x + LIST_LEFT, ROW_FIRST_Y + ROW_PITCH * c.sceneCursor - s.listScroll,
                             s.depth - 1.0f};
    StorySprite(SELECTED_ROW, 1.0f, selected, 0x20, 1.0f);
    // The selected scene's name under the list, where the description stands.
    if (c.sceneCursor >= 0 && c.sceneCursor < kSceneLabels[story])
        KeepMessageShow(kSceneTexts[story] + c.sceneCursor, kTextPoint, 1.0f);
    if (s.canScrollUp) {
        const f32 up[3] = {s.x + LIST_LEFT + 40.0f, LIST_TOP, s.depth};
        StorySprite(ARROW, 1.0f, up, 0x20, 1.0f);
    }
    if (s.canScrollDown) {
        const f32 down[3] = {s.x + LIST_LEFT + 40.0f, LIST_BOTTOM, s.depth};
        StorySprite(ARROW, 1.0f, down, 0x28, 1.0f);
    }
}
} // namespace

// Keeps a window of three rows around the cursor: listTop is its first scene and listRow the
// cursor's row in it. Moving from scene 2 to 3 would push listRow to 3, so it stays at 2 and
// listTop becomes 1, a scroll target of 80. A call moves the window by one row at most, except at
// the two ends of the list, where it is set outright.
s32 StoryListScroll(s32 story, s32 count, s32 cursor) {
    StoryPanelState& s = StoryPanels[story];
    if (cursor == 0) {
        s.listTop = s.listRow = 0;
    } else if (cursor + 1 == count && count != 2) {
        // For 15 scenes this is 12, with the cursor on the bottom row. A count of 2 is kept out
        // because it would give a top of -1.
        s.listTop = count - ROWS;
        s.listRow = ROWS - 1;
    } else if (cursor < s.listTop + s.listRow) {
        if (--s.listRow < 0) {
            s.listRow = 0;
            s.listTop--;
        }
    } else if (cursor > s.listTop + s.listRow) {
        if (++s.listRow >= ROWS) {
            s.listRow = ROWS - 1;
            s.listTop++;
        }
    }
    return FloatStepToward(&s.listScroll, static_cast<f32>(s.listTop * ROW_PITCH),
                           static_cast<f32>(SCROLL_STEP))
               ? 1
               : 0;
}

void StoryMainCreate() {
    MenuScreenTaskCreate("storyMainExec", StoryMainExec, StoryMainDisplay, [](Task*) { StoryMainUnload(); });
    MenuRecordClear(StorySelectRec);
    for (s32 i = 0; i < 3; i++) {
        StoryPanels[i] = {};
        StoryPanels[i].x = kPlaces[i][0].x;
        StoryPanels[i].y = kPlaces[i][0].y;
        StoryPanels[i].depth = kPlaces[i][0].depth;
    }
    StoryTitleFade = 0.0f;
    for (s32 i = 0; i < FRAMES; i++)
        g_frames[i] = {80, 120, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
    for (s32 i : {0, 4, 5}) {
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
}

void StoryMainLoad() {
    if (StorySelectRec.h.loaded) return;
    TexArchiveLoad("storyMain", &g_list);
    if (TextLanguage >= 2 && TextLanguage <= 5) MenuTitlePictureLoad(&g_titlePicture);
    StorySelectRec.h.loaded = 1;
}

void StoryMainUnload() {
    if (!StorySelectRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    MenuPictureFree(&g_titlePicture);
    StorySelectRec.h.loaded = 0;
}

void StoryMainExec(Task*) {
    StorySelectRecord& r = StorySelectRec;
    // Clearing show is enough to close the screen: the targets are dropped here, so StoryListLeave
    // need not touch the panels. listShown is not among them and is left to the flow.
    if (!r.h.show) {
        r.title.target = 0;
        for (StoryPanelControl& c : r.panels) {
            c.panelIn = 0;
            c.listIn = 0;
        }
        for (StoryPanelControl& c : r.panels)
            if (!c.panelIn) c.centred = 0;
    }
    r.title.moving = FloatStepToward(&StoryTitleFade, r.title.target ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    s32 busy = r.title.moving;
    const bool third = r.panels[2].panelIn != 0;
    for (s32 i = 0; i < 3; i++) {
        StoryPanelControl& c = r.panels[i];
        StoryPanelState& s = StoryPanels[i];
        c.panelMoving = FloatStepToward(&s.panelFade, c.panelIn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
        const Place& to = kPlaces[i][c.centred ? 2 : third ? 1 : 0];
        // A tenth of the remaining way is covered each pass, so 120 toward 100 goes 118, 116.2 and
        // on, ever slower. busy counts neither this glide nor the list fade below, so the flow can
        // go on while they still run.
        s.x += (to.x - s.x) * 0.1f;
        s.y += (to.y - s.y) * 0.1f;
        s.depth = to.depth;
        FloatStepToward(&s.listFade, c.listIn ? 1.0f : 0.0f, FADE_STEP);
        c.listMoving = StoryListScroll(i, c.sceneCount, c.sceneCursor);
        s.canScrollUp = s.listTop != 0 ? 1 : 0;
        // With 15 scenes the last window starts at 12 and the lower arrow goes out there; with 4
        // it shows only while listTop is 0.
        s.canScrollDown = s.listTop < c.sceneCount - ROWS ? 1 : 0;
        busy |= c.panelMoving | c.listMoving;
    }
    r.h.busy = busy;
}

void StoryMainDisplay(Task*) {
    const StorySelectRecord& r = StorySelectRec;
    TitleDraw();
    if (r.cursorShown) {
        const StoryPanelState& s = StoryPanels[r.storyCursor % 3];
        const f32 corners[4][2] = {{-6.0f, -6.0f}, {81.0f, -6.0f}, {-6.0f, 121.0f}, {81.0f, 121.0f}};
        // 0x04 is added for the right corners and 0x08 for the lower ones; the lower list arrow
        // adds 0x08 too.
        static const u32 kFlags[4] = {0x20, 0x24, 0x28, 0x2C};
        for (s32 k = 0; k < 4; k++) {
            const f32 p[3] = {s.x + corners[k][0], s.y + corners[k][1], s.depth - 2.0f};
            StorySprite(CURSOR_FRAME, 1.0f, p, kFlags[k], 1.0f);
        }
        KeepMessageShow(r.textId, kTextPoint, 1.0f);
    }
    for (s32 i = 0; i < 3; i++) {
        const StoryPanelState& s = StoryPanels[i];
        if (s.panelFade > 0.0f) {
            const f32 p[3] = {s.x, s.y, s.depth};
            StorySprite(i + 4, 1.0f, p, 0x20, s.panelFade);
            if (StoryUnlocked(i)) {
                const f32 mark[2] = {s.x + 78.0f, s.y + 270.0f};
                const KzColourF keep = MenuFadeSet(s.panelFade);
                ShareSpriteDraw(13, mark, 1.0f);
                MenuFadeRestore(keep);
            }
            if (r.panels[i].newMark) {
                const f32 at[2] = {s.x + 10.0f, s.y + 250.0f};
                KeepMessageShow(64 + i, at, 1.0f);
            }
        }
        if (s.listFade > 0.0f) SceneRowsDraw(i);
    }
}

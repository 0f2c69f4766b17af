// Story synopsis (row 6) and the story intro flow (menu id 5): before a story is played from the
// story select, a full-screen character picture with the story so far rising from the bottom,
// each line spoken when it reaches a fixed height. The synopsis is chosen by story and position;
// position 0 has none and the story starts once the story select has settled.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/task.h"

// A synopsis is picked, loaded and then played by a small step machine. SynopsisSelect must come
// before StoryScreensPrepare, which has the chosen picture loaded and sets the menu step to 0;
// from there StoryIntroStep turns on the picture, then the text, and waits for the player or for
// the last line. SynopsisExec does the timed work behind those switches, moving the fade and the
// scroll, starting the voices and reporting busy and done, while SynopsisDisplay only draws. With
// SynopsisSkip set, the steps go straight to the start of the story.
SynopsisRecord SynopsisRec;
f32 SynopsisFade = 0.0f;
f32 SynopsisScroll = 0.0f;
s32 SynopsisSkip = 0;
MsgCanvas* SynopsisCanvases[SYNOPSIS_CANVASES];

namespace {
enum : s32 { ENTRIES = 49, STORY1_FIRST = 24, STORY2_FIRST = 46, LINES = 3, PICTURES = 9 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr f32 VOICE_Y = 359.0f, GONE_Y = -120.0f, LINE_X = 50.0f;

// Positions rise within each story and start again at entries 24 and 46. SynopsisSelect keeps the
// last entry that fits, so its result depends on this order.
constexpr s32 kMinPositions[ENTRIES] = {1,  2,  4,  6,  8,  10, 11, 12, 14, 16, 18, 20, 22, 23, 25, 26, 28,
                                        30, 32, 33, 35, 37, 38, 41, 1,  3,  5,  7,  9,  10, 12, 14, 16, 18,
                                        19, 21, 22, 25, 26, 28, 30, 31, 33, 35, 37, 39, 1,  3,  5};
constexpr s32 kStoryPictures[3][3] = {{0, 4, 6}, {7, 1, 5}, {6, 1, 0}};
const char* const kPictureNames[PICTURES] = {"arasujiTarvo",   "arasujiDravik",  "arasujiPibbo",
                                             "arasujiDrumlow", "arasujiGrotha",  "arasujiVireen",
                                             "arasujiPibbo",   "arasujiDrumlow", "arasujiLirra"};

// The narration of each synopsis: three lines a synopsis, menu texts from 300 on and voice clips
// from 3000 on; English lines stand a little further apart.
struct Narration {
    SynopsisLine lines[ENTRIES][LINES];
};
constexpr Narration MakeNarration() {
    Narration n{};
    for (s32 e = 0; e < ENTRIES; e++)
        for (s32 l = 0; l < LINES; l++) {
            SynopsisLine& line = n.lines[e][l];
            line.text = 300 + e * LINES + l;
            line.voice = 3000 + e * LINES + l;
            for (s32 lang = 0; lang < 6; lang++)
                line.offset[lang] = l * (lang == 1 ? 48 : 40);
        }
    return n;
}
constexpr Narration kNarration = MakeNarration();

struct Entries {
    SynopsisEntry e[ENTRIES + 1];
};
constexpr Entries MakeEntries() {
    Entries t{};
    for (s32 e = 0; e < ENTRIES; e++) {
        const s32 story = e < STORY1_FIRST ? 0 : e < STORY2_FIRST ? 1 : 2;
        const s32 first = story == 0 ? 0 : story == 1 ? STORY1_FIRST : STORY2_FIRST;
        const s32 count = story == 2 ? 3 : story == 0 ? STORY1_FIRST : STORY2_FIRST - STORY1_FIRST;
        // Splits a story's entries into three runs with one picture each. Story 1 has 22 entries,
        // so those at 0-7, 8-14 and 15-21 within it take the first, second and third picture of
        // its row.
        t.e[e] = {story, kMinPositions[e], kStoryPictures[story][(e - first) * 3 / count],
                  kNarration.lines[e], LINES};
    }
    t.e[ENTRIES] = {-1, 0, 0, nullptr, 0};
    return t;
}
constexpr Entries kEntries = MakeEntries();

TextureBinding* g_pictures[2] = {nullptr, nullptr};
s32 g_loadedPicture = -1;
bool g_widePictures = false; // the two parts of a wide screen's picture were loaded

bool Wide() {
    return MenuAspect() > 1.01f;
}

const SynopsisEntry& Current() {
    const s32 i = SynopsisRec.synopsis >= 0 && SynopsisRec.synopsis < ENTRIES ? SynopsisRec.synopsis : 0;
    return SynopsisTable[i];
}

const SynopsisLine& LineOf(s32 line) {
    return Current().lines[line];
}

f32 LineY(s32 line) {
    const s32 lang = VoiceLanguage < 6 ? VoiceLanguage : 0;
    return static_cast<f32>(LineOf(line).offset[lang]) + SynopsisScroll + 480.0f;
}

void CanvasesFree() {
    for (MsgCanvas*& c : SynopsisCanvases) {
        MsgCanvasFree(c);
        c = nullptr;
    }
}

void PicturesFree() {
    MenuPictureFree(&g_pictures[0]);
    MenuPictureFree(&g_pictures[1]);
    g_loadedPicture = -1;
}

u32 Grey(f32 fade) {
    const u32 v = static_cast<u32>(fade * 255.0f) & 0xFF;
    return (v << 24) | (v << 16) | (v << 8) | 0xFF;
}
} // namespace

const SynopsisEntry* const SynopsisTable = kEntries.e;

void SynopsisCreate() {
    MenuScreenTaskCreate("arasujiExec", SynopsisExec, SynopsisDisplay, SynopsisDestroy);
    SynopsisReset();
    CanvasesFree();
}

void SynopsisReset() {
    MenuRecordClear(SynopsisRec);
    SynopsisFade = 0.0f;
    SynopsisScroll = 0.0f;
    SynopsisSkip = 0;
}

void SynopsisDestroy(Task*) {
    SynopsisUnload();
    CanvasesFree();
}

void SynopsisLoad() {
    if (SynopsisRec.h.loaded) return;
    const s32 picture = SynopsisRec.picture >= 0 && SynopsisRec.picture < PICTURES ? SynopsisRec.picture : 0;
    char path[64];
    // The choice is remembered with the pictures, so drawing keeps to the layout that was loaded
    // even if the aspect changes before the next load.
    g_widePictures = Wide();
    if (g_widePictures) {
        std::snprintf(path, sizeof(path), "\\QEL\\arasuji\\%s1280.dds", kPictureNames[picture]);
        g_pictures[0] = TextureFileLoad(path);
        std::snprintf(path, sizeof(path), "\\QEL\\arasuji\\%s1280_1.dds", kPictureNames[picture]);
        g_pictures[1] = TextureFileLoad(path);
    } else {
        std::snprintf(path, sizeof(path), "\\QEL\\arasuji\\%s.dds", kPictureNames[picture]);
        g_pictures[0] = TextureFileLoad(path);
    }
    g_loadedPicture = picture;
    SynopsisRec.h.loaded = 1;
}

void SynopsisUnload() {
    if (!SynopsisRec.h.loaded) return;
    PicturesFree();
    SynopsisRec.h.loaded = 0;
}

// Takes the last entry whose minimum the position has reached: story 0 at position 7 passes 1, 2,
// 4 and 6 and gets entry 3. Position 0 reaches none, leaves the story's first entry chosen and
// sets SynopsisSkip.
void SynopsisSelect(s32 story, s32 position) {
    SynopsisSkip = position == 0 ? 1 : 0;
    if (story < 0 || story > 2) story = 0;
    const s32 first = story == 0 ? 0 : story == 1 ? STORY1_FIRST : STORY2_FIRST;
    s32 chosen = first;
    for (s32 e = first; e < ENTRIES && SynopsisTable[e].story == story; e++)
        if (SynopsisTable[e].minPosition <= position) chosen = e;
    SynopsisRec.synopsis = chosen;
    SynopsisRec.picture = chosen == STORY2_FIRST ? 8 : SynopsisTable[chosen].picture;
}

void StoryScreensPrepare() {
    if (!SynopsisSkip) {
        VoiceStopAll();
        static const s32 kRows[] = {ROW_STORY, ROW_SYNOPSIS, ROW_SCREEN_EFFECT, ROW_SHARE};
        // The picture is loaded for the synopsis just chosen.
        if (SynopsisRec.h.loaded && g_loadedPicture != SynopsisRec.picture) SynopsisUnload();
        // SynopsisLoad returns at once while loaded is set, so an old picture would stay if it
        // were not unloaded before this call.
        MenuScreensLoad(kRows, 4);
    }
    MenuStep = 0;
}

void SynopsisExec(Task*) {
    SynopsisRecord& r = SynopsisRec;
    r.h.busy = FloatStepToward(&SynopsisFade, r.h.show ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    // Turning the text off rewinds everything, so the next showing starts from the bottom with new
    // canvases and done cleared.
    if (!r.textOn) {
        SynopsisScroll = 0.0f;
        CanvasesFree();
        r.done = 0;
        return;
    }
    SynopsisScroll -= 1.0f;
    const s32 count = Current().lineCount < SYNOPSIS_CANVASES ? Current().lineCount : SYNOPSIS_CANVASES;
    for (s32 l = 0; l < count; l++) {
        if (!SynopsisCanvases[l]) SynopsisCanvases[l] = MenuMessageCanvas(LineOf(l).text);
        const f32 y = LineY(l);
        if (y >= VOICE_Y && y < VOICE_Y + 1.0f) VoiceStart(2, LineOf(l).voice);
    }
    // Only the last line need be tested, as it stands lowest. With an offset of 80 it passes -120
    // on pass 681.
    if (count > 0 && LineY(count - 1) < GONE_Y) r.done = 1;
}

void SynopsisDisplay(Task*) {
    if (SynopsisFade > 0.0f) {
        const u32 colour = Grey(SynopsisFade);
        if (g_widePictures) {
            // Each part where it belongs; a part that did not load leaves its place empty.
            const f32 width = 640.0f * (MenuAspect() / (4.0f / 3.0f));
            // The picture is centred on x 320 and its two parts split it 80 to 20: a width of 800
            // would start at -80, with 640 for the first part and 160 for the second.
            const f32 left = 320.0f - width / 2.0f;
            if (g_pictures[0])
                TextureRectDraw(g_pictures[0], left, 0.0f, width * 0.8f, 480.0f, 0.5f, 0.0f, 0.0f, 1.0f,
                                0.703125f, colour);
            if (g_pictures[1])
                TextureRectDraw(g_pictures[1], left + width * 0.8f, 0.0f, width * 0.2f, 480.0f, 0.5f, 0.0f,
                                0.0f, 1.0f, 0.703125f, colour);
        } else if (g_pictures[0]) {
            TextureRectDraw(g_pictures[0], 0.0f, 0.0f, 640.0f, 480.0f, 0.5f, 0.0f, 0.0f, 0.9375f, 0.703125f,
                            colour);
        }
    }
    if (!SynopsisRec.textOn) return;
    const s32 count = Current().lineCount < SYNOPSIS_CANVASES ? Current().lineCount : SYNOPSIS_CANVASES;
    for (s32 l = 0; l < count; l++)
        MenuCanvasDraw(SynopsisCanvases[l], LINE_X, LineY(l), 1.0f);
}

s32 StoryIntroStep() {
    SynopsisRecord& r = SynopsisRec;
    const u32 press = MenuInput();
    switch (MenuStep) {
    case 0:
        r.h.show = 1;
        if (SynopsisSkip) {
            r.h.show = r.textOn = 0;
            MenuStep = 5;
        } else {
            MenuStep = 1;
            MusicSelect("advsng_2.adx");
            MusicStart();
        }
        break;
    case 1:
        if (!r.h.busy) {
            r.textOn = 1;
            MenuStep = 2;
        }
        break;
    case 2:
        if (press & MENU_BACK) {
            MenuStep = 3;
            r.h.show = r.textOn = 0;
            FadeRecord.request = 1;
        } else if ((press & MENU_CONFIRM) || r.done) {
            MenuStep = 4;
            // textOn stays set here, unlike on the way back, so the lines go on rising while the
            // fade runs.
            r.h.show = 0;
            FadeRecord.request = 1;
        }
        break;
    case 3:
        if (!FadeRecord.changing) {
            r.h.show = 0;
            StorySelectEnter();
            FadeRecord.request = 0;
            MenuStep = 0;
            MenuId = MENU_STORY;
            VoiceStopAll();
            // Choosing the story has already called StoryStartAt, so backing out puts the earlier
            // position back.
            Progress.storyPos = static_cast<u8>(StoryPrevPosition);
        }
        break;
    case 4:
        return StoryNextWhen(!FadeRecord.changing);
    case 5:
        // On this path the story select may still be fading out after StoryListLeave, so its busy
        // flag is waited for as well.
        return StoryNextWhen(!FadeRecord.changing && !StorySelectRec.h.busy);
    default:
        break;
    }
    return 0;
}

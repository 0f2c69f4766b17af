// The staff roll task "starffRollExec": 549 lines 40 pixels apart scroll up from y 600; capital
// names in the first glyph set, headings in the second, and six logo pictures. In the story
// endings the pictures of the hero or the dark story fade in and out by their timeline.
#include "src/menu/staffroll.h"

#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

// Rolls a fixed table of lines up the screen and, in the two story variants, steps a timed series
// of pictures beside them. StaffRollLoad comes first, as it builds the glyph frames, fills the
// texture lists and sets the variant; StaffRollStart then resets the motion and spawns the task,
// and StaffRollUnload ends both. Each frame the exec moves the scroll and the picture state, and
// the display it hooks up turns them into sprites. StaffRoll holds that shared state, and
// StaffRollRunning tells an owner whether the roll is still going.
StaffRollState StaffRoll = {STAFF_ROLL_TEXT_ONLY, 600.0f, 0.0f, 0.0f, -1, 0.0f, 0, nullptr};
s32 StaffRollRunning = 0;

namespace {
enum : s32 {
    GLYPHS_1 = 57,
    GLYPHS_2 = 52,
    GLYPH_FRAMES = GLYPHS_1 + GLYPHS_2,
    // The 109 glyph frames are followed by one frame for each kind from 3 to 9, so the frame of a
    // picture line is its kind + 106.
    ROLL_FRAMES = 116,
    ROLL_TEXTURES = 4,
    HERO_PICTURES = 38,
    DARK_PICTURES = 47,
    TIMELINE_END = 216000,
    MAX_LINE = 128,
};
// Pixels a frame. From y 600 the roll has 600 + 549 * 40 + 200 = 22760 pixels to go: about 9,900
// frames at the first speed and 10,500 at the second, longer than the picture timelines, which go
// blank at 9147 and 9665.
constexpr f32 HERO_SPEED = 2.3003976f, DARK_SPEED = 2.1709006f;

// A character's place in these strings is its frame number, with set 2 counting on from 57, so the
// order must match the cells of the texture. Neither set holds a space; it becomes a plain gap.
const char kSet1[GLYPHS_1 + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[]/&@!?+-:,.\"~'_*%0123456789=()";
const char kSet2[GLYPHS_2 + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Glyph {
    u8 c;
    s32 frame;
    f32 width;
};
Glyph g_glyphs[GLYPH_FRAMES];

// The "staffRoll" sprite table: glyph cells of 32 x 32 texels, eight to a row of a 256 x 256
// texture (narrower letters use less of their cell), then the six logo pictures on textures 2 and 3.
KZS_SPRITE_FRAME g_frames[ROLL_FRAMES];
KZS_TEXTURE_NAME g_rollNames[ROLL_TEXTURES];
KZS_TEXTURE_LIST g_rollList = {g_rollNames, ROLL_TEXTURES};
KZS_TEXTURE_NAME g_shotNames[DARK_PICTURES];
// The count is 0 while no story pictures are loaded, and both the display and the unload go by it.
KZS_TEXTURE_LIST g_shotList = {g_shotNames, 0};
// One frame serves all the story pictures: the display writes the current picture number into
// textureIndex before drawing.
KZS_SPRITE_FRAME g_shotFrame = {256, 256, 0, 0, 0, 0, 256, 256, 0, 0};

// The width is both the part of the cell that is drawn and the advance to the next letter, so a
// change here also shifts the centring of the lines.
s16 GlyphCellWidth(char c) {
    if (c == 'I' || c == 'i' || c == 'l' || c == '!' || c == '\'' || c == ':' || c == ',' || c == '.')
        return 10;
    if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%') return 28;
    return 22;
}

// The frames must be filled before the glyph table, which copies its widths from them. Running it
// again writes the same values.
void FramesBuild() {
    for (s32 i = 0; i < GLYPH_FRAMES; i++) {
        const char c = i < GLYPHS_1 ? kSet1[i] : kSet2[i - GLYPHS_1];
        const s16 w = GlyphCellWidth(c);
        // Eight cells a row and 64 a texture: frame 57, the 'A' of set 2, lies at u 32, v 224 on
        // texture 0, and frame 64 begins texture 1 at u 0, v 0.
        const s16 u = static_cast<s16>((i % 8) * 32), v = static_cast<s16>(((i / 8) % 8) * 32);
        g_frames[i] = {
            w, 28, 0, 0, u, v, static_cast<s16>(u + w), static_cast<s16>(v + 28), static_cast<s16>(i / 64),
            0};
    }
    for (s32 i = GLYPH_FRAMES; i < ROLL_FRAMES; i++) {
        const s32 k = i - GLYPH_FRAMES;
        const s16 v = static_cast<s16>((k % 3) * 80);
        g_frames[i] = {256, 80, 0, 0, 0, v, 256, static_cast<s16>(v + 80), static_cast<s16>(2 + k / 3), 0};
    }
    // Pictures are placed by their centre.
    for (s32 i = GLYPH_FRAMES; i < ROLL_FRAMES; i++) {
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
    for (s32 i = 0; i < GLYPH_FRAMES; i++)
        g_glyphs[i] = {static_cast<u8>(i < GLYPHS_1 ? kSet1[i] : kSet2[i - GLYPHS_1]), i,
                       static_cast<f32>(g_frames[i].width)};
}

// Capitals are in both sets, so the search keeps to the range of the wanted set. Callers turn a
// null result into a gap of 12 pixels.
const Glyph* GlyphOf(s32 set, char c) {
    const s32 first = set == 1 ? 0 : GLYPHS_1, count = set == 1 ? GLYPHS_1 : GLYPHS_2;
    for (s32 i = first; i < first + count; i++)
        if (g_glyphs[i].c == static_cast<u8>(c)) return &g_glyphs[i];
    return nullptr;
}

// ---- The lines ---------------------------------------------------------------------------------
// 90 sections (a heading in the second set, two or three capital names in the first, two or three
// empty lines) around six picture lines; six of the names are company names in green.
constexpr s32 kPictureLine[10] = {0, 0, 0, 512, 190, 504, 529, -1, 543, 536};
const char* const kHeadings[18] = {
    "Executive Producer", "Producer",    "Director",      "Game Design",     "Level Design",
    "Lead Programmer",    "Programming", "Character Art", "Stage Art",       "Animation",
    "Cinematics",         "Music",       "Sound Effects", "Voice Direction", "Localisation",
    "Quality Assurance",  "Marketing",   "Special Thanks"};
const char* const kFirst[16] = {"AREN", "BELA",  "CORIN", "DASHA", "EMIL", "FARA", "GALEN", "HESTA",
                                "IVO",  "JESSA", "KAVEL", "LUMI",  "MARO", "NELL", "ORIN",  "PELLA"};
const char* const kLast[14] = {"AMBREL", "BRISK",  "CALDER", "DUNMORE", "ELSBY", "FENWICK", "GARROW",
                               "HOLT",   "JARROW", "KESTLE", "LORNE",   "MARSH", "OSTLER",  "ROOK"};
const char* const kCompanies[6] = {"NORTHWIND STUDIO", "BLUE HARBOUR SOUND", "KESTREL LOCALISATION",
                                   "ORCHARD TEST LAB", "SILVERLINE MOTION",  "TALLOW PICTURES"};

StaffRollLine g_lines[STAFF_ROLL_LINES];
char g_texts[STAFF_ROLL_LINES][40];
bool g_linesBuilt = false;

// The counts fill the table exactly: 90 headings, 43 * 3 + 47 * 2 = 223 names and 50 * 3 + 40 * 2
// = 230 blanks make 543 lines, and six pictures bring them to 549. The indexes from next() are
// used untested, so changed counts must still fit.
void LinesBuild() {
    s32 line = 0, name = 0, company = 0;
    // Hands out the next free line and fills in the picture lines it passes on the way; -1 means
    // the table is full. Kind 7 has line -1, which matches nothing, so it gets no line.
    auto next = [&]() {
        while (line < STAFF_ROLL_LINES) {
            bool picture = false;
            for (s32 k = 3; k <= 9; k++)
                if (kPictureLine[k] == line) {
                    g_lines[line] = {k, {1, 1, 1, 1}, ""};
                    picture = true;
                }
            if (!picture) break;
            line++;
        }
        return line < STAFF_ROLL_LINES ? line++ : -1;
    };
    for (s32 s = 0; s < 90; s++) {
        s32 at = next();
        std::snprintf(g_texts[at], sizeof(g_texts[at]), "%s", kHeadings[s % 18]);
        g_lines[at] = {2, {1, 1, 1, 0}, g_texts[at]};
        const s32 names = s < 43 ? 3 : 2;
        for (s32 n = 0; n < names; n++) {
            at = next();
            // Sections 14, 29, 44, 59, 74 and 89 begin with a company. The name counter stands
            // still there, so the run of personal names skips none.
            if (s % 15 == 14 && n == 0 && company < 6) {
                g_lines[at] = {1, {1, 0, 0.586f, 0}, kCompanies[company++]};
            } else {
                // The name / 16 term shifts the surnames one place further whenever the first
                // names start over: name 0 is "AREN AMBREL", name 16 "AREN DUNMORE". This keeps
                // all 217 names different.
                std::snprintf(g_texts[at], sizeof(g_texts[at]), "%s %s", kFirst[name % 16],
                              kLast[(name / 16 + name) % 14]);
                g_lines[at] = {1, {1, 1, 1, 1}, g_texts[at]};
                name++;
            }
        }
        const s32 blanks = s < 50 ? 3 : 2;
        for (s32 b = 0; b < blanks; b++) {
            at = next();
            g_lines[at] = {0, {0, 0, 0, 0}, ""};
        }
    }
    // Runs to the end of the table, so that a picture line placed after the last section would
    // still be set.
    while (next() >= 0) {
    }
    g_linesBuilt = true;
}

// Picture numbers are texture indexes into the loaded list, so here they must stay below
// HERO_PICTURES, and in the next table below DARK_PICTURES.
const StaffRollTimelineEntry kHero[] = {
    {-60, -1},  {-33, 0},   {206, 1},   {447, 2},   {687, 3},   {926, 4},           {1167, 5},
    {1406, 6},  {1646, 7},  {1886, 8},  {2126, 9},  {2367, 10}, {2608, 11},         {2847, 12},
    {3207, 13}, {3447, 14}, {3686, 15}, {3927, 16}, {4167, 17}, {4407, 18},         {4646, 19},
    {4887, 20}, {5127, 21}, {5367, 22}, {5607, 23}, {5788, 24}, {6027, 25},         {6267, 26},
    {6507, 27}, {6747, 28}, {6988, 29}, {7228, 30}, {7467, 31}, {7707, 32},         {7947, 33},
    {8187, 34}, {8426, 35}, {8668, 36}, {8907, 37}, {9147, -1}, {TIMELINE_END, -1},
};
const StaffRollTimelineEntry kDark[] = {
    {-60, -1},  {134, 0},           {326, 1},   {548, 2},   {732, 3},   {924, 4},   {1145, 5},  {1336, 6},
    {1528, 7},  {1749, 8},          {1942, 9},  {2162, 10}, {2354, 11}, {2545, 12}, {2766, 13}, {2958, 14},
    {3149, 15}, {3370, 16},         {3561, 17}, {3784, 18}, {3975, 19}, {4166, 20}, {4389, 21}, {4579, 22},
    {4800, 23}, {4992, 24},         {5183, 25}, {5405, 26}, {5596, 27}, {5788, 28}, {6009, 29}, {6200, 30},
    {6422, 31}, {6613, 32},         {6804, 33}, {7026, 34}, {7217, 35}, {7409, 36}, {7631, 37}, {7822, 38},
    {8043, 39}, {8235, 40},         {8427, 41}, {8648, 42}, {8839, 43}, {9061, 44}, {9252, 45}, {9443, 46},
    {9665, -1}, {TIMELINE_END, -1},
};

void PictureStep() {
    const StaffRollTimelineEntry* t = StaffRollTimeline(StaffRoll.variant);
    if (!t) return;
    // Starting at 1 lets entry 0 hold until entry 1 has begun. A start must be passed, not just
    // reached: at frame 206 the hero roll still wants picture 0, at 207 picture 1. The end mark
    // stops the search, leaving the entry before it wanted.
    s32 i = 1;
    while (t[i].start != TIMELINE_END && static_cast<f32>(t[i].start) < StaffRoll.frameCount)
        i++;
    const s32 wanted = t[i - 1].picture;
    if (wanted == StaffRoll.picture) {
        //! While no picture is current the level stays at 0, so that the first picture fades in
        //! from the frame it is wanted.
        if (StaffRoll.picture >= 0) FloatStepToward(&StaffRoll.pictureFade, 1.0f, 1.0f / 60.0f);
    } else {
        // The old picture fades out over about 60 frames before the new number is taken, and the
        // swap needs the level to land exactly on 0. Coming from no picture the level is 0
        // already, so the swap happens in the same frame.
        FloatStepToward(&StaffRoll.pictureFade, 0.0f, 1.0f / 60.0f);
        if (StaffRoll.pictureFade == 0.0f) StaffRoll.picture = wanted;
    }
}

void Draw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 frame, f32 x, f32 y, f32 depth,
          u32 flags) {
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = sprite.scaleY = 1.0f;
    sprite.texlist = list;
    sprite.frames = frames;
    kzDrawSprite2D(frame, &sprite, depth, flags);
}

void StaffRollDisplay(Task*) {
    const u32 savedOr = StripFlagOrMask, savedAnd = StripFlagAndMask;
    const KzColourF savedColour = ConstMaterialColour;
    if (StaffRoll.variant != STAFF_ROLL_TEXT_ONLY && StaffRoll.picture >= 0 &&
        StaffRoll.picture < static_cast<s32>(g_shotList.count)) {
        const f32 f = StaffRoll.pictureFade;
        // The same level goes into all four channels, so colour and alpha fade together.
        ConstMaterialColour = {f, f, f, f};
        g_shotFrame.textureIndex = static_cast<s16>(StaffRoll.picture);
        Draw(&g_shotList, &g_shotFrame, 0, 50.0f, 50.0f, -2.0f, SPRITE_TINT | SPRITE_BLEND);
    }
    const StaffRollLine* lines = StaffRollLines();
    for (s32 i = 0; i < STAFF_ROLL_LINES; i++) {
        const StaffRollLine& l = lines[i];
        if (l.kind == 0) continue;
        const f32 y = static_cast<f32>(STAFF_ROLL_LINE_PITCH * i) + StaffRoll.scroll;
        if (l.kind == 1 || l.kind == 2) {
            if (y < -50.0f || y > 550.0f) continue;
            ConstMaterialColour = {l.colour[0], l.colour[1], l.colour[2], l.colour[3]};
            // Centres the text on x 440. "Music" takes 28 + 22 + 22 + 10 + 22 and five gaps of 2,
            // 114 in all, and so starts at 383.
            f32 x = 440.0f - StaffRollLineWidth(l.kind, l.text) * 0.5f;
            for (s32 k = 0; l.text[k] && k < MAX_LINE; k++) {
                if (const Glyph* g = GlyphOf(l.kind, l.text[k])) {
                    Draw(&g_rollList, g_frames, g->frame, x, y, -1.0f, SPRITE_TINT | SPRITE_BLEND);
                    // The advances here must stay equal to those in StaffRollLineWidth, or the
                    // lines drift off centre.
                    x += g->width + 2.0f;
                } else {
                    x += 12.0f;
                }
            }
        } else if (y >= -280.0f && y <= 760.0f) {
            // Kind 3 gives frame 109, the first picture. Here y is the centre of the picture, not
            // its top as with the letters.
            Draw(&g_rollList, g_frames, l.kind + 106, 440.0f, y, -1.0f, SPRITE_BLEND);
        }
    }
    // The colour and strip masks are shared by other drawing, which would otherwise inherit the
    // colour of the last line.
    ConstMaterialColour = savedColour;
    StripFlagOrMask = savedOr;
    StripFlagAndMask = savedAnd;
}

// Whoever releases the roll task (itself at the end, its owner, or a mode releasing all its
// tasks), the roll is no longer running and no pointer to the task is left.
void StaffRollDestruct(Task* task) {
    // If an old task's destruct runs after a new roll has been recorded, it must not clear the new
    // roll's state.
    if (StaffRoll.task != task) return;
    StaffRoll.task = nullptr;
    StaffRollRunning = 0;
}

void StaffRollExec(Task* task) {
    StaffRoll.scroll -= StaffRoll.speed;
    task->disp5 = StaffRollDisplay;
    StaffRoll.frameCount += 1.0f;
    if (StaffRoll.variant == STAFF_ROLL_HERO || StaffRoll.variant == STAFF_ROLL_DARK) PictureStep();
    // The end of the table lies at scroll + 21960, so this holds once scroll is below -22160. The
    // task then stays for 61 more frames before it releases itself.
    if (StaffRoll.scroll + static_cast<f32>(STAFF_ROLL_LINES * STAFF_ROLL_LINE_PITCH) < -200.0f) {
        StaffRoll.endCount++;
        if (StaffRoll.endCount > 60) TaskRelease(task);
    }
}
} // namespace

const StaffRollLine* StaffRollLines() {
    // Built on the first call only. The texts point into static storage, so the table stays valid
    // for later callers.
    if (!g_linesBuilt) LinesBuild();
    return g_lines;
}

const StaffRollTimelineEntry* StaffRollTimeline(s32 variant) {
    if (variant == STAFF_ROLL_HERO) return kHero;
    if (variant == STAFF_ROLL_DARK) return kDark;
    return nullptr;
}

f32 StaffRollLineWidth(s32 set, const char* text) {
    // The first glyph is 'A' once the tables are built, so a zero there means they are not, and a
    // line can be measured before StaffRollLoad. A null text rebuilds them and measures 0.
    if (!text || g_glyphs[0].c == 0) FramesBuild();
    if (!text) return 0.0f;
    f32 w = 0.0f;
    for (s32 k = 0; text[k] && k < MAX_LINE; k++) {
        const Glyph* g = GlyphOf(set, text[k]);
        w += g ? g->width + 2.0f : 12.0f;
    }
    return w;
}

void StaffRollLoad(s32 variant) {
    FramesBuild();
    TexArchiveLoad("staffRoll", &g_rollList);
    // With the text alone the count stays 0, so no picture is drawn or released. Otherwise it is
    // set before the list goes to the archive loader.
    g_shotList.count = 0;
    if (variant == STAFF_ROLL_HERO) {
        g_shotList.count = HERO_PICTURES;
        TexArchiveLoad("shotHero", &g_shotList);
    } else if (variant == STAFF_ROLL_DARK) {
        g_shotList.count = DARK_PICTURES;
        TexArchiveLoad("shotDark", &g_shotList);
    }
    StaffRoll.variant = variant;
}

void StaffRollStart() {
    // The speed follows the story in progress, not the variant given to StaffRollLoad, which stays
    // untouched here.
    StaffRoll.speed = Progress.currentStory == 1 ? HERO_SPEED : DARK_SPEED;
    StaffRoll.scroll = 600.0f;
    StaffRoll.picture = -1;
    StaffRoll.pictureFade = 0.0f;
    StaffRoll.endCount = 0;
    StaffRoll.frameCount = 0.0f;
    if (StaffRoll.task) TaskRelease(StaffRoll.task); // a second start replaces the running roll
    Task* task = TaskSpawn(TASK_DATA1, 2, StaffRollExec, "starffRollExec");
    if (task) task->dest = StaffRollDestruct;
    StaffRoll.task = task;
    // A roll that could not start is not reported as running: its owner would wait for ever.
    StaffRollRunning = task ? 1 : 0;
    if (!task) GameLogWarn("staff roll: the roll task could not be made");
}

void StaffRollUnload() {
    // The task goes before the textures, because its display draws with them. Clearing the record
    // by hand also holds if the destruct runs later, as it then finds no match and returns.
    if (StaffRoll.task) TaskRelease(StaffRoll.task);
    StaffRoll.task = nullptr;
    StaffRollRunning = 0;
    kzReleaseTextureList(&g_rollList);
    if (g_shotList.count) kzReleaseTextureList(&g_shotList);
    g_shotList.count = 0;
}

// Emblem results screen (row 18): four pages of stages and other play content with the emblems
// earned in each, the emblem total out of 180 and the total play time, a help line for the
// selected row, and the action that plays the selected content. The emblem flow (menu id 15)
// switches the panels, moves the page and cursor and acts on the selection.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"

EmblemResultRecord EmblemResultRec;
EmblemPageList EmblemPages[EMBLEM_PAGES];
f32 EmblemPanelAlpha[EMBLEM_PANELS];
s32 EmblemListTop = 0;
s32 EmblemListRow = 0;

namespace {
enum : s32 {
    FRAMES = 259,
    LOCKED_LABEL = 171,
    KART_STAGE = 70,
    KART_HERO = 60, // the kart course records of the hero and of the dark side
    KART_DARK = 61,
    EMBLEM_TOTAL = 180,
    PANEL_TITLE = 0,
    PANEL_HEADER = 1,
    PANEL_TOTALS = 3,
    PANEL_LIST = 4,
    PANEL_MARKS = 5,
};
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr s32 QUARTER_TURN = 0x4000;

// A row of the page tables: a stage and its group (kind 0) or a special row.
struct RowDef {
    s32 id, group, kind;
};
constexpr RowDef S(s32 stage, s32 group) {
    return {stage, group, 0};
}
constexpr RowDef K(s32 kind, s32 id = 0) {
    return {id, -1, kind};
}
const RowDef kPage0[] = {S(13, 0), S(10, 0), S(3, 0),  S(28, 0), S(22, 0), S(30, 0), K(1),
                         S(9, 6),  S(17, 6), S(70, 6), S(23, 6), S(24, 6), K(3),     S(16, 4),
                         S(5, 4),  S(7, 4),  S(25, 4), S(32, 4), K(2),     K(7)};
const RowDef kPage1[] = {S(14, 1), S(4, 1),  S(6, 1),  S(40, 1), K(4), S(11, 7),
                         S(21, 7), S(27, 7), S(12, 7), S(43, 7), K(6), S(18, 5),
                         S(26, 5), S(8, 5),  S(70, 5), S(44, 5), K(5), K(8)};
const RowDef kPage2[] = {S(34, 0), K(14), K(9)};
const RowDef kPage3[] = {K(10, 90), K(11, 90), K(12, 71), K(13, 60)};
struct PageDef {
    const RowDef* rows;
    s32 count;
};
const PageDef kPages[EMBLEM_PAGES] = {{kPage0, 20}, {kPage1, 18}, {kPage2, 3}, {kPage3, 4}};

// The extra emblem byte each of kinds 1-9 and 14 shows.
s32 ExtraByteOf(s32 kind) {
    static const s8 kBytes[15] = {-1, 0, 4, 2, 1, 5, 3, 6, 7, 8, -1, -1, -1, -1, 12};
    return kind >= 0 && kind < 15 ? kBytes[kind] : -1;
}
// The character group whose stages kinds 1-6 offer.
s32 GroupOfKind(s32 kind) {
    static const s8 kGroups[7] = {-1, 0, 4, 6, 1, 5, 7};
    return kind >= 1 && kind <= 6 ? kGroups[kind] : -1;
}

KZS_TEXTURE_NAME g_names[64];
KZS_TEXTURE_LIST g_list = {g_names, 64};
KZS_SPRITE_FRAME g_frames[FRAMES];
TextureBinding* g_title = nullptr;   // the title of text languages 2-5
TextureBinding* g_labels = nullptr;  // the label picture of text languages 2-5
TextureBinding* g_caption = nullptr; // the caption picture of text languages 2-5

bool LanguagePictures() {
    return TextLanguage >= 2 && TextLanguage <= 5;
}

const u8* Extra() {
    return SaveImageBuf.completion;
}

const StageRecord* RecordOf(s32 stage, s32 group) {
    if (stage == KART_STAGE) return &SaveImageBuf.stages[group == 5 ? KART_DARK : KART_HERO];
    if (stage < 0 || stage >= static_cast<s32>(STAGE_RECORD_COUNT)) return nullptr;
    return &SaveImageBuf.stages[stage];
}

// Label frames: stage rows in table order from 10 (Japanese) and 70 (other languages), special
// rows 160 + kind in both.
void LabelsSet(EmblemRow& row, s32 stageRowIndex) {
    if (row.kind == 0) {
        row.labelJ = 10 + stageRowIndex;
        row.labelE = 70 + stageRowIndex;
    } else {
        row.labelJ = row.labelE = 160 + row.kind;
    }
}

// Fills a row's marks and lock; false when the row is not listed.
bool RowBuild(EmblemRow& row) {
    std::memset(row.marks, 0, sizeof(row.marks));
    row.locked = 0;
    const u8* extra = Extra();
    const SaveImage& s = SaveImageBuf;
    switch (row.kind) {
    case 0: {
        const StageRecord* rec = RecordOf(row.id, row.group);
        if (!rec || rec->grades[0] == 0) return false;
        std::memcpy(row.marks, rec->grades, 5);
        return true;
    }
    case 10:
        std::memcpy(row.marks, s.gardenEmblemsA, 5);
        row.locked = s.gardenBytes[1] == 0 ? 1 : 0;
        return true;
    case 11:
        std::memcpy(row.marks, s.gardenEmblemsB, 4);
        row.locked = s.gardenBytes[0] == 0 ? 1 : 0;
        return true;
    case 12:
        for (s32 i = 0; i < 3; i++)
            row.marks[i] = s.karts[i].emblem;
        row.locked = s.stages[KART_HERO].grades[0] == 0 && s.stages[KART_DARK].grades[0] == 0 ? 1 : 0;
        return true;
    case 13:
        for (s32 i = 0; i < 3; i++)
            row.marks[i] = extra[9 + i];
        row.locked = extra[6] == 0 && extra[7] == 0 ? 1 : 0;
        return true;
    default: {
        const s32 b = ExtraByteOf(row.kind);
        if (b >= 0) row.marks[0] = extra[b];
        return true;
    }
    }
}

s32 MarkCountOf(const RowDef& d) {
    switch (d.kind) {
    case 0:
        return 5;
    case 10:
        return 5;
    case 11:
        return 4;
    case 12:
    case 13:
        return 3;
    default:
        return 1;
    }
}

const EmblemRow* CursorRow() {
    const EmblemResultRecord& r = EmblemResultRec;
    if (r.page < 0 || r.page >= EMBLEM_PAGES) return nullptr;
    const EmblemPageList& p = EmblemPages[r.page];
    if (r.cursor < 0 || r.cursor >= p.count) return nullptr;
    return &p.rows[r.cursor];
}

// The first mission (0-4) whose grade is 0, -1 when all are cleared.
s32 FirstUncleared(const StageRecord* rec) {
    for (s32 m = 0; m < 5; m++)
        if (rec->grades[m] == 0) return m;
    return -1;
}

// A stage play of a group's stage and mission, as for a stage row.
void StagePlaySet(s32 stage, s32 group, s32 mission) {
    OnePlayerSessionNext();
    Mission = static_cast<u8>(mission);
    if (stage == KART_STAGE) {
        PrevStageNumber = StageNumber;
        StageNumber = KART_STAGE;
        Player1Char = static_cast<u8>(group);
    } else if (stage == 34) {
        StageNumberSet(36);
        Player1Char = 6;
    } else {
        StageNumberSet(static_cast<s16>(stage));
        Player1Char = static_cast<u8>(group);
    }
}

// Kinds 1-6: missions 0-4 in order over the group's stages of the two side pages in page order
// (the last story's stage row is no group's); the first stage that has been played and whose
// grade for the mission is not the best.
s32 GroupSelect(s32 group) {
    for (s32 m = 0; m < 5; m++)
        for (s32 side = 0; side < 2; side++) {
            const PageDef& page = kPages[side];
            for (s32 i = 0; i < page.count; i++) {
                const RowDef& d = page.rows[i];
                if (d.kind != 0 || d.group != group) continue;
                const StageRecord* rec = RecordOf(d.id, group);
                if (!rec || rec->attempts[0] == 0 || rec->grades[m] == 5) continue;
                StagePlaySet(d.id, group, m);
                return EMBLEM_PLAY;
            }
        }
    return EMBLEM_REFUSED;
}

bool AllSet(const u8* bytes, s32 count) {
    for (s32 i = 0; i < count; i++)
        if (!bytes[i]) return false;
    return true;
}

// ---- Drawing ----

void Sprite(s32 frame, f32 x, f32 y, f32 depth, f32 sx, f32 sy, f32 alpha, u32 flags = 0x22) {
    if (!EmblemResultRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(&g_list, g_frames, frame, x, y, depth, sx, sy, alpha, flags);
}

void SpriteTurned(s32 frame, f32 x, f32 y, f32 depth, s32 angle, f32 alpha) {
    if (!EmblemResultRec.h.loaded) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = sprite.scaleY = 1.0f;
    sprite.angle = angle;
    sprite.texlist = &g_list;
    sprite.frames = g_frames;
    const KzColourF keep = MenuFadeSet(alpha);
    MenuSpriteDraw(frame, &sprite, depth, 0x23);
    MenuFadeRestore(keep);
}

u32 Colour(f32 alpha) {
    return 0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF);
}

void Strip(TextureBinding* picture, f32 x, f32 y, f32 w, f32 h, s32 strip, s32 strips, f32 alpha) {
    if (!picture) return;
    const f32 v0 = static_cast<f32>(strip) / strips;
    MenuRectQueue(picture, x, y, w, h, -500.0f, 0.0f, v0, 1.0f, v0 + 1.0f / strips, Colour(alpha));
}

bool Wide() {
    return WindowHeight > 0.0f && WindowWidth / WindowHeight >= 1.6f;
}

void TitleDraw(f32 a) {
    if (LanguagePictures()) {
        if (g_title)
            MenuRectQueue(g_title, 59.0f, 35.0f, 468.11f, 32.0f, -20.0f, 0.0f, 0.205078125f, 1.0f, 0.2734375f,
                          Colour(a));
        return;
    }
    f32 x = Wide() ? 320.0f : 340.0f;
    for (s32 i = 0; i < 4; i++) {
        Sprite(148 + i, x, 200.0f, -20.0f, 1.0f, 1.0f, a);
        x += g_frames[148 + i].width;
    }
}

void HeaderDraw(f32 a) {
    const s32 page = EmblemResultRec.page & 3;
    Sprite(142, 180.0f, 105.0f, -500.0f, 1.0f, 1.0f, a);
    if (LanguagePictures() && page == 3) {
        static const f32 kWidths[4] = {340.0f, 430.0f, 395.0f, 380.0f};
        Strip(g_labels, 180.0f - kWidths[TextLanguage - 2] / 2, 89.0f, kWidths[TextLanguage - 2], 32.0f, 0, 8,
              a);
    } else {
        Sprite((TextLanguage == 0 ? 153 : 157) + page, 180.0f, 105.0f, -500.0f, 1.0f, 1.0f, a);
    }
    SpriteTurned(136, 300.0f, 105.0f, -500.0f, QUARTER_TURN, a);
    SpriteTurned(136, 62.0f, 105.0f, -500.0f, -QUARTER_TURN, a);
}

void TotalsDraw(f32 a) {
    Sprite(188, 444.0f, 121.0f, -500.0f, 1.0f, 1.0f, a);
    if (LanguagePictures()) {
        Strip(g_caption, 300.0f, 100.0f, 128.0f * 1.2f, 20.0f, 0, 2, a);
        Strip(g_caption, 290.0f, 126.0f, 128.0f * 1.2f, 20.0f, 1, 2, a);
    } else {
        Sprite(76, 364.0f, 111.0f, -500.0f, 1.0f, 1.0f, a);
        Sprite(83, 356.0f, 136.0f, -500.0f, 1.0f, 1.0f, a);
    }
    Sprite(81, 496.0f, 117.0f, -500.0f, 1.0f, 1.0f, a);
    const KzColourF keep = MenuFadeSet(a); // the shared digits take the panel's fade
    f32 count[2] = {466.0f, 114.0f};
    ShareNumberDraw(-3, count, SaveImageBuf.emblemCount, 1.2f);
    f32 total[2] = {551.0f, 117.0f};
    ShareNumberDraw(-3, total, EMBLEM_TOTAL, 0.8f);
    s32 h, m, s;
    PlayTimeSplit(SaveImageBuf.playFramesTotal, &h, &m, &s);
    const f32 time[2] = {439.0f, 139.0f};
    MenuPlayTimeDraw(time, h, m, s, 0.7f);
    MenuFadeRestore(keep);
}

const EmblemPageList& Page() {
    return EmblemPages[EmblemResultRec.page & 3];
}

void ListDraw(f32 a) {
    const EmblemPageList& p = Page();
    static const s32 kIcons[8] = {178, 174, 179, 175, 180, 176, 179, 175};
    for (s32 k = 0; k < EMBLEM_VISIBLE_ROWS; k++) {
        const s32 i = EmblemListTop + k;
        if (i >= p.count) break;
        const EmblemRow& row = p.rows[i];
        const bool selected = i == EmblemResultRec.cursor;
        const f32 y = 176.0f + 40.0f * k;
        const f32 scale = selected ? 1.2f : 1.0f;
        Sprite(selected ? 140 : 141, 245.0f, y, -500.0f, scale, scale, a);
        const s32 label = row.locked ? LOCKED_LABEL : (TextLanguage == 0 ? row.labelJ : row.labelE);
        static const s32 kPictureLabels[6][2] = {{166, 1}, {167, 2}, {168, 5}, {169, 3}, {170, 4}, {173, 6}};
        bool drawn = false;
        if (LanguagePictures())
            for (const auto& pl : kPictureLabels)
                if (pl[0] == label) {
                    Strip(g_labels, 165.0f, y - 16.0f, 160.0f * scale, 32.0f, pl[1], 8, a);
                    drawn = true;
                }
        if (!drawn) Sprite(label, 245.0f, y, -500.0f, scale, scale, a);
        if (selected && !row.locked && row.group >= 0 && row.group < 8)
            Sprite(kIcons[row.group], 85.0f, y, -500.0f, 1.0f, 1.0f, a);
    }
}

void MarksDraw(f32 a) {
    const EmblemPageList& p = Page();
    for (s32 k = 0; k < EMBLEM_VISIBLE_ROWS; k++) {
        const s32 i = EmblemListTop + k;
        if (i >= p.count) break;
        const EmblemRow& row = p.rows[i];
        for (s32 j = 0; j < row.markCount && j < 5; j++) {
            const f32 point[2] = {395.0f + 38.0f * j, 176.0f + 40.0f * k};
            Sprite(152, point[0], point[1], -500.0f, 1.0f, 1.0f, a);
            if (!row.marks[j]) continue;
            const KzColourF keep = MenuFadeSet(a);
            ShareSpriteDraw(13, point, 0.7f);
            MenuFadeRestore(keep);
        }
    }
}
} // namespace

void PlayTimeSplit(u32 frames, s32* hours, s32* minutes, s32* seconds) {
    *hours = static_cast<s32>(frames / 216000u);
    *minutes = static_cast<s32>(frames / 3600u % 60u);
    *seconds = static_cast<s32>(frames / 60u % 60u);
}

void MenuPlayTimeDraw(const f32* point, s32 hours, s32 minutes, s32 seconds, f32 scale) {
    if (hours > 999) {
        const s32 most[3] = {999, 59, 59};
        ShareLongTimeDraw(point, most, scale);
    } else if (hours >= 100) {
        const s32 fields[3] = {hours, minutes, seconds};
        ShareLongTimeDraw(point, fields, scale);
    } else {
        const u8 bytes[3] = {static_cast<u8>(hours), static_cast<u8>(minutes), static_cast<u8>(seconds)};
        ShareTimeDraw(point, bytes, scale);
    }
}

void EmblemResultBuild() {
    for (s32 page = 0; page < EMBLEM_PAGES; page++) {
        EmblemPageList& list = EmblemPages[page];
        list.count = 0;
        s32 stageRows = page == 1 ? 16 : (page == 2 ? 30 : 0); // label frames run over the pages
        for (s32 i = 0; i < kPages[page].count; i++) {
            const RowDef& d = kPages[page].rows[i];
            EmblemRow row = {d.id, d.group, 0, 0, d.kind, MarkCountOf(d), {}, 0, {}};
            LabelsSet(row, stageRows);
            if (d.kind == 0) stageRows++;
            if (RowBuild(row)) list.rows[list.count++] = row;
        }
    }
}

void EmblemResultCreate() {
    MenuScreenTaskCreate("emblemResultExec", EmblemResultExec, EmblemResultDisplay,
                         [](Task*) { EmblemResultUnload(); });
    MenuRecordClear(EmblemResultRec);
    EmblemResultRec.help = -1;
    for (f32& a : EmblemPanelAlpha)
        a = 0.0f;
    EmblemListTop = EmblemListRow = 0;
    for (s32 i = 0; i < FRAMES; i++) {
        g_frames[i] = {64, 32, 0, 0, 0, 0, 256, 256, static_cast<s16>(i % 64), 0};
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
    EmblemResultBuild();
}

void EmblemResultLoad() {
    if (EmblemResultRec.h.loaded) return;
    TexArchiveLoad("emblemResult", &g_list);
    if (LanguagePictures()) {
        const int lang = TextLanguage;
        char path[64];
        MenuTitlePictureLoad(&g_title);
        std::snprintf(path, sizeof(path), "\\QEL\\emblem_moji0_0%d.pak", lang);
        PakOpen(path);
        std::snprintf(path, sizeof(path), "emblem_moji0_0%d\\emblem_moji0_0%d.dds", lang, lang);
        if (!g_labels) g_labels = PakTextureLoad(path);
        std::snprintf(path, sizeof(path), "emblem_moji0_0%d\\wr_moji0_0%d.dds", lang, lang);
        if (!g_caption) g_caption = PakTextureLoad(path);
        PakCurrentRelease();
    }
    EmblemResultRec.h.loaded = 1;
}

void EmblemResultUnload() {
    if (!EmblemResultRec.h.loaded) return;
    MenuPictureFree(&g_title);
    MenuPictureFree(&g_labels);
    MenuPictureFree(&g_caption);
    kzReleaseTextureList(&g_list);
    EmblemResultRec.h.loaded = 0;
}

void EmblemResultExec(Task*) {
    EmblemResultRecord& r = EmblemResultRec;
    if (!r.h.show) {
        for (EmblemPanel& p : r.panels)
            p.on = 0;
        r.help = -1;
    }
    s32 busy = 0;
    for (s32 i = 0; i < EMBLEM_PANELS; i++) {
        const f32 target = r.h.show && r.panels[i].on ? 1.0f : 0.0f;
        r.panels[i].moved = FloatStepToward(&EmblemPanelAlpha[i], target, FADE_STEP) ? 1 : 0;
        busy |= r.panels[i].moved;
    }
    r.h.busy = busy;
    if (r.panels[PANEL_LIST].on) r.rowCount = static_cast<s8>(Page().count);
    MenuListCursor c = {&EmblemListTop, &EmblemListRow, r.cursor, EMBLEM_VISIBLE_ROWS};
    MenuListScroll(&c);
}

void EmblemResultDisplay(Task*) {
    const f32* a = EmblemPanelAlpha;
    if (a[PANEL_TITLE] > 0.0f) TitleDraw(a[PANEL_TITLE]);
    if (a[PANEL_HEADER] > 0.0f) HeaderDraw(a[PANEL_HEADER]);
    if (a[PANEL_TOTALS] > 0.0f) TotalsDraw(a[PANEL_TOTALS]);
    if (a[PANEL_LIST] > 0.0f) ListDraw(a[PANEL_LIST]);
    if (a[PANEL_MARKS] > 0.0f) MarksDraw(a[PANEL_MARKS]);
    if (EmblemResultRec.help >= 0) {
        const f32 point[2] = {0.0f, 400.0f};
        KeepMessageShow(EmblemResultRec.help, point, 1.0f);
    }
}

s32 EmblemResultSelect() {
    const EmblemRow* row = CursorRow();
    if (!row) return EMBLEM_REFUSED;
    const u8* extra = Extra();
    const SaveImage& s = SaveImageBuf;
    switch (row->kind) {
    case 0: {
        const StageRecord* rec = RecordOf(row->id, row->group);
        const s32 m = rec ? FirstUncleared(rec) : -1;
        if (m < 0) return EMBLEM_REFUSED;
        StagePlaySet(row->id, row->group, m);
        return EMBLEM_PLAY;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return GroupSelect(GroupOfKind(row->kind));
    case 7:
        return extra[6] && extra[7] && extra[8] ? EMBLEM_REFUSED : EMBLEM_STORY;
    case 8:
        return extra[7] && extra[8] ? EMBLEM_REFUSED : EMBLEM_STORY;
    case 9:
        return extra[8] ? EMBLEM_REFUSED : EMBLEM_STORY;
    case 10:
        return !row->locked && !AllSet(s.gardenEmblemsA, 5) && GardenSaveUsable(0) ? EMBLEM_RACE
                                                                                   : EMBLEM_REFUSED;
    case 11:
        return !row->locked && !AllSet(s.gardenEmblemsB, 4) && GardenSaveUsable(0) ? EMBLEM_KARATE
                                                                                   : EMBLEM_REFUSED;
    case 12: {
        const bool played = s.stages[KART_HERO].attempts[0] != 0 || s.stages[KART_DARK].attempts[0] != 0;
        return played && (!s.karts[0].emblem || !s.karts[1].emblem) ? EMBLEM_KART : EMBLEM_REFUSED;
    }
    case 13:
        return (extra[6] || extra[7]) && !AllSet(extra + 9, 3) ? EMBLEM_BOSSES : EMBLEM_REFUSED;
    case 14: {
        const StageRecord& rec = s.stages[34];
        for (s32 m = 0; m < 5; m++)
            if (rec.grades[m] != 5) {
                StagePlaySet(34, 6, m);
                return EMBLEM_PLAY;
            }
        return EMBLEM_REFUSED;
    }
    default:
        return EMBLEM_REFUSED;
    }
}

void EmblemResultHelp() {
    EmblemResultRecord& r = EmblemResultRec;
    const EmblemRow* row = CursorRow();
    r.help = -1;
    if (!row) return;
    const u8* extra = Extra();
    const SaveImage& s = SaveImageBuf;
    switch (row->kind) {
    case 0: {
        if (row->id == 34) {
            r.help = 653;
            break;
        }
        static const s16 kGroupTexts[8] = {640, 643, -1, -1, 642, 645, 641, 644};
        r.help = row->group >= 0 && row->group < 8 ? kGroupTexts[row->group] : -1;
        break;
    }
    case 10:
        r.help = s.gardenBytes[1] ? 654 : -1;
        break;
    case 11:
        r.help = s.gardenBytes[0] ? 659 : -1;
        break;
    case 12:
        r.help = s.stages[KART_HERO].grades[0] || s.stages[KART_DARK].grades[0] ? 655 : -1;
        break;
    case 13:
        r.help = extra[6] || extra[7] ? 656 : -1;
        break;
    default: {
        static const s16 kTexts[15] = {-1, 646, 648, 647, 649, 651, 650, 652, 652, 652, -1, -1, -1, -1, 657};
        r.help = row->kind > 0 && row->kind < 15 ? kTexts[row->kind] : -1;
        break;
    }
    }
}

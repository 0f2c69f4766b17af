// Kart race select screen (row 13): a title banner, a driver panel per player with six driver
// icons and the chosen kart's four stat bars, and the course panel with the best times of the
// course under the cursor. The kart flow moves the cursors and writes the state record; the
// screen animates and draws it and reads the karts' stats from the data module's table.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

KartRaceState KartRaceRec;
KartRaceWork KartRaceAnim;
const u8 KartCharacters[6] = {0, 6, 4, 1, 7, 5};

namespace {
enum : s32 { FRAMES = 67, BAR_FRAME = 18, DRIVER_RECORDS = 12 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr f32 BAR_STEP = 10.0f / 3.0f;

// A record of the data module's driver and kart table.
struct DriverRecord {
    u32 word0;
    u32 iconFrame;
    KZS_OBJECT* model; // the kart
    u8 stats[4];
};
static_assert(sizeof(DriverRecord) == 16);

TextureBinding* g_frame = nullptr; // the best-time row frame
TextureBinding* g_title = nullptr; // the title and texts of text languages 2 and above
TextureBinding* g_texts = nullptr;

// The course panel's texts in the language picture of text languages 2 and above (256 x 256
// texels): the two halves of the title, then the three courses, selected and normal, in rows of 32.
constexpr f32 TEXTS_SIZE = 256.0f;
const f32 kTextRects[6][7] = {
    {192, 32, 0, 64, 192, 96, 0},  {192, 32, 0, 96, 192, 128, 0},  {192, 32, 0, 128, 192, 160, 0},
    {192, 32, 0, 160, 192, 192, 0}, {192, 32, 0, 192, 192, 224, 0}, {192, 32, 0, 224, 192, 256, 0},
};
const MenuListItem kCourses[3] = {{0, 1}, {2, 3}, {4, 5}};
s32 g_courseTop = 0; // the course window never scrolls: three rows for three entries

// The screen's texture lists, which its archives are loaded into (a missing one is said as the
// screen loads, and nothing that draws with it is drawn).
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_kartRace"));
}
// The frame and driver tables are read at their full counts: one that does not lie whole within
// the data module's data reads as absent.
KZS_SPRITE_FRAME* Frames() {
    void* p = GetDataExport("kartRacePvr");
    return DataRecordWithin(p, FRAMES * sizeof(KZS_SPRITE_FRAME), "kart select")
               ? static_cast<KZS_SPRITE_FRAME*>(p)
               : nullptr;
}
// The karts' textures: the normal costume and the alternate one.
KZS_TEXTURE_LIST* KartList() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_cartData_kartRace"));
}
KZS_TEXTURE_LIST* KartExList() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_kartExModel_kartRace"));
}
void ArchiveLoad(const char* archive, KZS_TEXTURE_LIST* list, const char* name) {
    if (list)
        TexArchiveLoad(archive, list);
    else
        GameLogWarn("kart select: \"%s\" is not in the data module; what draws with it is left out", name);
}
const DriverRecord* Drivers() {
    const void* p = GetDataExport("player00");
    return DataRecordWithin(p, DRIVER_RECORDS * sizeof(DriverRecord), "kart select")
               ? static_cast<const DriverRecord*>(p)
               : nullptr;
}

// The 3-D pass's models: the light stand and the driver table that holds the karts (a missing
// one is logged once, and nothing of it is drawn).
DataExportCache g_lightStand = {}, g_driverModels = {};
KZS_OBJECT* LightStand() {
    return static_cast<KZS_OBJECT*>(
        DataExportOnce(&g_lightStand, "object_kartrace_kartlight_kartlight", "kart select"));
}
const DriverRecord* KartModels() {
    const void* p = DataExportOnce(&g_driverModels, "player00", "kart select");
    return DataRecordWithin(p, DRIVER_RECORDS * sizeof(DriverRecord), "kart select")
               ? static_cast<const DriverRecord*>(p)
               : nullptr;
}
const KZS_CAMERA kKartCamera = {{0.0f, 4.0f, 60.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
const StageLightRecord kKartLight = {{-0.3f, -0.8f, -0.5f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};

// The driver record of a kart in a costume; null for karts outside 0-5 or without the table.
const DriverRecord* DriverOf(s32 kart, s32 alternate) {
    const DriverRecord* table = Drivers();
    if (!table || kart < 0 || kart > 5) return nullptr;
    return &table[kart + (alternate ? 6 : 0)];
}

void Sprite(s32 frame, f32 x, f32 y, f32 sx, f32 sy, f32 alpha, u32 flags, f32 depth = -100.0f) {
    if (!KartRaceRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(List(), Frames(), frame, x, y, depth, sx, sy, alpha, flags);
}

// Frames side by side from (x, y) at the screen's depth, in the additive blend when asked.
void RowDraw(s32 first, s32 count, f32 x, f32 y, f32 alpha, bool additive) {
    if (!KartRaceRec.h.loaded) return;
    const f32 point[3] = {x, y, -100.0f};
    const u32 word = additive ? MenuBlendAdditive() : 0;
    SpriteRowDraw(List(), Frames(), first, count, point, alpha);
    if (additive) MenuBlendRestore(word);
}

// A frame of the course list, queued at the course panel's fade.
void CourseFrame(s32 frame, const f32* point, f32 scale, u32 flags) {
    Sprite(frame, point[0], point[1], scale, scale, KartRaceAnim.courseAlpha, flags, point[2]);
}

bool Narrow() {
    return WindowHeight > 0.0f && WindowWidth / WindowHeight < 1.6f;
}

void PanelDraw(s32 player, f32 iconX, f32 iconY, f32 statX, f32 statY) {
    const KartDriverChoice& c = KartRaceRec.players[player];
    const f32 alpha = KartRaceAnim.driversAlpha;
    for (s32 kart = 0; kart < 6; kart++) {
        const bool chosen = kart == c.kart;
        const DriverRecord* d = DriverOf(kart, chosen ? c.alternate : 0);
        const f32 x = iconX + 40.0f * kart;
        if (d)
            Sprite(static_cast<s32>(d->iconFrame), x, iconY, chosen ? 1.1f : 1.0f, chosen ? 1.1f : 1.0f,
                   alpha, 0x22);
        if (!chosen) continue;
        Sprite(46, x, iconY, 1.0f, 1.0f, alpha, 0x22, -99.0f); // the ring one unit nearer
        if (c.alternateAvailable) Sprite(33, x, iconY - 32.0f, 1.0f, 1.0f, alpha, 0x22);
    }
    Sprite(11, statX, statY, 1.0f, 1.0f, alpha, 0x22);
    for (s32 i = 0; i < 4; i++)
        Sprite(BAR_FRAME, statX + 40.0f, statY - 40.0f + 21.0f * i, KartRaceAnim.bars[player * 4 + i], 1.0f,
               alpha, 0x22 | MENU_SPRITE_ADDITIVE);
}

void BestTimesDraw() {
    // Only the three courses keep best times: a downloaded course under the cursor shows none
    // (not another course's).
    const s32 course = KartRaceRec.courseCursor;
    if (course < 0 || course > 2) return;
    const KartRecord& record = SaveImageBuf.karts[course];
    const f32 alpha = KartRaceAnim.courseAlpha;
    static const s32 kIcons[8] = {12, 14, 13, 15, 16, 17, 13, 15};
    for (s32 rank = 0; rank < 3; rank++) {
        const KartEntry& e = record.best[rank];
        const f32 y = 300.0f + 38.0f * rank;
        Sprite(37, 360.0f, y, 1.0f, 1.0f, alpha, 0x22, -101.0f); // behind the rank
        Sprite(38 + rank, 360.0f, y, 1.0f, 1.0f, alpha, 0x22);
        if (g_frame)
            MenuRectQueue(g_frame, 380.0f, y - 16.0f, 160.0f, 32.0f, -50.0f, 0.0f, 0.0f, 0.625f, 0.5f,
                          0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF));
        const s32 character = e.character & 0x7F;
        if (character < 8)
            Sprite(kIcons[character] + (e.character & 0x80 ? 8 : 0), 580.0f, y, 1.0f, 1.0f, alpha, 0x22);
        const u8 time[3] = {e.minutes, e.seconds, e.hundredths};
        const f32 p[2] = {470.0f, y};
        const KzColourF keep = MenuFadeSet(alpha); // the shared digits take the panel's fade
        ShareTimeDraw(p, time, 0.75f);
        MenuFadeRestore(keep);
    }
    Sprite(36, 470.0f, 420.0f, 1.0f, 1.0f, alpha, 0x22);
    if (record.emblem) {
        const f32 mark[2] = {540.0f, 420.0f};
        const KzColourF keep = MenuFadeSet(alpha);
        ShareSpriteDraw(13, mark, 1.0f);
        MenuFadeRestore(keep);
    }
}

// The course panel's title and its list of three courses in a window that never scrolls.
void CoursesDraw(f32 alpha) {
    const KartRaceState& r = KartRaceRec;
    const bool pictures = TextLanguage >= 2;
    s32 row = r.courseCursor >= 0 && r.courseCursor <= 2 ? r.courseCursor : -1; // 3: a downloaded course
    const MenuListCursor cursor = {&g_courseTop, &row, row, 3};
    MenuListDesc list = {};
    list.items = kCourses;
    list.count = 3;
    list.first[0] = 180.0f, list.first[1] = 200.0f, list.first[2] = -100.0f;
    list.step[1] = 40.0f;
    if (pictures) {
        if (!g_texts) return;
        TextureBinding* const textures[1] = {g_texts};
        const u32 colour = 0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF);
        for (s32 half = 0; half < 2; half++)
            MenuRectQueue(g_texts, 128.0f + 192.0f * half, 104.0f, 192.0f, 32.0f, -10.0f, 0.0f,
                          32.0f * half / TEXTS_SIZE, 0.75f, 32.0f * (half + 1) / TEXTS_SIZE, colour);
        list.selectedOverlay = list.normalOverlay = -1;
        list.mode = 1;
        list.rects = kTextRects;
        list.textures = textures;
        list.textureWidth = list.textureHeight = TEXTS_SIZE;
        list.colour = colour;
        MenuListDraw(&cursor, &list, 1.0f);
        return;
    }
    RowDraw(28, 3, 200.0f, 120.0f, alpha, false);
    list.selectedOverlay = 26;
    list.normalOverlay = 27;
    list.draw = CourseFrame;
    MenuListDraw(&cursor, &list, 1.0f);
}

const f32 kHelpPoint[2] = {0.0f, 400.0f};
} // namespace

void KartRaceCreate() {
    if (Task* task =
            MenuScreenTaskCreate("kartRaceExec", KartRaceExec, KartRaceDisplay, [](Task*) { KartRaceUnload(); }))
        task->disp4 = KartRaceModelDisplay;
    MenuRecordClear(KartRaceRec);
    KartRaceAnim = {};
    if (KZS_SPRITE_FRAME* frames = Frames())
        for (s32 i = 0; i < FRAMES; i++) {
            if (i == BAR_FRAME) continue; // the bar grows from its left end
            frames[i].centreX = static_cast<s16>(frames[i].width / 2);
            frames[i].centreY = static_cast<s16>(frames[i].height / 2);
        }
}

void KartRaceLoad() {
    if (KartRaceRec.h.loaded) return;
    ArchiveLoad("kartRace", List(), "texlist_kartRace");
    ArchiveLoad("kartExModel", KartExList(), "texlist_kartExModel_kartRace");
    ArchiveLoad("cartData", KartList(), "texlist_cartData_kartRace");
    LightStand();
    KartModels();
    if (!g_frame) g_frame = TextureFileLoad("\\QEL\\kartrace\\kartrace_waku0_1.dds");
    if (TextLanguage >= 2 && TextLanguage <= 5) {
        char path[64];
        const int lang = TextLanguage;
        MenuTitlePictureLoad(&g_title);
        std::snprintf(path, sizeof(path), "\\QEL\\kart_0%d\\kart_0%d.dds", lang, lang);
        if (!g_texts) g_texts = TextureFileLoad(path);
    }
    KartRaceRec.h.loaded = 1;
}

void KartRaceUnload() {
    if (!KartRaceRec.h.loaded) return;
    MenuPictureFree(&g_frame);
    MenuPictureFree(&g_title);
    MenuPictureFree(&g_texts);
    for (KZS_TEXTURE_LIST* list : {List(), KartExList(), KartList()})
        if (list) kzReleaseTextureList(list);
    KartRaceRec.h.loaded = 0;
}

void KartRaceExec(Task*) {
    KartRaceState& r = KartRaceRec;
    KartRaceWork& w = KartRaceAnim;
    r.titleMoving = r.driversMoving = r.courseMoving = 0;
    if (!r.h.show) r.titleOn = r.driversOn = r.modelsOn = r.courseOn = r.helpOn = 0;
    r.titleMoving = FloatStepToward(&w.titleAlpha, r.titleOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    s32 moved = 0;
    if (r.driversOn) {
        for (s32 p = 0; p < 2; p++) {
            KartDriverChoice& c = r.players[p];
            //! player 2's kart holds 255 for none: any kart outside 0-5 counts as none, so no
            //! record before or after the table is read
            const DriverRecord* d = DriverOf(c.kart, c.alternate);
            for (s32 i = 0; i < 4; i++)
                c.stats[i] = d ? d->stats[i] : 0;
        }
        r.driversMoving = FloatStepToward(&w.driversAlpha, 1.0f, FADE_STEP) ? 1 : 0;
        for (s32 b = 0; b < 8; b++)
            moved |= FloatStepToward(&w.bars[b], 10.0f * r.players[b / 4].stats[b % 4], BAR_STEP) ? 1 : 0;
    } else {
        r.driversMoving = FloatStepToward(&w.driversAlpha, 0.0f, FADE_STEP) ? 1 : 0;
    }
    moved |= FloatStepToward(&w.modelAlpha, r.modelsOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    r.courseMoving = FloatStepToward(&w.courseAlpha, r.courseOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    r.h.busy = r.titleMoving | r.driversMoving | r.courseMoving | moved;
}

void KartRaceDisplay(Task*) {
    const KartRaceState& r = KartRaceRec;
    const KartRaceWork& w = KartRaceAnim;
    if (w.titleAlpha > 0.0f) {
        const f32 x = Narrow() ? 120.0f : 100.0f;
        if (TextLanguage >= 2 && TextLanguage <= 5) {
            if (g_title)
                MenuRectQueue(g_title, x, 34.0f, 512.0f, 32.0f, -10.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                              0xFFFFFF00u | (static_cast<u32>(w.titleAlpha * 255.0f) & 0xFF));
        } else {
            RowDraw(8, 3, x, 50.0f, w.titleAlpha, true);
        }
    }
    if (w.driversAlpha > 0.0f) {
        const bool narrow = Narrow(); // the left panel moves inward: icons 20, stats 25
        if (r.twoPlayers) {
            PanelDraw(0, narrow ? 70.0f : 50.0f, 120.0f, narrow ? 75.0f : 50.0f, 350.0f);
            PanelDraw(1, 370.0f, 120.0f, 370.0f, 350.0f);
        } else {
            PanelDraw(0, 220.0f, 120.0f, 200.0f, 350.0f);
        }
        if (r.helpOn) KeepMessageShow(85, kHelpPoint, 1.0f);
    }
    if (w.courseAlpha > 0.0f) {
        Sprite(45, 160.0f, 120.0f, 1.0f, 1.0f, w.courseAlpha, 0x22);
        Sprite(45, 480.0f, 120.0f, 1.0f, 1.0f, w.courseAlpha, 0x26);
        CoursesDraw(w.courseAlpha);
        if (!r.twoPlayers) BestTimesDraw();
        if (r.helpOn) KeepMessageShow(86, kHelpPoint, 1.0f);
    }
}

KZS_ANGLE KartStandTurn(s32 frame) {
    return static_cast<KZS_ANGLE>(static_cast<f32>(CyclePlace(frame, 360)) * 182.04445f);
}

void KartRaceModelDisplay(Task*) {
    const KartRaceState& r = KartRaceRec;
    const f32 alpha = KartRaceAnim.modelAlpha;
    if (alpha == 0.0f) return;
    kzSetCamera(&kKartCamera);
    if (alpha < 1.0f) return; // the karts show once their fade has come all the way in
    const s32 players = r.twoPlayers ? 2 : 1;
    for (s32 p = 0; p < players; p++) {
        const f32 side = 19.0f + 3.0f * WindowWidth / 640.0f;
        const f32 x = players == 1 ? 0.0f : p == 0 ? -side : side;
        const KartDriverChoice& c = r.players[p];
        const DriverRecord* table = KartModels();
        const DriverRecord* d = table && c.kart >= 0 && c.kart <= 5 ? &table[c.kart + (c.alternate ? 6 : 0)] : nullptr;
        if (!kzPushMatrix()) return;
        StageLightSetRecord(&kKartLight);
        kzTranslate(kzMatrixStack.current, x, -3.0f, 0.0f);
        kzRotateY(kzMatrixStack.current, KartStandTurn(GameFrameCount));
        // The stand and the kart each only with their own texture list.
        KZS_TEXTURE_LIST* const standList = List();
        if (KZS_OBJECT* stand = LightStand(); stand && standList) {
            kzSetTextureList(standList);
            kzDrawObject(stand);
        }
        // The kart's model only where its record may lead (said once a second otherwise).
        KZS_TEXTURE_LIST* const kartList = c.alternate ? KartExList() : KartList();
        if (d && d->model && kzTreeNodeHeld(d, d->model, "kart select") && kartList) {
            kzSetTextureList(kartList);
            kzDrawObject(d->model);
        }
        kzPopMatrix();
    }
}

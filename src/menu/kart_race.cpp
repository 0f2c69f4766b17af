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
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"

KartRaceState KartRaceRec;
KartRaceWork KartRaceAnim;
const u8 KartCharacters[6] = {0, 6, 4, 1, 7, 5};

namespace {
enum : s32 { FRAMES = 67, BAR_FRAME = 18, DRIVER_RECORDS = 12, EX_FRAMES = 8, DATA_FRAMES = 16 };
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

KZS_TEXTURE_NAME g_exNames[EX_FRAMES];
KZS_TEXTURE_LIST g_exList = {g_exNames, EX_FRAMES};
KZS_TEXTURE_NAME g_dataNames[DATA_FRAMES];
KZS_TEXTURE_LIST g_dataList = {g_dataNames, DATA_FRAMES};
TextureBinding* g_frame = nullptr; // the best-time row frame
TextureBinding* g_title = nullptr; // the title and texts of text languages 2 and above
TextureBinding* g_texts = nullptr;

KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_kartRace"));
}
KZS_SPRITE_FRAME* Frames() {
    return static_cast<KZS_SPRITE_FRAME*>(GetDataExport("kartRacePvr"));
}
const DriverRecord* Drivers() {
    return static_cast<const DriverRecord*>(GetDataExport("player00"));
}

// The 3-D pass's models: the light stand and the driver table that holds the karts (a missing
// one is logged once, and nothing of it is drawn).
DataExportCache g_lightStand = {}, g_driverModels = {};
KZS_OBJECT* LightStand() {
    return static_cast<KZS_OBJECT*>(
        DataExportOnce(&g_lightStand, "object_kartrace_kartlight_kartlight", "kart select"));
}
const DriverRecord* KartModels() {
    return static_cast<const DriverRecord*>(DataExportOnce(&g_driverModels, "player00", "kart select"));
}
const KZS_CAMERA kKartCamera = {{0.0f, 4.0f, 60.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
const StageLightRecord kKartLight = {{-0.3f, -0.8f, -0.5f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};

// The driver record of a kart in a costume; null for karts outside 0-5 or without the table.
const DriverRecord* DriverOf(s32 kart, s32 alternate) {
    const DriverRecord* table = Drivers();
    if (!table || kart < 0 || kart > 5) return nullptr;
    return &table[kart + (alternate ? 6 : 0)];
}

void Sprite(s32 frame, f32 x, f32 y, f32 sx, f32 sy, f32 alpha, u32 flags) {
    if (!KartRaceRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(List(), Frames(), frame, x, y, -100.0f, sx, sy, alpha, flags);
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
        Sprite(46, x, iconY, 1.0f, 1.0f, alpha, 0x22);
        if (c.alternateAvailable) Sprite(33, x, iconY - 32.0f, 1.0f, 1.0f, alpha, 0x22);
    }
    Sprite(11, statX, statY, 1.0f, 1.0f, alpha, 0x22);
    for (s32 i = 0; i < 4; i++)
        Sprite(BAR_FRAME, statX + 40.0f, statY - 40.0f + 21.0f * i, KartRaceAnim.bars[player * 4 + i], 1.0f,
               alpha, 0x20);
}

void BestTimesDraw() {
    const s32 course =
        KartRaceRec.courseCursor >= 0 && KartRaceRec.courseCursor <= 2 ? KartRaceRec.courseCursor : 0;
    const KartRecord& record = SaveImageBuf.karts[course];
    const f32 alpha = KartRaceAnim.courseAlpha;
    static const s32 kIcons[8] = {12, 14, 13, 15, 16, 17, 13, 15};
    for (s32 rank = 0; rank < 3; rank++) {
        const KartEntry& e = record.best[rank];
        const f32 y = 300.0f + 38.0f * rank;
        Sprite(37, 360.0f, y, 1.0f, 1.0f, alpha, 0x22);
        Sprite(38 + rank, 360.0f, y, 1.0f, 1.0f, alpha, 0x22);
        if (g_frame)
            MenuRectQueue(g_frame, 380.0f, y - 16.0f, 160.0f, 32.0f, -50.0f, 0.0f, 0.0f, 0.625f, 0.5f,
                          0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF));
        const s32 character = e.character & 0x7F;
        if (character < 8)
            Sprite(kIcons[character] + (e.character & 0x80 ? 8 : 0), 580.0f, y, 1.0f, 1.0f, alpha, 0x22);
        const u8 time[3] = {e.minutes, e.seconds, e.hundredths};
        const f32 p[2] = {470.0f, y};
        ShareTimeDraw(p, time, 0.75f);
    }
    Sprite(36, 470.0f, 420.0f, 1.0f, 1.0f, alpha, 0x22);
    if (record.emblem) {
        const f32 mark[2] = {540.0f, 420.0f};
        ShareSpriteDraw(13, mark, 1.0f);
    }
}

const f32 kHelpPoint[2] = {0.0f, 400.0f};
} // namespace

void KartRaceCreate() {
    if (Task* task =
            MenuScreenTaskCreate("kartRaceExec", KartRaceExec, KartRaceDisplay, [](Task*) { KartRaceUnload(); }))
        task->disp4 = KartRaceModelDisplay;
    const s32 loaded = KartRaceRec.h.loaded;
    std::memset(&KartRaceRec, 0, sizeof(KartRaceRec));
    KartRaceRec.h.loaded = loaded;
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
    if (KZS_TEXTURE_LIST* list = List()) TexArchiveLoad("kartRace", list);
    TexArchiveLoad("kartExModel", &g_exList);
    TexArchiveLoad("cartData", &g_dataList);
    LightStand();
    KartModels();
    if (!g_frame) g_frame = TextureFileLoad("\\QEL\\kartrace\\kartrace_waku0_1.dds");
    if (TextLanguage >= 2 && TextLanguage <= 5) {
        char path[64];
        const int lang = TextLanguage;
        std::snprintf(path, sizeof(path), "\\QEL\\titlemenu\\title_%d.dds", lang);
        if (!g_title) g_title = TextureFileLoad(path);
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
    if (KZS_TEXTURE_LIST* list = List()) kzReleaseTextureList(list);
    kzReleaseTextureList(&g_exList);
    kzReleaseTextureList(&g_dataList);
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
            for (s32 i = 0; i < 3; i++)
                Sprite(8 + i, x + 128.0f * i, 50.0f, 1.0f, 1.0f, w.titleAlpha, 0x22);
        }
    }
    if (w.driversAlpha > 0.0f) {
        const f32 shift = Narrow() ? 20.0f : 0.0f;
        if (r.twoPlayers) {
            PanelDraw(0, 50.0f + shift, 120.0f, 50.0f + shift + 5.0f, 350.0f);
            PanelDraw(1, 370.0f, 120.0f, 370.0f, 350.0f);
        } else {
            PanelDraw(0, 220.0f, 120.0f, 200.0f, 350.0f);
        }
        if (r.helpOn) KeepMessageShow(85, kHelpPoint, 1.0f);
    }
    if (w.courseAlpha > 0.0f) {
        Sprite(45, 160.0f, 120.0f, 1.0f, 1.0f, w.courseAlpha, 0x22);
        Sprite(45, 480.0f, 120.0f, 1.0f, 1.0f, w.courseAlpha, 0x26);
        for (s32 i = 0; i < 3; i++)
            Sprite(28 + i, 200.0f + 128.0f * i, 120.0f, 1.0f, 1.0f, w.courseAlpha, 0x22);
        for (s32 i = 0; i < 3; i++) {
            const bool selected = r.courseCursor == i;
            Sprite(2 * i + (selected ? 0 : 1), 180.0f, 200.0f + 40.0f * i, 1.0f, 1.0f, w.courseAlpha, 0x22);
            Sprite(selected ? 26 : 27, 180.0f, 200.0f + 40.0f * i, 1.0f, 1.0f, w.courseAlpha, 0x22);
        }
        if (!r.twoPlayers) BestTimesDraw();
        if (r.helpOn) KeepMessageShow(86, kHelpPoint, 1.0f);
    }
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
        StageLightRecordSet(0, &kKartLight);
        StageLightSet(0);
        kzTranslate(kzMatrixStack.current, x, -3.0f, 0.0f);
        kzRotateY(kzMatrixStack.current, static_cast<KZS_ANGLE>(static_cast<s32>(GameFrameCount) * 182.04445f));
        if (KZS_OBJECT* stand = LightStand()) {
            kzSetTextureList(List());
            kzDrawObject(stand);
        }
        if (d && d->model) {
            kzSetTextureList(c.alternate ? &g_exList : &g_dataList);
            kzDrawObject(d->model);
        }
        kzPopMatrix();
    }
}

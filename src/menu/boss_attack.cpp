// Boss attack screen (row 15): the boss attack modes (hero side, dark side and, once unlocked, all
// bosses) with the three best times and the emblem of the mode under the cursor; the boss attack
// flow moves the cursor and starts a mode. The download screen (row 14) is a placeholder task
// with nothing to show.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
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

f32 BossAttackFade = 0.0f;
s32 BossAttackListTop = 0;
MenuFlowHeader DownloadRec;

namespace {
enum : s32 { FRAMES = 13 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr f32 HELP_FADE = 0.98f;

KZS_TEXTURE_NAME g_names[FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, FRAMES};
KZS_SPRITE_FRAME g_frames[FRAMES];
TextureBinding* g_title = nullptr; // the title and list pictures of text languages 2 and above
TextureBinding* g_listPicture = nullptr;

constexpr s32 kSelectedFrames[3] = {7, 8, 9};
constexpr s32 kNormalFrames[3] = {4, 5, 10};
const f32 kHelpPoint[2] = {0.0f, 400.0f};

void Sprite(s32 frame, f32 x, f32 y, f32 scale) {
    if (!BossAttackRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(&g_list, g_frames, frame, x, y, -100.0f, scale, scale, BossAttackFade, 0x22);
}

u32 Alpha() {
    return 0xFFFFFF00u | (static_cast<u32>(BossAttackFade * 255.0f) & 0xFF);
}

bool Wide() {
    return WindowHeight > 0.0f && WindowWidth / WindowHeight >= 1.6f;
}

// A frame of the mode list, queued at the screen's fade.
void ListFrame(s32 frame, const f32* point, f32 scale, u32) {
    if (!BossAttackRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(&g_list, g_frames, frame, point[0], point[1], point[2], scale, scale, BossAttackFade, 0x22);
}

// The list picture of text languages 2 and above (256 x 128 texels): a row of 32 per mode, the
// same row whether selected or not; indexed by the items' frames.
const f32 kListRects[11][7] = {
    {}, {}, {}, {}, {256, 32, 0, 0, 256, 32, 0}, {256, 32, 0, 32, 256, 64, 0}, {},
    {256, 32, 0, 0, 256, 32, 0}, {256, 32, 0, 32, 256, 64, 0}, {256, 32, 0, 64, 256, 96, 0},
    {256, 32, 0, 64, 256, 96, 0},
};

// The two or three modes from (150, 150), 40 apart, the cursor's row with overlay 11, the others 12.
void ModeListDraw(bool pictures) {
    MenuListItem items[3];
    const s32 entries = BossAttackEntries();
    for (s32 mode = 0; mode < entries; mode++)
        items[mode] = {BossAttackItemFrame(mode, 1), BossAttackItemFrame(mode, 0)};
    s32 row = BossAttackRec.storyCursor >= 0 && BossAttackRec.storyCursor < entries ? BossAttackRec.storyCursor : 0;
    BossAttackListTop = 0; // two or three rows: the window never scrolls
    const MenuListCursor cursor = {&BossAttackListTop, &row, row, 3};
    MenuListDesc list = {};
    list.items = items;
    list.count = entries;
    list.first[0] = 150.0f, list.first[1] = 150.0f, list.first[2] = -100.0f;
    list.step[1] = 40.0f;
    TextureBinding* const textures[1] = {g_listPicture};
    if (pictures) {
        if (!g_listPicture) return;
        list.selectedOverlay = list.normalOverlay = -1;
        list.first[0] = 212.0f;
        list.mode = 1;
        list.rects = kListRects;
        list.textures = textures;
        list.textureWidth = 256.0f;
        list.textureHeight = 128.0f;
        list.colour = Alpha();
    } else {
        list.selectedOverlay = 11;
        list.normalOverlay = 12;
        list.draw = ListFrame;
    }
    MenuListDraw(&cursor, &list, 1.0f);
}
} // namespace

s32 BossAttackEntries() {
    return BossModeUnlocked(2) ? 3 : 2;
}

s32 BossAttackItemFrame(s32 mode, s32 selected) {
    if (mode < 0 || mode > 2) return -1;
    return selected && BossModeUnlocked(mode) ? kSelectedFrames[mode] : kNormalFrames[mode];
}

void BossAttackCreate() {
    MenuScreenTaskCreate("bossAttackExec", BossAttackExec, BossAttackDisplay,
                         [](Task*) { BossAttackUnload(); });
    MenuRecordClear(BossAttackRec);
    BossAttackFade = 0.0f;
    BossAttackListTop = 0;
    for (s32 i = 0; i < FRAMES; i++) {
        g_frames[i] = {128, 32, 0, 0, 0, 0, 256, 256, static_cast<s16>(i), 0};
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
}

void BossAttackLoad() {
    if (BossAttackRec.h.loaded) return;
    TexArchiveLoad("bossAttack", &g_list);
    if (TextLanguage >= 2 && TextLanguage <= 5) {
        char path[64];
        const int lang = TextLanguage;
        MenuTitlePictureLoad(&g_title);
        std::snprintf(path, sizeof(path), "\\QEL\\bossattack_0%d\\bossattack_0%d.dds", lang, lang);
        if (!g_listPicture) g_listPicture = TextureFileLoad(path);
    }
    BossAttackRec.h.loaded = 1;
}

void BossAttackUnload() {
    if (!BossAttackRec.h.loaded) return;
    MenuPictureFree(&g_title);
    MenuPictureFree(&g_listPicture);
    kzReleaseTextureList(&g_list);
    BossAttackRec.h.loaded = 0;
}

void BossAttackExec(Task*) {
    BossAttackRecord& r = BossAttackRec;
    r.h.busy = FloatStepToward(&BossAttackFade, r.h.show ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
}

void BossAttackDisplay(Task*) {
    if (BossAttackFade <= 0.0f) return;
    const BossAttackRecord& r = BossAttackRec;
    const bool pictures = TextLanguage >= 2 && TextLanguage <= 5;
    const f32 titleX = Wide() ? 100.0f : 120.0f;
    if (pictures) {
        if (g_title)
            MenuRectQueue(g_title, titleX, 34.0f, 512.0f, 32.0f, -10.0f, 0.0f, 0.0f, 1.0f, 1.0f, Alpha());
    } else if (r.h.loaded) {
        const f32 point[3] = {titleX, 50.0f, -100.0f};
        SpriteRowDraw(&g_list, g_frames, 1, 3, point, BossAttackFade);
    }
    ModeListDraw(pictures);
    Sprite(0, 450.0f, 260.0f, 1.0f);
    const s32 mode = r.storyCursor >= 0 && r.storyCursor <= 2 ? r.storyCursor : 0;
    const StageRecord& record = SaveImageBuf.bossAttack[mode];
    const KzColourF keep = MenuFadeSet(BossAttackFade); // the shared digits take the screen's fade
    for (s32 i = 0; i < 3; i++) {
        const StageResultEntry& e = record.best[0][i];
        const u8 time[3] = {e.minutes, e.seconds, e.hundredths};
        const f32 p[2] = {424.0f, 252.0f + 37.0f * i};
        ShareTimeDraw(p, time, 0.75f);
    }
    if (record.grades[0]) {
        const f32 mark[2] = {533.0f, 205.0f};
        ShareSpriteDraw(13, mark, 1.0f);
    }
    MenuFadeRestore(keep);
    if (BossAttackFade > HELP_FADE) KeepMessageShow(79, kHelpPoint, 1.0f);
}

void DownloadCreate() {
    std::memset(&DownloadRec, 0, sizeof(DownloadRec));
    MenuScreenTaskCreate("downloadExec", static_cast<TaskRoutine>(NullRoutine),
                         static_cast<TaskRoutine>(NullRoutine), [](Task*) { DownloadUnload(); });
}

void DownloadLoad() {}

void DownloadUnload() {
    DownloadRec.loaded = 0;
}

// Kart mode (module "cart", stages 70 and 71): the mode record, its init, per-frame exec and free,
// the race set-up run by the first exec, the race tasks made by the race starter object and the
// creation of the karts on the start grid.
#include "src/Cart/ModeMain/cart_mode.h"

#include <cstring>

#include "src/Camera/camera_file.h"
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cartJama.h"
#include "src/Cart/ModeMain/cartResult.h"
#include "src/Cart/ModeMain/cart_draw.h"
#include "src/Cart/ModeMain/cart_layout.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzpad.h"
#include "src/a_window.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/OBJECT/fog_task.h"
#include "src/Kzutil/kztexture.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/Camera/camera.h"
#include "src/datalib.h"
#include "port/texture_file.h"


s32 KartCourseKind = 0;
s32 KartStoryRace = 0;
s32 KartSetUpPending = 1;
s32 KartSetUpDone = 0;
Task* KartTasks[KART_MAX] = {};
Task* KartPlayerKarts[2] = {};
s32 KartCourseLength = 0;
f32 KartCourseFloor = 100000.0f;
s32 KartCountingDown = 0;
s32 KartCountdownDigit = 3;
s32 KartDropIn = 0;
s32 KartDropSteps = 0;
s32 KartTimeLeft = 3600;
s32 KartRaceFrames = 0;
s8 KartRaceTime[3] = {};
s8 KartLapTimes[2][3][3] = {};
s32 KartGoalReached = 0;
s32 KartLimoCaught = 0;
s32 KartGoalFrames = 0;
s32 KartLayoutHidden = 0;
s32 KartResultsOpen = 0;
s32 KartBoostReady[2] = {};
s32 KartPadDelay = 0;
u8 KartCourseParts[KART_COURSE_PART_MAX] = {};
s32 KartCoursePartCount = 0;
const s32 KartKindOfChar[8] = {2, 6, 4, 5, 3, 7, 4, 5};
u8 KartSetBuffer[KART_SET_BUFFER] = {};

namespace {
ModeRecord CART = {{'C', 'A', 'R', 'T', ' ', ' ', ' ', ' '}, 0, CartModeInit, CartModeFree, MODE_EXEC_TASK(CartModeExec)};

// The pad ring of "delaykeyExec": 100 slots of the two players' pad records.
enum : s32 { PAD_RING = 100 };
KZS_PAD g_padRing[PAD_RING][2];
s32 g_padWrite = 0;
s32 g_padRead = 0;
s32 g_padRingKill = 0;
Task* g_delayKey = nullptr; // the live "delaykeyExec" (a level-0 task: a retry's release keeps it)

const KZS_TEXTURE_LIST* g_courseTex = nullptr;
u8 g_hudShown = 1;
u8 g_hudPopupsOn = 1;
// The story course's texture package list of its kind (from the data module), while loaded.
KZS_TEXTURE_LIST* g_storyPak = nullptr;
FogRecord g_fog = {};
// The race's own texture lists: the sky and sea, the horizon, the story course's objects.
KZS_TEXTURE_LIST* g_bgCart = nullptr;
KZS_TEXTURE_LIST* g_bgEnkei = nullptr;
KZS_TEXTURE_LIST* g_objModels = nullptr;
// The stage texture table of the race: the common effect and object archives, which the rings,
// balloons and effects find their pictures in.
KZS_TEXTURE_LIST g_effCommon = {nullptr, 0}, g_objCommon = {nullptr, 0};
TexTableEntry g_textures[] = {{"efftex_common", &g_effCommon}, {"objtex_common", &g_objCommon}, {nullptr, nullptr}};

KZS_TEXTURE_LIST* StoryPakList(s32 kind) {
    static DataExportCache caches[2];
    if (kind == 0) return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&caches[0], "texlist_cart_story0", "kart"));
    if (kind == 1) return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&caches[1], "texlist_cart_story1", "kart"));
    return nullptr;
}

// A race archive's own list, or null (said once at the load: the displays drawing with it then
// draw nothing).
KZS_TEXTURE_LIST* ListLoad(const char* name) {
    KZS_TEXTURE_LIST* list = TexArchiveLoadNew(name);
    if (!list) GameLogWarn("cart: no archive \"%s\"; what draws with it is not drawn", name);
    return list;
}

void ListRelease(KZS_TEXTURE_LIST*& list) {
    if (!list) return;
    kzReleaseTextureList(list);
    MEM_FREE(list);
    list = nullptr;
}

// The race set-up's story flag: which SET layout a course kind places.
const char* SetFileOfKind(s32 kind) {
    switch (kind) {
    case 0:
        return Mission == 4 ? "setCartPibbo_hd.bin" : "setCartPibbo.bin";
    case 1:
        return Mission == 4 ? "setCartVireen_hd.bin" : "setCartVireen.bin";
    case 2:
        return "setCartMini1.bin";
    case 3:
        return "setCartMini2.bin";
    case 4:
        return "setCartMini3.bin";
    default:
        return nullptr;
    }
}

u32 BigU32(const u8* p) {
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

// 1 while the race runs a downloaded course (its parts and objects come from KartDownloadCourse).
s32 g_downloaded = 0;

const u8* DownloadRecord() {
    return reinterpret_cast<const u8*>(KartDownloadCourse);
}

// Takes a SET image of `got` bytes into the mode's buffer: a count beyond what it holds is cut.
void KartSetTake(const u8* image, s32 got, const char* name) {
    const u32 copy = (u32)got < sizeof KartSetBuffer ? (u32)got : (u32)sizeof KartSetBuffer;
    std::memcpy(KartSetBuffer, image, copy);
    u32 count = BigU32(image);
    const u32 room = (copy - 32) / 32;
    if (count > room) {
        GameLogWarn("cart: SET layout %s counts %u records, the buffer holds %u", name, count, room);
        count = room;
    }
    reinterpret_cast<SetFileHeader*>(KartSetBuffer)->count = count;
}

// Loads the SET layout of the course kind (a downloaded course's own) into the mode's buffer: a
// file that cannot be read leaves it empty.
void KartSetLoad(s32 kind) {
    std::memset(KartSetBuffer, 0, sizeof KartSetBuffer);
    if (g_downloaded) {
        KartSetTake(DownloadRecord() + KART_DOWNLOAD_SET_AT, KART_DOWNLOAD_WORDS * 4 - KART_DOWNLOAD_SET_AT,
                    "of the downloaded course");
        return;
    }
    const char* name = SetFileOfKind(kind);
    s32 got = 0;
    if (!name || FileLoadWhole(name, &got, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0 || got < 32) {
        GameLogWarn("cart: SET layout %s cannot be read; the course has no objects", name ? name : "(none)");
        return;
    }
    KartSetTake(FileWorkBuffer, got, name);
}

void DelayKeyDestroy(Task* task) {
    if (g_delayKey == task) g_delayKey = nullptr;
}

void DelayKeyExec(Task* task) {
    if (g_padRingKill) {
        TaskRetire(task);
        return;
    }
    g_padRing[g_padWrite][0] = PlayerPad[0];
    g_padRing[g_padWrite][1] = PlayerPad[1];
    g_padRead = g_padWrite - KartPadDelay;
    if (g_padRead < 0) g_padRead += PAD_RING;
    if (g_padRead < 0 || g_padRead >= PAD_RING) g_padRead = g_padWrite;
    g_padWrite = (g_padWrite + 1) % PAD_RING;
}

void LightsSet() {
    const StageLightRecord a{{0.0f, -0.707f, 0.707f}, 1.0f, 0.4f, {1.0f, 1.0f, 1.0f}};
    const StageLightRecord b{{0.0f, -0.707f, 0.707f}, 0.5f, 0.2f, {0.5f, 0.5f, 0.5f}};
    StageLightRecords[0] = a;
    StageLightRecords[1] = b;
    StageLightRecords[2] = a;
    StageLightRecords[3] = a;
}

void SpriteRect(f32 uv[4], KZS_TEXTURE_LIST** list, s16 l, s16 t, s16 r, s16 b) {
    uv[0] = l / 256.0f;
    uv[1] = t / 256.0f;
    uv[2] = r / 256.0f;
    uv[3] = b / 256.0f;
    if (list) *list = const_cast<KZS_TEXTURE_LIST*>(g_courseTex);
}
} // namespace

KZS_TEXTURE_LIST* KartSkySeaTexList() {
    return g_bgCart;
}
KZS_TEXTURE_LIST* KartHorizonTexList() {
    return g_bgEnkei;
}
KZS_TEXTURE_LIST* KartObjectTexList() {
    return g_objModels;
}

const KZS_PAD* KartPadRead(s32 player) {
    if (player < 0 || player > 1) return nullptr;
    return &g_padRing[g_padRead][player];
}

void KartIconSprite(f32 uv[4], KZS_TEXTURE_LIST** list) {
    SpriteRect(uv, list, 0, 219, 55, 255);
}

void KartDigitSprite(f32 uv[4], KZS_TEXTURE_LIST** list) {
    SpriteRect(uv, list, 3, 190, 28, 199);
}

const u8* KartStaticPartList(s32 kind, s32* count) {
    return KartCourseStaticList(kind, count);
}

s32 KartDownloadBase(const u8* record, s32 bytes, const char* who) {
    if (!record || bytes < KART_DOWNLOAD_WORDS * 4) {
        GameLogWarn("%s: the downloaded course is shorter than a course", who);
        return -1;
    }
    const u32 base = BigU32(record);
    if (base > 2) {
        GameLogWarn("%s: the downloaded course takes after course %u, not one of 0-2", who, base);
        return -1;
    }
    const u8* parts = record + KART_DOWNLOAD_PARTS_AT;
    if (parts[0] == 0xFF) {
        GameLogWarn("%s: the downloaded course has no parts", who);
        return -1;
    }
    for (s32 i = 0; i < KART_COURSE_PART_MAX && parts[i] != 0xFF; ++i)
        if (parts[i] < 1 || parts[i] > 84) {
            GameLogWarn("%s: part %d of the downloaded course has id %d, outside 1-84", who, i, parts[i]);
            return -1;
        }
    const u32 room = (u32)(KART_DOWNLOAD_WORDS * 4 - KART_DOWNLOAD_SET_AT - 32) / 32;
    if (BigU32(record + KART_DOWNLOAD_SET_AT) > room) {
        GameLogWarn("%s: the downloaded course counts more objects than it holds", who);
        return -1;
    }
    return (s32)base;
}

void KartCourseDataSelect(s32 kind) {
    std::memset(KartCourseParts, 0xFF, sizeof KartCourseParts);
    s32 n = 0;
    const u8* list;
    if (g_downloaded) {
        list = DownloadRecord() + KART_DOWNLOAD_PARTS_AT;
        n = KART_COURSE_PART_MAX;
    } else {
        list = KartStaticPartList(kind, &n);
    }
    if (!list) {
        GameLogWarn("cart: course kind %d has no part list", kind);
        n = 0;
    }
    if (n > KART_COURSE_PART_MAX) n = KART_COURSE_PART_MAX;
    if (n > 0) std::memcpy(KartCourseParts, list, (size_t)n);
    KartCoursePartCount = 0;
    while (KartCoursePartCount < KART_COURSE_PART_MAX && KartCourseParts[KartCoursePartCount] != 0xFF)
        KartCoursePartCount++;
}

void CartModeBegin() {
    CurrentMode = &CART;
}

namespace {
LandTable g_kartLand = {0, 0, 0, 0, 0, 0, 0, 1000000.0f, nullptr, nullptr, nullptr, nullptr};
SeParamTable g_kartSe = {}; // the kart's sound table as the sound code may read it
} // namespace

const SeParamTable* KartSoundTable(const SeParamTable* exported) {
    // The table's head within the data module's data, its count cut to the entries that lie
    // within the image its head names them in.
    if (!exported || !DataRecordWithin(exported, sizeof *exported, "kart sounds \"KartSeEntry\"")) return nullptr;
    const u32 count = ConvertCountWithin(exported->entries, exported->count, sizeof(SeParam),
                                         "kart sounds \"KartSeEntry\"", exported);
    g_kartSe = {static_cast<u8>(count), exported->entries};
    return &g_kartSe;
}

void CartModeInit() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    SeKartBankLoad(VoiceLanguage != 0 ? "se_kart_e.mlt" : "se_kart.mlt",
                   KartSoundTable(static_cast<const SeParamTable*>(StageExportNamed("KartSeEntry"))));
    g_downloaded = 0;
    if (StageNumber == 70) {
        KartStoryRace = 1;
        KartCourseKind = Player1Char == 5 ? 1 : 0;
        SeStart(4104, nullptr, 0, 0);
        s32 lives = Lives[0] + 1;
        if (lives > 99 || lives < 0) lives = 99;
        Lives[0] = (s16)lives;
        if (HudRecord) HudRecord->lives[0] = Lives[0];
    } else {
        KartStoryRace = 0;
        if (KartMenuCourse == KART_DOWNLOADED_COURSE) {
            // Its own parts and objects on the tuning and look of the course it takes after.
            const s32 base =
                KartDownloadBase(DownloadRecord(), KART_DOWNLOAD_WORDS * 4, "cart (course 0 is raced)");
            g_downloaded = base >= 0;
            if (!g_downloaded) KartMenuCourse = 0;
            KartCourseKind = (g_downloaded ? base : 0) + 2;
        } else {
            if (KartMenuCourse < 0 || KartMenuCourse > 2) {
                GameLogWarn("cart: kart course %d is not offered; course 0 is raced", KartMenuCourse);
                KartMenuCourse = 0;
            }
            KartCourseKind = KartMenuCourse + 2;
        }
    }
    // The mode's own land: no entries (the course is built from parts), drawn to 1000000.
    LandMeshMode = 0;
    LandManagerCreate(&g_kartLand);
    CameraFilesLoad();
    LightsSet();
    KartIconQuery = KartIconSprite;
    KartDigitSpriteQuery = KartDigitSprite;
    ParticleCoreTaskCreate();
    TexTableLoad(g_textures, nullptr);
    g_courseTex = static_cast<const KZS_TEXTURE_LIST*>(StageExportNamed("texlist_course"));
    if (g_courseTex) TexArchiveLoad("course", const_cast<KZS_TEXTURE_LIST*>(g_courseTex));
    if (KartStoryRace) g_objModels = ListLoad("cartObjModels");
    KartSetLoad(KartCourseKind);
    if (KartStoryRace) {
        FogTaskManCreate("cart_fog.bin", &g_fog);
        StageFogSwitch(1);
    }
    SetObjectCreate(&KartObjectList, KartSetBuffer);
    // The race draws its own HUD: the stage HUD and its pop-ups stay off until the mode is freed.
    g_hudShown = HudShown;
    g_hudPopupsOn = HudPopupsOn;
    HudShown = 0;
    HudPopupsOn = 0;
    KartBoostTextsMake();
}

void KartRaceSetUp() {
    if (KartStoryRace) {
        g_storyPak = StoryPakList(KartCourseKind);
        if (g_storyPak) TexListLoadPak(g_storyPak);
    }
    KartCourseDataSelect(KartCourseKind);
    if (KartStoryRace) KartLimoTexLoad();
    KartAiTuningSet();
    KartSpecialInfoLoad();
    KartExModelsLoad();
    KartCourseBuild(KartCourseParts, KartCoursePartCount);
    KartPadDelay = 0;
    g_bgCart = ListLoad("bgCart");
    g_bgEnkei = ListLoad("bgEnkei");
    KartResultSpritesLoad();
    KartSetUpDone = 1;
    MusicFadeIn(0);
    MusicSelect("kart.adx");
    MusicStart();
    if (KartCourseKind == 0) VoiceStart(2, 1792);
    if (KartCourseKind == 1) VoiceStart(2, 1799);
}

void CartModeExec(Task*) {
    if (!KartSetUpPending) return;
    KartRaceSetUp();
    KartSetUpPending = 0;
}

void KartCreateAll(s32 story) {
    for (Task*& t : KartTasks)
        t = nullptr;
    KartPlayerKarts[0] = KartPlayerKarts[1] = nullptr;
    const s32 karts = story ? 1 : KART_MAX;
    KartDropIn = story ? 1 : 0;
    KartDropSteps = 0;
    KartCountingDown = story ? 0 : 1;
    KartBoostReady[0] = KartBoostReady[1] = 0;
    const s32 players = TwoPlayerMode ? 2 : 1;
    s32 used[KART_MAX] = {};
    s32 players2 = 0;
    for (s32 i = 0; i < karts; ++i) {
        KartCreateArgs a{};
        a.slot = i;
        a.isPlayer = i < players;
        a.kind = KartSlotKind(i, used, i);
        used[i] = a.kind;
        a.pos = {30.0f - 80.0f * (f32)(i % 2), 6.0f, -100.0f - 40.0f * (f32)i};
        if (TwoPlayerMode && i < 2) a.pos.z = -100.0f;
        Task* t = KartCreate(&a);
        KartTasks[i] = t;
        if (t && a.isPlayer && players2 < 2) KartPlayerKarts[players2++] = t;
    }
    KartTrailsClear();
}

s32 KartSlotKind(s32 slot, const s32* used, s32 usedCount) {
    if (KartCourseKind == 0 || KartCourseKind == 1) return KartCourseKind;
    if (slot == 0) return KartKindOfChar[Player1Char & 7];
    if (slot == 1 && TwoPlayerMode) return KartKindOfChar[Player2Char & 7];
    for (s32 k = 2; k <= 7; ++k) {
        bool taken = false;
        for (s32 j = 0; j < usedCount; ++j)
            taken = taken || used[j] == k;
        if (!taken) return k;
    }
    return 2;
}

void KartRaceTasksCreate() {
    KartBgCreate();
    KartCourseDisplayCreate();
    KartCourseEntriesCreate();
    // A retried race keeps the level-0 pad ring writer of the race before: one writer only, or
    // the ring would advance twice a step.
    if (g_delayKey) TaskRelease(g_delayKey);
    if (Task* t = TaskNewLinked(0, DelayKeyExec, "delaykeyExec")) {
        t->dest = DelayKeyDestroy;
        g_delayKey = t;
    }
    g_padWrite = 0;
    g_padRead = 0;
    g_padRingKill = 0;
    KartPadDelay = 0;
    KartCreateAll(KartStoryRace);
    if (KartStoryRace && Mission != 3) KartJamaSpawnAll();
    KartRefereeCreate();
    KartGateSignLink = 1; // the new race's gate links its signs again
    KartCameraFrame = 0;
    const s32 players = TwoPlayerMode ? 2 : 1;
    for (s32 i = 0; i < players; ++i) {
        KartCameraStart(i);
        KartActionWindowCreate(&KartWindows[i], TwoPlayerMode ? i + 1 : 0);
    }
    KartHudCreate();
    KartGateVoiceCount = 0;
}

void CartModeFree() {
    SetObjectFree();
    LandManagerFree();
    if (KartStoryRace) KartLimoTexRelease();
    if (g_storyPak) kzReleaseTextureList(g_storyPak);
    g_storyPak = nullptr;
    if (KartStoryRace) {
        FogReset();
        StageFogSwitch(0);
    }
    ParticleCoreTaskRelease();
    if (g_delayKey) TaskRelease(g_delayKey);
    TexTableRelease(nullptr, g_textures);
    if (g_courseTex) kzReleaseTextureList(const_cast<KZS_TEXTURE_LIST*>(g_courseTex));
    ListRelease(g_objModels);
    if (KartSetUpDone) {
        KartExModelsRelease();
        ListRelease(g_bgCart);
        ListRelease(g_bgEnkei);
        KartResultSpritesRelease();
    }
    CameraRelease();
    if (ExtraTask) TaskRelease(ExtraTask);
    HudShown = g_hudShown;
    HudPopupsOn = g_hudPopupsOn;
    KartBoostTextsFree();
    KartIconQuery = nullptr;
    KartDigitSpriteQuery = nullptr;
    g_courseTex = nullptr;
    KartSetUpDone = 0;
    KartSetUpPending = 1;
}

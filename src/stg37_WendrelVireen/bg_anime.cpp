// Stage 37's closing scene (see stg37.h): once the clear switch is pressed, two fixed camera shots
// of 121 and 600 frames with the scene's sounds, then the stage is cleared for player 1.
// The scene's lists, model tables and texture lists come from the data module by name (a missing
// one is logged once and its piece is not drawn).
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_frame.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"

Task* Stage37ClosingTask = nullptr;

namespace {
void Shot(const KZS_VECTOR& pos, const KZS_VECTOR& target) {
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 0;
    cam.pos = pos;
    cam.target = target;
}

enum Name : s32 {
    N_REST, N_FIXED, T_FIRST, T_SECOND, T_THIRD, T_TURN, N_SURFACE, L_SCENE, L_SCENE2, L_SURFACE, N_COUNT
};
const char* const kNames[N_COUNT] = {
    "object_stg37_anime_rest", "object_stg37_anime_fixed", "stg37_anime_models1", "stg37_anime_models2",
    "stg37_anime_models3", "stg37_anime_turn_models", "object_stg37_anime_surface", "texlist_stg37_anime",
    "texlist_stg37_anime2", "texlist_stg37_suimenanim2",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 37 closing scene"};
// The scene's tables are read at the counter: each holds an entry for every frame up to its last.
constexpr u32 kFirstEntries = 66, kSecondEntries = 118, kThirdEntries = 121, kTurnEntries = 20;
void DrawModel(KZS_CHUNK_MODEL* model) {
    if (model) kzDrawModel(model);
}

void Forget(Task* task) {
    if (Stage37ClosingTask == task) Stage37ClosingTask = nullptr;
}
} // namespace

Task* BgAnimeCreate() {
    Task* t = StageTaskCreate(2, BgAnimeExec, "BgAnimeExec");
    if (!t) return nullptr;
    t->disp = BgAnimeDisplay;
    t->disp2 = BgAnimeDisplay2;
    t->dest = Forget;
    t->data1->index = stg37::SCENE_WAIT;
    t->userWord = 0;
    Stage37ClosingTask = t;
    return t;
}

void BgAnimeExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->index >= stg37::SCENE_RUN) {
        void* machine = reinterpret_cast<u8*>(task) + 2;
        void* water = reinterpret_cast<u8*>(task) + 1;
        SeKeep(5, machine, 1, 0, 10);
        SeKeep(22, water, 1, 0, 10);
        SeSetVolume(machine, 5, 50);
        SeSetVolume(water, 22, 25);
    }
    switch (d->index) {
    case stg37::SCENE_WAIT:
        if (!ClearSwitchPressed()) break;
        task->userWord = 0;
        d->index = stg37::SCENE_RUN;
        PlayerPadOn[0] = 0;
        CameraPushMode(0, CAMERA_EASYSET);
        CameraSetAdjust(0, CameraGetLevel(0), 0);
        Shot({-205.0f, 385.0f, -30.0f}, {-270.0f, 215.0f, 25.0f});
        VoiceStart(0, stg37::CLOSING_VOICE);
        break;
    case stg37::SCENE_RUN:
        if (++task->userWord > (u32)stg37::CLOSING_FIRST_SHOT) {
            task->userWord = 0;
            d->index = stg37::SCENE_END;
            Shot({-25.0f, 35.0f, 170.0f}, {80.0f, 110.0f, -5.0f});
        }
        break;
    case stg37::SCENE_END:
        if (++task->userWord == (u32)stg37::CLOSING_SECOND_SHOT) {
            StageClearByPlayer(0);
            CameraReleaseLevel(0, CameraGetLevel(0));
            d->index = stg37::SCENE_IDLE;
        }
        break;
    default:
        break;
    }
}

void BgAnimeDisplay(Task* task) {
    const u32 count = task->userWord;
    switch (task->data1->index) {
    case stg37::SCENE_WAIT:
        if (!((u32)LandAreaMask[0] & 0x2) || !g_ex.SetList(L_SCENE)) break;
        NodeListDraw(static_cast<KZS_OBJECT*>(g_ex.Get(N_REST)));
        break;
    case stg37::SCENE_RUN:
        // The scene frame by frame from the tables the counter indexes.
        if (!g_ex.SetList(L_SCENE)) break;
        if (count < 30)
            DrawModel(g_ex.RootModel(N_FIXED));
        else if (count <= 65)
            DrawModel(g_ex.Entry<KZS_CHUNK_MODEL>(T_FIRST, count, kFirstEntries));
        if (count >= 103 && count <= 117)
            DrawModel(g_ex.Entry<KZS_CHUNK_MODEL>(T_SECOND, count, kSecondEntries));
        if (count >= 105 && count <= 120 && g_ex.SetList(L_SCENE2))
            DrawModel(g_ex.Entry<KZS_CHUNK_MODEL>(T_THIRD, count, kThirdEntries));
        break;
    default:
        break;
    }
}

void BgAnimeDisplay2(Task* task) {
    if (task->data1->index < stg37::SCENE_END) return;
    const u32 frame = (u32)GameFrameCount;
    if (KZS_CHUNK_MODEL* m = g_ex.Entry<KZS_CHUNK_MODEL>(T_TURN, frame % kTurnEntries, kTurnEntries);
        m && g_ex.SetList(L_SCENE) && kzPushMatrix()) {
        for (s32 i = 0; i < 3; i++) {
            kzRotateY(kzMatrixStack.current, 0x4000);
            kzDrawModel(m);
        }
        kzPopMatrix();
    }
    // The water surface rises 10 over the 600 frames of the second shot.
    if (!((u32)LandAreaMask[0] & 0x2) || !g_ex.SetList(L_SURFACE) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, 0.0f, (f32)task->userWord / 600.0f * 10.0f, 0.0f);
    NodeDrawTexId(static_cast<KZS_OBJECT*>(g_ex.Get(N_SURFACE)), (s32)(frame % 14));
    kzPopMatrix();
}

// The two-player stages' shared pieces (see stage_2p.h): the battle-music rows and their rule,
// the "BgExec" task pattern, the hide test and the camera-following sky.
#include "src/stage_2p.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/playersub.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stage_play.h"
#include "src/task_disp.h"

namespace {
// Holds what the two-player stages have in common. BattleMusicStart, run as a task, looks up the
// current stage's row and hands it to BattleMusicStep, which compares the start-pose counters with
// the row and starts or stops the music. The background half creates a stage's drawing task and
// draws a sky centred on the current screen's camera, with fog switched off around the draw unless
// the sky keeps it. The remaining helpers set up damage smoke and hunt tables.
constexpr s16 COUNTDOWN = BATTLE_MUSIC_COUNTDOWN;

// Where each stage's battle music starts. The one-player stages' rows (3, 4, 6, 14, 15) count
// phase 255 as before the start; of the arenas only 51 and 54 do.
const BattleMusicRow kBattleMusic[] = {
    {3, 1, 118, 1, 0, "g_fores.adx"},   {4, 1, 10, 1, 0, "btl_wj.adx"},
    {6, COUNTDOWN, 198, 0, 0, "s_rail.adx"}, {14, 0, 30, 1, 0, "btl_rh.adx"},
    {15, 1, 29, 1, 0, "btl_wb.adx"},    {39, 0, 74, 0, 0, "m_street.adx"},
    {45, 0, 2, 0, 0, "btl_so.adx"},     {47, 0, 12, 0, 0, "btl_hb.adx"},
    {48, 0, 12, 0, 0, "btl_hb.adx"},    {51, 1, 29, 1, 0, "btl_wb.adx"},
    {52, 1, 35, 0, 0, "btl_ce.adx"},    {53, 0, 14, 0, 0, "f_errun.adx"},
    {54, 1, 57, 1, 0, "btl_pc.adx"},    {57, COUNTDOWN, 185, 0, 0, "btl_mh.adx"},
    {58, 1, 26, 0, 0, "btl_ig.adx"},
};

// Last stage warned about, so a task that runs step after step logs a missing row once; -1 stands
// for none yet.
s32 g_missingRowStage = -1;

bool BothPosing() {
    const TaskData1* a = PlayerData1Tbl[0];
    const TaskData1* b = PlayerData1Tbl[1];
    return a && b && a->action == 54 && b->action == 54;
}
} // namespace

const BattleMusicRow* BattleMusicRowOf(s32 stage) {
    for (const BattleMusicRow& r : kBattleMusic)
        if (r.stage == stage) return &r;
    return nullptr;
}

void BattleMusicStep(const BattleMusicRow& row) {
    if (StageLoopState == 7) {
        MusicStop();
        return;
    }
    if (StageLoopState != 16 || !BothPosing()) return;
    if (row.phase == COUNTDOWN) {
        // Larger countdown values count as earlier: for stage 6 the music is stopped at 199,
        // started at 198 and left alone at 197.
        if (PoseStart2PCountdown == row.frame) {
            StageMusicStart(row.music);
        } else if (PoseStart2PCountdown > row.frame) {
            MusicStop();
        }
        return;
    }
    const s32 phase = PoseStart2PState;
    const s32 frame = PoseStart2PCounter;
    if (phase == row.phase && frame == row.frame) {
        StageMusicStart(row.music);
        return;
    }
    // Phase 255 precedes the poses yet is larger than a row's phase, so it needs its own test. For
    // stage 4, whose row is phase 1 frame 10, phase 0 and phase 1 frame 9 are before the start,
    // while frame 11 leaves the music running.
    const bool before = phase == 255 ? row.stop255 != 0 : phase < row.phase || (phase == row.phase && frame < row.frame);
    if (before) MusicStop();
}

void BattleMusicStart(Task*) {
    const BattleMusicRow* row = BattleMusicRowOf(StageNumber);
    if (!row) {
        if (g_missingRowStage != StageNumber) {
            g_missingRowStage = StageNumber;
            GameLogWarn("BgmStart: stage %d has no battle music", (int)StageNumber);
        }
        return;
    }
    BattleMusicStep(*row);
}

const StageLightRecord TwoPlayerLightA = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord TwoPlayerLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}};

void TwoPlayerBrokenDownSmoke() {
    BrokenDownSmokeCreate();
    if (PlayerData1Tbl[1])
        FootstepTaskCreate(FOOTSTEP_BLACKSMOKE, 1, "BrokenDownSmokeExec", BlackSmokeWatchExec, BlackSmokeWatchFree);
}

Task* TwoPlayerBgExecCreate(const TwoPlayerBgRow& row, s32 level, const char* name) {
    // A null exec or destructor becomes NullRoutine, while the displays are stored as given, null
    // included.
    Task* t = StageTaskCreate(level, row.exec ? row.exec : NullRoutine, name);
    if (!t) return nullptr;
    t->disp = row.disp;
    t->disp2 = row.disp2;
    t->disp3 = row.disp3;
    t->dest = row.dest ? row.dest : NullRoutine;
    return t;
}

bool TwoPlayerScreenHidden() {
    return TaskLevelsHiddenHere() != 0;
}

const CameraView* TwoPlayerScreenCamera() {
    return CameraViewDrawn();
}

bool TwoPlayerSkyDraw(TwoPlayerSky& sky) {
    if (!sky.tree && !sky.mesh) {
        if (!sky.missingLogged) {
            sky.missingLogged = 1;
            GameLogWarn("BgExec: stage %d has no sky model", (int)StageNumber);
        }
        return false;
    }
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v) return false;
    // A list of its own that holds no texture (its archive did not load; the load said so) would
    // draw the sky untextured: nothing is drawn.
    if (sky.textures && !DataTextureListHolds(sky.textures, "two-player sky")) return false;
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    if (!sky.keepFog) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    if (kzPushMatrix()) {
        // The height is an offset from the camera or an absolute y: with height 100 and camera y
        // 50 the sky sits at 150 or at 100. Following x and z keeps the viewer from moving nearer
        // to its edge.
        kzTranslate(kzMatrixStack.current, v->pos.x, sky.atCameraHeight ? v->pos.y + sky.height : sky.height, v->pos.z);
        if (sky.scale.x != 0.0f) kzScale(sky.scale.x, sky.scale.y, sky.scale.z);
        if (sky.textures) kzSetTextureList(sky.textures); // holds its textures (above)
        // The tree wins when both models are set.
        if (sky.tree) {
            kzSetDrawMatrices();
            kzDrawObjectCallback(sky.tree, kzChunkNodeDraw);
        } else {
            kzDrawMeshObject(sky.mesh);
        }
        kzPopMatrix();
    }
    // This stands outside the push test, so the saved fog state returns even when no matrix could
    // be pushed.
    if (!sky.keepFog) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
    return true;
}

void TwoPlayerHuntTablesSet(s32 routeStage, PathData** routes, s32 routeCount, const char* texts) {
    // Reads routes[0] whatever the count, so the array needs at least one entry. Loading comes
    // first because the tables are then given the same array.
    StageHuntRoutesLoad(routeStage, routes[0], routeCount, 0);
    HuntStageTablesSet(HuntHintTable, texts, routes, routeCount);
}

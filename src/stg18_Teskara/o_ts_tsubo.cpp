// Stage 18's warp rings, pots and splash (see o_ts_tsubo.h).
#include "src/stg18_Teskara/o_ts_tsubo.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stg16_Koruna/o_wc_warp.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/stg18_Teskara/stg18_warp.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// The pot, small pot and the splash's frames (each with its own texture list) from the data
// module.
DataExportCache g_pot, g_smallPot, g_splash[SHIBUKI_FRAMES];
// Indexed by the splash task's timer, so the names must stay in playing order and number exactly
// SHIBUKI_FRAMES. With fewer names the rest of the array would be null pointers.
const char* const kSplash[SHIBUKI_FRAMES] = {
    "object_stg18_splash00",
    "object_stg18_splash01",
    "object_stg18_splash02",
    "object_stg18_splash03",
    "object_stg18_splash04",
    "object_stg18_splash05",
    "object_stg18_splash06",
    "object_stg18_splash07",
    "object_stg18_splash08",
    "object_stg18_splash09",
    "object_stg18_splash10",
    "object_stg18_splash11",
    "object_stg18_splash12",
    "object_stg18_splash13",
    "object_stg18_splash14",
    "object_stg18_splash15",
    "object_stg18_splash16",
    "object_stg18_splash17",
    "object_stg18_splash18",
    "object_stg18_splash19",
    "object_stg18_splash20",
    "object_stg18_splash21",
    "object_stg18_splash22",
    "object_stg18_splash23",
    "object_stg18_splash24",
    "object_stg18_splash25",
    "object_stg18_splash26",
    "object_stg18_splash27",
    "object_stg18_splash28",
    "object_stg18_splash29",
    "object_stg18_splash30"};
// Each splash frame's own texture list.
DataExportCache g_splashTex[SHIBUKI_FRAMES];
// Runs in step with kSplash: entry f holds the textures for model f, and EffectShibukiDisplay uses
// the same f for both.
const char* const kSplashTex[SHIBUKI_FRAMES] = {
    "texlist_stg18_splash00",
    "texlist_stg18_splash01",
    "texlist_stg18_splash02",
    "texlist_stg18_splash03",
    "texlist_stg18_splash04",
    "texlist_stg18_splash05",
    "texlist_stg18_splash06",
    "texlist_stg18_splash07",
    "texlist_stg18_splash08",
    "texlist_stg18_splash09",
    "texlist_stg18_splash10",
    "texlist_stg18_splash11",
    "texlist_stg18_splash12",
    "texlist_stg18_splash13",
    "texlist_stg18_splash14",
    "texlist_stg18_splash15",
    "texlist_stg18_splash16",
    "texlist_stg18_splash17",
    "texlist_stg18_splash18",
    "texlist_stg18_splash19",
    "texlist_stg18_splash20",
    "texlist_stg18_splash21",
    "texlist_stg18_splash22",
    "texlist_stg18_splash23",
    "texlist_stg18_splash24",
    "texlist_stg18_splash25",
    "texlist_stg18_splash26",
    "texlist_stg18_splash27",
    "texlist_stg18_splash28",
    "texlist_stg18_splash29",
    "texlist_stg18_splash30"};
// The pots' lists, the pot's six-piece tree and the warp rings' two looks, from the data module.
// Each display draws only with its own list: without it, it would take whatever list an earlier
// display left current.
DataExportCache g_potTex, g_smallTex, g_potParts, g_warp[2], g_warpTex[2];
const char* const kWarp[2] = {"object_stg18_warp0", "object_stg18_warp1"};
const char* const kWarpTex[2] = {"texlist_stg18_warp0", "texlist_stg18_warp1"};
// Size of the parts array in TsuboBreak and the limit given to CrashPartsFromTree, so both change
// together.
constexpr s32 kPotPieces = 6;
constexpr s8 kBreakVolume = 100;

// Opens a matrix level at the object's position, turned by its Y angle. On true the caller owes
// one kzPopMatrix; on false nothing was pushed and it must not pop.
bool Push(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

// Throws the pot's pieces and marks the set entry so the pot stays broken. The ground height under
// the pot is probed from one unit above its position and handed to the pieces. If the tree yields
// no parts the pieces are skipped, but the mark is still made.
void TsuboBreak(Task* task) {
    const TaskData1* d = task->data1;
    const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
    const KZS_VECTOR start = {0.0f, 0.3f, 0.0f};
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_potTex, "texlist_stg18_tsubo", "TSUBO"));
    CrashPart parts[kPotPieces] = {};
    const s32 n = CrashPartsFromTree(
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_potParts, "object_stg18_tsubo_parts", "TSUBO")), list, parts,
        kPotPieces);
    if (n > 0) CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.35f, 0.7f, &start, h, 80);
    // TsuboCreate reads this byte when the object is made again and then starts it as
    // TSUBO_BROKEN.
    if (task->setStatus) task->setStatus->userByte = 1;
}
} // namespace

// A culled task returns before any set-up. The display is assigned after WarpHoleSetUp, so
// WarpDisplay is what remains whatever the shared set-up assigns.
void stg18::WarpCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = Stage18WarpExec;
    WarpHoleSetUp(task);
    task->disp = WarpDisplay;
}

// The ring as stage 16's holes are drawn, in its own looks.
void stg18::WarpDisplay(Task* task) {
    WarpRingDraw(task, g_warp, kWarp, g_warpTex, kWarpTex);
}

// A pot already marked broken still gets its exec and display, but no collision shapes; both
// routines then return early on its action.
void stg18::TsuboCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, TsuboExec, TsuboDisplay);
    // 255 in index means that no change of state is waiting. It is set before the broken check so
    // that both kinds of pot start without a request.
    d->index = 255;
    if (task->setStatus && task->setStatus->userByte) {
        d->action = TSUBO_BROKEN;
        return;
    }
    d->action = TSUBO_WHOLE;
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, 20.0f, 0.0f}, 15.0f, 15.0f, 10.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 0.0f, 0, {0, 0, 0}}};
    ColliAttach(task, shapes, 2, 4);
}

// A new state is requested through index and taken over at the next run. On the frame of the hit,
// action is still TSUBO_WHOLE, so TsuboDisplay may draw the pot once more; the next run copies 1
// into action and returns.
void stg18::TsuboExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (d->index != 255) {
        d->action = d->index;
        d->index = 255;
    }
    if (d->action != TSUBO_WHOLE) return;
    // The hit stays null when nothing touched the pot, which sends control to the enlisting
    // branch.
    const ColliHit* hit = ColliHitCount(task) > 0 ? ColliHitByPlayer(task) : nullptr;
    if (hit && HunterAttackCheck(hit->other)) {
        TsuboBreak(task);
        d->index = TSUBO_BROKEN;
        SeStart(7, task, 0, 0);
        SeSetVolume(task, -1, kBreakVolume);
        VibStart(TaskPlayerNumber(hit->other), 7, 0, 3);
    } else {
        // The shapes are entered again on each run that leaves the pot whole. The run that breaks
        // it skips this, so the pot is not offered for another hit.
        ColliEnlist(task);
    }
}

// Push comes last in the condition, so a failure of the earlier tests returns with the matrix
// stack untouched.
void stg18::TsuboDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (d->action != TSUBO_WHOLE || !DataTextureListSetOnce(&g_potTex, "texlist_stg18_tsubo", "TSUBO") || !Push(d))
        return;
    kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pot, "mesh_stg18_tsubo", "TSUBO")));
    kzPopMatrix();
}

void stg18::MiniTsuboCreate(Task* task) {
    if (ComObjCull(task)) return;
    HoldableAnimalStart(task, HoldableAnimalExec, MiniTsuboDisplay, HoldableSmallShapes, 0x1000);
}

// As in TsuboDisplay, the texture list is chosen before the push, and a missing list means no pot
// is drawn.
void stg18::MiniTsuboDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!DataTextureListSetOnce(&g_smallTex, "texlist_stg18_tsubo_small", "MINITSUBO") || !Push(d)) return;
    kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_smallPot, "mesh_stg18_tsubo_small", "MINITSUBO")));
    kzPopMatrix();
}

// Starts a splash of the given size at the point, which is copied and need not outlive the call.
// Returns null when no task can be made.
Task* stg18::EffectShibukiCreate(const KZS_VECTOR* point, f32 size) {
    Task* t = StageTaskCreate(1, EffectShibukiExec, "EffectShibukiExec");
    if (!t) return nullptr;
    t->disp2 = EffectShibukiDisplay;
    t->dest = NullRoutine;
    t->data1->pos = *point;
    t->data1->scale = {size, size, size};
    t->data1->timer = 0;
    return t;
}

// The count goes up before the test, so on the 31st run the timer becomes 31 and TaskRelease takes
// over as exec for the following run.
void stg18::EffectShibukiExec(Task* task) {
    if (++task->data1->timer >= SHIBUKI_FRAMES) task->exec = TaskRelease;
}

// Draws the model and texture list chosen by the timer. The range test must come before both
// lookups, because the timer already stands at 31 while the task waits for its release.
void stg18::EffectShibukiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 f = d->timer;
    if (f < 0 || f >= SHIBUKI_FRAMES || !DataTextureListSetOnce(&g_splashTex[f], kSplashTex[f], "splash") ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    const s32 s = CameraCurScreen;
    // Turning by the view's Y angle keeps the flat direction of the splash tied to the camera.
    // Without a valid view the splash is drawn unturned.
    if (s >= 0 && s < 4 && CameraViewPtr[s]) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)CameraViewPtr[s]->ang[1]);
    // One component is enough, since EffectShibukiCreate stores the same size in all three.
    DrawModelUniform(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_splash[f], kSplash[f], "splash")), d->scale.x);
    kzPopMatrix();
}

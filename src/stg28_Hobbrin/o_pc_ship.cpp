// The ship (see o_pc_ship.h).
#include "src/stg28_Hobbrin/o_pc_ship.h"

#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
constexpr SeId kEngine = 10;

// Per kind the data module's model tree, its looping motion and its texture list.
constexpr const char* kUser = "SHIP";
DataExportCache g_tree[2], g_motion[2], g_tex[2];
const char* const kTreeNames[2] = {"object_stg28_ship0", "object_stg28_ship1"};
const char* const kMotionNames[2] = {"motion_stg28_ship0", "motion_stg28_ship1"};
const char* const kListNames[2] = {"texlist_stg28_ship0", "texlist_stg28_ship1"};

// The result, 0 or 1, indexes the tree, motion and texture list tables alike, so their entries
// must stay in the same order.
s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}

// The frame is a float stored as raw bits in the task's integer word. Copying the bytes avoids an
// aliasing violation; a plain integer written to that word would be read back as a wrong frame, so
// go through SetFrame.
f32 Frame(const Task* t) {
    f32 f;
    std::memcpy(&f, &t->userWord, sizeof f);
    return f;
}
void SetFrame(Task* t, f32 f) {
    std::memcpy(&t->userWord, &f, sizeof f);
}
} // namespace

// Between the two distances the volume falls linearly from 85 to -25. With 1500 and 3500, distance
// 2500 gives 1000 / 2000 x 110 - 25 = 30. The division is reached only with nearD < d < farD, so
// the divisor is above 0.
bool ShipEngineVolumeIn(f32 d, f32 nearD, f32 farD, s32* volume) {
    // Written as a negated test so that a NaN distance is refused too. The caller's volume is left
    // unwritten on false.
    if (!(d < farD)) return false;
    *volume = d <= nearD ? 85 : (s32)((farD - d) / (farD - nearD) * 110.0f - 25.0f);
    return true;
}

bool ShipEngineVolume(f32 d, s32* volume) {
    return ShipEngineVolumeIn(d, 1500.0f, 3500.0f, volume);
}

// The overshoot is dropped at either end rather than carried over. With 60 frames the last is 59:
// at rate 0, frame 58.8 steps to 59.467 and becomes 0; at rate -2, frame 0.3 steps to -0.367 and
// becomes 59.
f32 ShipFrameStep(f32 frame, f32 rate, s32 frameCount) {
    const f32 last = (f32)frameCount - 1.0f;
    f32 f = frame + (SetParamFloat(rate) + 1.0f) * 0.667f;
    if (f > last) f = 0.0f;
    if (f < 0.0f) f = last;
    return f;
}

void ShipDraw(const TaskData1* d, f32 frame, KZS_OBJECT* tree, const KZS_MOTION* motion, KZS_TEXTURE_LIST* tex) {
    if (!d || !tree || !kzPushMatrix()) return;
    const f32 s = SetParamFloat(d->scale.x) + 1.0f;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(tex);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(tree->model);
    const f32 radius = model ? model->radius : 0.0f;
    // The radius is changed in the loaded model itself, which other ships of the kind share, so it
    // must be put back after the draw; otherwise it would be scaled again on each draw.
    if (model) model->radius = radius * s;
    // Applied after the translation and the turn, so it scales the ship about its own origin and
    // leaves its position alone.
    kzScale(s, s, s);
    // Each node through the plain node draw: the tree walk alone uses whatever node routine the
    // last draw left.
    kzDrawMotion(motion, tree, frame);
    if (model) model->radius = radius;
    kzPopMatrix();
}

KZS_MOTION* ShipMotion(s32 kind) {
    // The mask keeps any kind passed in within the two table entries.
    return static_cast<KZS_MOTION*>(DataExportOnce(&g_motion[kind & 1], kMotionNames[kind & 1], kUser));
}

void Stage28ShipCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The looping motion starts at frame 0, written through SetFrame so that the word holds a
    // valid float before the first step or draw.
    StageObjectStart(task, Stage28ShipExec, Stage28ShipDisplay);
    SetFrame(task, 0.0f);
}

void Stage28ShipExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Only slot 0 is measured. Without that player, or out of range, neither sound call is made in
    // this frame, while the motion below still advances.
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        s32 volume;
        if (ShipEngineVolume(kzDistance(&p->pos, &d->pos), &volume)) {
            // The volume runs from -25 to 85, so the narrowing to s8 loses nothing.
            SeKeep(kEngine, task, 1, (s8)volume, 15);
            SeSetVolume(task, -1, (s8)volume);
        }
    }
    // Without its motion the frame stays at 0.
    if (const KZS_MOTION* m = ShipMotion(Kind(d))) SetFrame(task, ShipFrameStep(Frame(task), d->scale.y, (s32)m->frameCount));
}

void Stage28ShipDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 kind = Kind(d);
    // A missing tree needs no test here, because ShipDraw returns on null before it pushes a
    // matrix.
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_tree[kind], kTreeNames[kind], kUser));
    const KZS_MOTION* motion = ShipMotion(kind);
    // Drawn only with its kind's own list holding its textures: without them the tree would come
    // out untextured.
    KZS_TEXTURE_LIST* tex = DataTextureListLoaded(&g_tex[kind], kListNames[kind], kUser);
    if (!tex) return;
    ShipDraw(d, Frame(task), tree, motion, tex);
}

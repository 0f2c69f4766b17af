// Stage 37's cover at the shaft (see stg37.h): closed until switch 4 is turned on, then a
// 480-frame camera scene in which player 1 reads no pad and cannot be hurt, after which the
// cover's collision becomes the open cover's. Also the collision tasks it owns ("BgColiExec").
// The cover's three collision templates (closed cover, plate, open cover), the drawn lists, trees,
// motion and light models come from the data module by name (a missing one is logged once: its
// piece is not drawn, a missing template takes no land slot).
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/o_switch.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"

Task* Stage37CoverTask = nullptr;

namespace {
constexpr f32 kClosedRadius = 54.1f;
constexpr f32 kPlateRadius = 80.0f;

// The collision templates: 0 the closed cover, 1 the plate, 2 the open cover.
const KZS_OBJECT* Template(s32 which) {
    static DataExportCache cache[3];
    static const char* const kNames[3] = {"object_stg37_cl_cover_closed", "object_stg37_cl_cover_plate",
                                          "object_stg37_cl_cover_open"};
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&cache[which], kNames[which], "stage 37 cover"));
}

Task* PartA(const Task* t) {
    return t ? SlotAs<Task*>(t->work16) : nullptr;
}
Task* PartB(const Task* t) {
    return t ? SlotAs<Task*>(t->work64) : nullptr;
}
void SetA(Task* t, Task* a) {
    SlotSet(t->work16, a);
}
void SetB(Task* t, Task* b) {
    SlotSet(t->work64, b);
}

KZS_VECTOR g_keptPos = {0.0f, 0.0f, 0.0f};
KZS_VECTOR g_keptTarget = {0.0f, 0.0f, 0.0f};

void Begin(Task* task) {
    PlayerPadOn[0] = 0;
    if (TaskData1* p = PlayerData1Tbl[0]) p->timer = 1;
    task->userWord = 0;
    task->data1->index = stg37::SCENE_RUN;
    if (const CameraView* v = CameraViewPtr[0]) {
        g_keptPos = v->pos;
        g_keptTarget = v->target;
    }
    if (CameraGetLevel(0) < 15) CameraSetMode(0, CameraGetLevel(0) + 1, CAMERA_EASYSET);
    CameraSetAdjust(0, CameraGetLevel(0), 0);
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 0;
    cam.pos = {60.0f, 130.0f, 180.0f};
    cam.target = {10.0f, 10.0f, 0.0f};
    WendrelMessageOpen(stg37::LINE_COVER);
}

void Open(Task* task) {
    PlayerPadOn[0] = 1;
    if (TaskData1* p = PlayerData1Tbl[0]) p->timer = 0;
    CameraWorkRec& cam = CameraEasySet[0];
    cam.pos = g_keptPos;
    cam.target = g_keptTarget;
    task->data1->index = stg37::SCENE_END;
    if (Task* a = PartA(task)) {
        BgColiDestroy(a);
        const KZS_OBJECT* open = Template(2);
        if (KZS_OBJECT* slot = open ? LandSlotNew() : nullptr) {
            LandNodeCopy(slot, open);
            slot->evalFlags &= ~1u;
            LandSlotKeep(a, slot);
            DynColliAdd(LodFlagsForDistance(kPlateRadius) | 0x81u, slot, a);
            SlotSet(a->userWord, kPlateRadius);
        }
    }
    if (Task* b = PartB(task)) {
        b->exec = TaskRelease;
        SetB(task, nullptr);
    }
}
} // namespace

Task* BgColiExecCreate(const KZS_OBJECT* shape, f32 radius, u32 flags) {
    if (!shape) return nullptr;
    KZS_OBJECT* slot = LandSlotNew();
    if (!slot) return nullptr;
    Task* t = StageTaskCreate(2, BgColiExec, "BgColiExec");
    if (!t) {
        LandSlotFree(slot);
        return nullptr;
    }
    t->dest = BgColiDestroy;
    LandNodeCopy(slot, shape);
    slot->evalFlags &= ~1u;
    LandSlotKeep(t, slot);
    DynColliAdd(flags, slot, t);
    SlotSet(t->userWord, radius);
    return t;
}

void BgColiExec(Task* task) {
    if (task->data1) task->data1->status |= 0x100;
}

void BgColiDestroy(Task* task) {
    LandSlotDestroy(task);
}

Task* BgCoverOpenCreate() {
    Task* t = StageTaskCreate(2, BgCoverOpenExec, "BgCoverOpenExec");
    if (!t) return nullptr;
    t->disp = BgCoverOpenDisplay;
    t->disp2 = BgCoverOpenDisplay2;
    t->dest = BgCoverOpenDestroy;
    SetA(t, BgColiExecCreate(Template(0), kClosedRadius, LodFlagsForDistance(kClosedRadius) | 1u));
    SetB(t, BgColiExecCreate(Template(1), kPlateRadius, LodFlagsForDistance(kPlateRadius) | 0x81u));
    t->data1->index = stg37::SCENE_WAIT;
    t->userWord = 0;
    Stage37CoverTask = t;
    return t;
}

void BgCoverOpenExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->index) {
    case stg37::SCENE_WAIT:
        if (SwitchFlags[stg37::COVER_SWITCH] & SWITCH_ON) Begin(task);
        break;
    case stg37::SCENE_RUN:
        if (TaskData1* p = PlayerData1Tbl[0]) p->timer = 1;
        if (++task->userWord == (u32)stg37::COVER_FRAMES) Open(task);
        break;
    case stg37::SCENE_END:
        CameraReleaseLevel(0, CameraGetLevel(0));
        d->index = stg37::SCENE_IDLE;
        break;
    default:
        break;
    }
}

void BgCoverOpenDestroy(Task* task) {
    SetA(task, nullptr);
    SetB(task, nullptr);
    if (Stage37CoverTask == task) Stage37CoverTask = nullptr;
}

namespace {
enum Name : s32 {
    N_NODES,
    N_CLOSED,
    N_OPENING,
    N_OPENING_MOTION,
    N_OPEN,
    N_LIGHT1,
    N_LIGHT2,
    T_LIGHT,
    L_COVER,
    L_LIGHT,
    N_COUNT
};
const char* const kNames[N_COUNT] = {
    "object_stg37_cover_nodes",   "object_stg37_cover_closed", "object_stg37_cover_opening",
    "motion_stg37_cover_opening", "object_stg37_cover_open",   "object_stg37_cover_light1",
    "object_stg37_cover_light2",  "stg37_cover_light_models",  "texlist_stg37_cover",
    "texlist_stg37_cover_light",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 37 cover"};
bool In(u32 area) {
    return ((u32)LandAreaMask[0] & area) != 0;
}
void DrawTree(s32 n) {
    if (KZS_OBJECT* o = g_ex.Object(n)) kzDrawObject(o);
}
} // namespace

void BgCoverOpenDisplay(Task* task) {
    if (!g_ex.SetList(L_COVER)) return;
    switch (task->data1->index) {
    case stg37::SCENE_WAIT:
        if (In(0x2)) NodeListDraw(g_ex.Object(N_NODES));
        if (In(0x6)) DrawTree(N_CLOSED);
        break;
    case stg37::SCENE_RUN: {
        // Still for 120 frames, then a frame a frame up to the count 150, then the last frame.
        const auto* motion = static_cast<const KZS_MOTION*>(g_ex.Get(N_OPENING_MOTION));
        KZS_OBJECT* tree = g_ex.Object(N_OPENING);
        if (!motion || !tree) break;
        const u32 count = task->userWord;
        const f32 frame = count < 120    ? 0.0f
                          : count <= 150 ? (f32)(count - 120)
                                         : (f32)(NodeMotionFrames(motion) - 1);
        kzDrawMotion(motion, tree, frame);
        break;
    }
    default:
        if (In(0x6)) DrawTree(N_OPEN);
        break;
    }
}

void BgCoverOpenDisplay2(Task* task) {
    const u8 state = task->data1->index;
    if (!(state == stg37::SCENE_WAIT || (state == stg37::SCENE_RUN && task->userWord < 60)) || !In(0x6)) return;
    if (!g_ex.Get(T_LIGHT)) return;
    // The light runs a 120-frame cycle: list 2 with the table's second half, then list 1 with its
    // first half; an entry past the table's segment draws nothing.
    const u32 frame = (u32)GameFrameCount;
    const bool second = frame % 120 < 60;
    auto* model = g_ex.Entry<KZS_CHUNK_MODEL>(T_LIGHT, frame % 60 + (second ? 60 : 0), 120);
    if (!g_ex.SetList(L_LIGHT)) return;
    NodeTranslucentPass pass;
    NodeListDrawModel(g_ex.Object(second ? N_LIGHT2 : N_LIGHT1), model);
}

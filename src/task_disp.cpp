// Task display passes over the level rings and child rings.
#include "src/task_disp.h"

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/screen_fade.h"
#include "src/stage_play.h"

// Draws a frame by walking the task rings once per display slot, in an order that decides what
// lies over what. Each whole-frame entry begins the frame, runs the special pass once and then the
// per-screen passes. Plain slots go through one recursive walk that takes children right after
// their parent, while the third slot is depth-sorted or queued for late drawing on every level
// except 1. The passes talk to the draw code through globals (mesh mask, fog, draw-mode and shader
// locks), so each pass must put back what it changes before the next begins.
u8 ObjectLevelsHidden;
u8 SplitDrawSingle;
// An alias, not a copy: writing it sets or clears ShaderModeLock itself.
u8& TaskDrawExtraActive = ShaderModeLock;

static const char kTaskSource[] = "..\\..\\src\\task.c";
// The top ring is depth 0, so child rings down to depth 64 are drawn and depth 65 is refused. The
// length limit ends a walk whose links never lead back to its first task.
enum { WALK_DEPTH_MAX = 64, RING_LENGTH_MAX = 1 << 20 };

static TaskRoutine SlotOf(const Task* t, s32 slot) {
    switch (slot) {
    case TASK_DISP:
        return t->disp;
    case TASK_DISP2:
        return t->disp2;
    case TASK_DISP3:
        return t->disp3;
    case TASK_DISP4:
        return t->disp4;
    case TASK_DISP5:
        return t->disp5;
    case TASK_DISP_EXTRA:
        return t->dispExtra;
    default:
        return nullptr;
    }
}

static void Walk(Task* first, s32 slot, s32 depth) {
    if (!first) return;
    if (depth > WALK_DEPTH_MAX) {
        GameLogRefuse("display", "TaskDisplayRing: child rings deeper than %d", WALK_DEPTH_MAX);
        return;
    }
    Task* t = first;
    s32 n = 0;
    do {
        // Read before the call because TaskRelease nulls the links of the task it frees; a routine
        // that releases its own task would otherwise cut the walk short.
        Task* next = t->next;
        TaskRoutine r = SlotOf(t, slot);
        TaskCurrentRoutine = r;
        if (r) r(t);
        TaskCurrentRoutine = nullptr;
        if (t->child) Walk(t->child, slot, depth + 1);
        t = next;
    } while (t && t != first && ++n < RING_LENGTH_MAX);
}

void TaskDisplayRing(Task* first, s32 slot) {
    Walk(first, slot, 0);
}

static void Level(s32 level, s32 slot) {
    Walk(TaskLevelHeads[level], slot, 0);
}

s32 TaskLevelsHiddenHere() {
    switch (ObjectLevelsHidden) {
    case 1:
        return CameraCurScreen == 0;
    case 2:
        return CameraCurScreen == 1;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Depth-sorted third pass

void TaskDrawRingSorted(Task* first) {
    // Counts the eligible tasks first to size both arrays, then fills, sorts and draws. A task
    // needs data1 as well as disp3, since its position gives the depth; the children of a task
    // left out are not visited either. If an allocation fails, the ring is not drawn in this pass.
    if (!first) return;
    s32 count = 0, n = 0;
    Task* t = first;
    do {
        if (t->disp3 && t->data1) count++;
        t = t->next;
    } while (t && t != first && ++n < RING_LENGTH_MAX);
    if (count == 0) return;

    f32* depth = (f32*)MemCallocG((u32)count, sizeof(f32), kTaskSource, 1927);
    if (!depth) return;
    Task** tasks = (Task**)MemAllocG((u32)count * sizeof(Task*), kTaskSource, 1930);
    if (!tasks) {
        MemFreeG(depth, kTaskSource, 1932);
        return;
    }
    s32 k = 0;
    n = 0;
    t = first;
    do {
        if (t->disp3 && t->data1 && k < count) {
            // Without a current matrix the depth stays 0 for every task, and the sort then leaves
            // ring order untouched.
            KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
            if (kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &v, &t->data1->pos, 0);
            depth[k] = v.z;
            tasks[k] = t;
            k++;
        }
        t = t->next;
    } while (t && t != first && ++n < RING_LENGTH_MAX);

    // Bidirectional bubble sort on strict inequality: equal depths keep their ring order.
    s32 lo = 0, hi = k - 1;
    auto swap = [&](s32 i, s32 j) {
        f32 d = depth[i];
        depth[i] = depth[j];
        depth[j] = d;
        Task* x = tasks[i];
        tasks[i] = tasks[j];
        tasks[j] = x;
    };
    while (lo < hi) {
        s32 last = -1;
        for (s32 i = lo; i < hi; i++)
            if (depth[i + 1] < depth[i]) swap(i, i + 1), last = i;
        if (last < 0) break;
        // Everything past the last swap is already in place, so the range shrinks to it. Depths 3,
        // 1, 2 become 1, 3, 2 and then 1, 2, 3 with the last swap at 1; hi becomes 1, the backward
        // sweep swaps nothing and the sort ends.
        hi = last;
        last = -1;
        for (s32 i = hi; i > lo; i--)
            if (depth[i - 1] > depth[i]) swap(i - 1, i), last = i;
        if (last < 0) break;
        lo = last;
    }

    for (s32 i = 0; i < k; i++) {
        Task* task = tasks[i];
        // Tested again because an earlier draw in this loop may have released the task, which
        // clears its display slots.
        if (task->disp3) task->disp3(task);
        // Children follow their parent in ring order; they are not depth-sorted themselves.
        if (task->child) Walk(task->child, TASK_DISP3, 1);
    }
    MemFreeG(depth, kTaskSource, 1998);
    MemFreeG(tasks, kTaskSource, 1999);
}

// ---------------------------------------------------------------------------------------------
// Passes of one screen

static void LevelsTwoToFive(s32 slot) {
    if (TaskLevelsHiddenHere()) return;
    for (s32 level = 2; level <= 5; level++)
        Level(level, slot);
}

static void QueueLateLevel(Task* first) {
    if (!first) return;
    Task* t = first;
    s32 n = 0;
    do {
        if (t->disp3 && t->data1) LateDrawTask(t, -1.0f);
        t = t->next;
    } while (t && t != first && ++n < RING_LENGTH_MAX);
}

void TaskDrawPasses() {
    MeshSetMask = 3;
    Level(0, TASK_DISP);
    MeshSetMask = 1;
    Level(1, TASK_DISP);
    MeshSetMask = 3;
    LevelsTwoToFive(TASK_DISP);

    // Stays 2 through all the later passes, until the end of the function returns it to 3.
    MeshSetMask = 2;
    TaskDrawRingSorted(TaskLevelHeads[0]);
    Level(1, TASK_DISP3);

    if (!TaskLevelsHiddenHere()) {
        // With a late list, levels 2-5 are queued together and flushed once. Without one, each
        // level is sorted by itself, so depth order holds only within a level.
        if (LateDrawList.capacity != 0) {
            for (s32 level = 2; level <= 5; level++)
                QueueLateLevel(TaskLevelHeads[level]);
            LateDrawFlush();
        } else {
            for (s32 level = 2; level <= 5; level++)
                TaskDrawRingSorted(TaskLevelHeads[level]);
        }
    }

    Level(0, TASK_DISP2);
    Level(1, TASK_DISP2);
    LevelsTwoToFive(TASK_DISP2);

    // Drawn here, the fade covers the first three slots, while the fourth and fifth slots are
    // drawn after it.
    ScreenFadeDraw();

    Level(0, TASK_DISP4);
    Level(1, TASK_DISP4);
    LevelsTwoToFive(TASK_DISP4);
    Level(0, TASK_DISP5);
    Level(1, TASK_DISP5);
    LevelsTwoToFive(TASK_DISP5);
    MeshSetMask = 3;
}

// ---------------------------------------------------------------------------------------------
// Special pass

static void VertexConstX(s32 reg, f32 x) {
    const f32 v[4] = {x, 0.0f, 0.0f, 0.0f};
    kzShaderConstantsSet(0, reg, v, 4);
}

static void SendFog(s32 enable) {
    // While KzFogLock is set nothing is sent, though callers still change KzFogEnable.
    if (!KzFogLock) ShaderFogSet(enable, KzFogNear, KzFogFar, KzFogColour);
}

void TaskDrawExtra() {
    PointLightReset();

    kzSetAmbient(1.0f, 1.0f, 1.0f);
    KzLightMask &= ~1u;
    kzApplyLight(0);
    kzResetTextureStages();

    ShaderPixelConstIntSet(0, 4);
    VertexConstX(155, 0.0f);
    ShaderMaterialColorSet(0, 0xC0000000u);

    const u32 savedFlags = DrawCtrlFlags, savedOr = StripFlagOrMask, savedAnd = StripFlagAndMask;
    ConstMaterialColour = {0.7f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = (DrawCtrlFlags & ~0x4u) | 0x800u | 0x10u;
    StripFlagOrMask = (StripFlagOrMask & ~0x7000u) | 0xF00u;
    StripFlagAndMask &= ~0xE000u;
    BlendFuncSet(4, 0, 1);

    // Adds bit 3; the closing mask with 7 drops it again along with any higher bits, so 7 becomes
    // 15 and then 7.
    kzRenderStateSet(20, kzRenderStateGet(20) | 8);
    const KzBackColourRec savedBack = KzBackColour;
    KzBackColour = KzBackColourRec{};
    kzSetDrawModeTranslucent();
    // Locked only after the translucent mode is set, and unlocked below before the opaque one, so
    // neither call falls under the lock.
    KzDrawModeLock = 1;
    const u8 savedFog = KzFogEnable;
    KzFogEnable = 0;
    SendFog(0);
    VertexConstX(153, 1.0f);
    ShaderModeSet(4);
    // Must follow ShaderModeSet(4) and be cleared before ShaderModeSet(1), because the lock makes
    // mode requests bind this pass's program.
    TaskDrawExtraActive = 1;

    // Calls Level directly, so levels 2-5 run this pass even where ObjectLevelsHidden hides them.
    for (s32 level = 0; level <= 5; level++)
        Level(level, TASK_DISP_EXTRA);

    VertexConstX(153, 0.0f);
    TaskDrawExtraActive = 0;
    ShaderModeSet(1);
    KzFogEnable = savedFog;
    SendFog((KzFogEnable && KzFogMode) ? KzFogMode : 0);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = savedFlags;
    StripFlagOrMask = savedOr;
    StripFlagAndMask = savedAnd;
    kzRenderStateSet(20, kzRenderStateGet(20) & 7);
    KzBackColour = savedBack;
    // The saved colour comes back except for its alpha, which is left at 0.
    KzBackColour.a = 0;
    ScissorSet(0.0f, 0.0f, 640.0f, 480.0f);
    KzDrawModeLock = 0;
    kzSetDrawModeOpaque();
}

// ---------------------------------------------------------------------------------------------
// Whole-frame draws

static void FrameBegin() {
    kzColourWritesOn();
    kzFrameReset();
}

void TaskDrawScreen() {
    FrameBegin();
    TaskDrawExtra();
    TaskDrawPasses();
    KzFogEnable = 0;
    SendFog(0);
    // Keeps the low 26 bits of the attribute and replaces the top six: 0x20000005 becomes
    // 0x94000005.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    if (InGameDebug == 1 && DebugRingToggle) Rings[0] = 999;
    KzFogEnable = 1;
    SendFog(KzFogMode);
}

u32 TaskScreensDrawnMask() {
    // Must clamp as TaskDrawSplitScreens does, or the mask would name screens that are not drawn.
    // Two screens give 3, four give 15, a count of 0 gives 1.
    const s32 screens = SplitDrawSingle || CameraScreenCount < 1 ? 1 : CameraScreenCount > 4 ? 4 : CameraScreenCount;
    return (1u << screens) - 1u;
}

void TaskDrawSplitScreens() {
    s32 screens = CameraScreenCount;
    if (screens < 1 || screens > 4) {
        // A bad count is logged but still drawn after clamping: 0 becomes 1, 7 becomes 4.
        GameLogRefuse("display", "TaskDrawSplitScreens: %d screens", screens);
        screens = screens < 1 ? 1 : 4;
    }
    FrameBegin();
    TaskDrawExtra();
    for (s32 s = 0; s < screens; s++) {
        TaskDrawPasses();
        if (SplitDrawSingle) break;
    }
}

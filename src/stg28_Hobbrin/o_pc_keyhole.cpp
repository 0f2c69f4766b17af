// The keyhole of the key puzzle (see o_pc_keyhole.h).
#include "src/stg28_Hobbrin/o_pc_keyhole.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/o_pc_key.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/task.h"

namespace {
// Each pair's base and its glow (with the pair's texture list), its moving part and that part's
// glow (with the part's list) and the three lights (each with its list) are the data module's,
// and so is the collision-model node.
DataExportCache g_base[2], g_baseGlow[2], g_part[2], g_partGlow[2], g_lights[3], g_tex[2], g_partTex[2], g_lightTex[3];
const char* const kBaseNames[2] = {"object_stg28_keyhole0", "object_stg28_keyhole1"};
const char* const kBaseGlowNames[2] = {"object_stg28_keyhole_glow0", "object_stg28_keyhole_glow1"};
const char* const kPartNames[2] = {"object_stg28_keyhole_part0", "object_stg28_keyhole_part1"};
const char* const kPartGlowNames[2] = {"object_stg28_keyhole_part_glow0", "object_stg28_keyhole_part_glow1"};
// Indexed by light, not by pair: both pairs use the same three light models and lists.
const char* const kLightNames[3] = {"object_stg28_keyhole_light0", "object_stg28_keyhole_light1", "object_stg28_keyhole_light2"};
const char* const kListNames[2] = {"texlist_stg28_keyhole0", "texlist_stg28_keyhole1"};
const char* const kPartListNames[2] = {"texlist_stg28_keyhole_part0", "texlist_stg28_keyhole_part1"};
const char* const kLightListNames[3] = {"texlist_stg28_keyhole_light0", "texlist_stg28_keyhole_light1",
                                        "texlist_stg28_keyhole_light2"};

const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_keyhole", "stage 28 keyhole"));
}

using StateRoutine = void (*)(Task*);
// The order must follow the KEYHOLE_ enum, since KeyholeStatesRun indexes the table by state.
const StateRoutine kExec[3] = {KeyholeWaitExec, KeyholeSinkExec, KeyholeSunkExec};

FloorCarryWork* Carry(Task* task) {
    return task->work56 ? reinterpret_cast<FloorCarryWork*>(task->work56) : nullptr;
}

// Compares squared distances to avoid a square root. Height counts too, so a player far above the
// keyhole is out of range.
void Hum(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 dx = p->pos.x - task->data1->pos.x, dy = p->pos.y - task->data1->pos.y, dz = p->pos.z - task->data1->pos.z;
    if (dx * dx + dy * dy + dz * dz < 100.0f * 100.0f) SeOnTaskKeepAt(task, 7, 0, 15);
}

// The movement stays in the record until it is overwritten, so every state sets it, including the
// two that stand still. Without carry work it does nothing.
void SetMove(Task* task, f32 dy) {
    if (FloorCarryWork* c = Carry(task)) c[0].move = {0.0f, dy, 0.0f};
}
} // namespace

// Copies the template into a new land slot at the task's place and registers it for the task.
// Failure is logged and returns null, which callers accept by running without land collision. The
// caller keeps the slot and must hand it back through KeyPuzzleLandFree with the same task.
KZS_OBJECT* KeyPuzzleLandTake(Task* task, const KZS_OBJECT* tmpl) {
    if (!tmpl || !tmpl->model) {
        GameLogWarn("stg28: %s has no land template; it stands without a land slot", task->name ? task->name : "key puzzle");
        return nullptr;
    }
    KZS_OBJECT* node = LandSlotNew();
    if (!node) {
        GameLogWarn("stg28: no land slot left; the object stands without land collision");
        return nullptr;
    }
    ComObjLandPlace(node, tmpl, task->data1);
    // Set before registering, so the collision has unit scale whatever the node held until then.
    node->scale[0] = node->scale[1] = node->scale[2] = 1.0f;
    DynColliAdd(0x48000001u, node, task);
    return node;
}

void KeyPuzzleLandFree(Task* task, KZS_OBJECT* slot) {
    if (!slot) return;
    // Unregister before freeing, otherwise the collision list would still hold a node that is
    // already released. A null slot is accepted above, matching a failed KeyPuzzleLandTake.
    DynColliRemove(task, slot);
    LandSlotFree(slot);
}

KeyholeWork* KeyholeWorkOf(const Task* task) {
    return task ? SlotAs<KeyholeWork*>(task->work16) : nullptr;
}

void KeyholeCreate(Task* task) {
    if (ComObjCull(task)) return;
    KeyholeWork* w = KeyholeWorkNew(task);
    // Returns before the routines are installed, so a keyhole without work never reaches
    // KeyholeExec.
    if (!w) return;
    KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][KeyPuzzlePair(task->data1)] = task;
    StageObjectStart(task, KeyholeExec, KeyholeDisplay, KeyholeDestruct);
    w->landSlot = KeyPuzzleLandTake(task, LandTemplate());
}

KeyholeWork* KeyholeWorkNew(Task* task) {
    auto* w = static_cast<KeyholeWork*>(MemCallocG(1, sizeof(KeyholeWork), "o_pc_keyhole", 432));
    if (!w) return nullptr;
    w->offset = 0.0f;
    w->landSlot = nullptr;
    w->state = KEYHOLE_WAITING;
    w->nextState = -1;
    w->frames = 0;
    SlotSet(task->work16, w);
    return w;
}

void KeyholeExec(Task* task) {
    // Registered again every frame, so the entry comes back by itself if something else cleared or
    // replaced it.
    KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][KeyPuzzlePair(task->data1)] = task;
    KeyholeStateStep(task);
    task->data1->status |= 0x100;
}

void KeyholeStateStep(Task* task) {
    KeyholeStatesRun(task, kExec);
}

void KeyholeStatesRun(Task* task, void (*const states[3])(Task*)) {
    KeyholeWork* w = KeyholeWorkOf(task);
    if (!w) return;
    // Taken at the start of a step, so a state chosen by a routine first runs on the next frame.
    // Its routine sees frames as 0 on the first run, because counting happens after the call.
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->frames = 0;
    }
    if (w->state >= 0 && w->state < 3) states[w->state](task);
    w->frames++;
}

// Polls the key's state instead of being called by the key. Once the key reports KEY_SEATED, the
// sinking begins on the following frame.
void KeyholeWaitExec(Task* task) {
    KeyholeWork* w = KeyholeWorkOf(task);
    const Task* key = KeyPuzzleSlots[KEYPUZZLE_KEY][KeyPuzzlePair(task->data1)];
    const KeyWork* kw = KeyWorkOf(key);
    if (kw && kw->state == KEY_SEATED) w->nextState = KEYHOLE_SINKING;
    SetMove(task, 0.0f);
    Hum(task);
}

// Moves the carry record, the land slot and the key by the same step in one frame, so whatever
// rests on the part stays level with it. The task's own y never changes; only offset does.
void KeyholeSinkExec(Task* task) {
    KeyholeWork* w = KeyholeWorkOf(task);
    f32 step;
    if (w->offset - 0.02f > -7.5f) {
        w->offset -= 0.02f;
        step = 0.02f;
    } else {
        // The last step is just what remains, so the part stops at exactly -7.5 despite float
        // rounding. From -7.49, for example, the step is 0.01.
        step = w->offset + 7.5f;
        w->offset = -7.5f;
        w->nextState = KEYHOLE_SUNK;
    }
    SetMove(task, -step);
    if (w->landSlot) w->landSlot->pos[1] = task->data1->pos.y + w->offset;
    // The key is moved directly by the step, because its height is not derived from the offset
    // here.
    if (Task* key = KeyPuzzleSlots[KEYPUZZLE_KEY][KeyPuzzlePair(task->data1)]; key && key->data1) key->data1->pos.y -= step;
    Hum(task);
}

void KeyholeSunkExec(Task* task) {
    // Needed after the last sinking step, which would otherwise stay in the record and go on
    // pushing down whoever stands here.
    SetMove(task, 0.0f);
}

// Alpha rises for 60 frames and falls for 120, over white. Each light runs 30 frames behind the
// one before: at n = 90, light 0 is at 90 with alpha 190, light 1 at 60 with 255 and light 2 at 30
// with 127.
u32 KeyholeLightColour(u32 n, s32 i) {
    const u32 c = (n - 30u * (u32)i) % 180u;
    const u32 a = c < 60 ? (u32)(s32)((f32)c / 60.0f * 255.0f) : (u32)(s32)((f32)(179 - c) / 119.0f * 255.0f);
    return (a << 24) | 0x00FFFFFFu;
}

// Same 180-frame cycle, but rising and falling in equal halves with a peak alpha of 192. Frame 89
// gives 192, frame 90 gives 189 and frame 179 gives 0.
u32 KeyholeGlowColour(u32 n) {
    const u32 c = n % 180u;
    const u32 a = c < 90 ? (u32)(s32)((f32)c / 89.0f * 192.0f) : (u32)(s32)((f32)(179 - c) / 90.0f * 192.0f);
    return (a << 24) | 0x00FFFFFFu;
}

// A waiting keyhole pulses with the two colour functions; from the start of the sinking all three
// lights blink together and the glow stays at full strength. Both follow the global frame count,
// so separate keyholes pulse in step.
void KeyholeDisplay(Task* task) {
    const KeyholeWork* w = KeyholeWorkOf(task);
    const TaskData1* d = task->data1;
    if (!w) return;
    const u32 n = (u32)GameFrameCount;
    u32 light[3], glow;
    if (w->state != KEYHOLE_WAITING) {
        const u32 blink = (Stage28BlinkAlpha(n) << 24) | 0x00FFFFFFu;
        light[0] = light[1] = light[2] = blink;
        glow = 0xFFFFFFFFu;
    } else {
        for (s32 i = 0; i < 3; i++) light[i] = KeyholeLightColour(n, i);
        glow = KeyholeGlowColour(n);
    }
    const s32 pair = KeyPuzzlePair(d);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 0.2f, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Each piece and its glow draw with that piece's own list alone.
    bool listed = DataTextureListSetOnce(&g_tex[pair], kListNames[pair], "KEYHOLE");
    KZS_CHUNK_MODEL* base = DataChunkModelOnce(&g_base[pair], kBaseNames[pair], "KEYHOLE");
    KZS_CHUNK_MODEL* baseGlow = DataChunkModelOnce(&g_baseGlow[pair], kBaseGlowNames[pair], "KEYHOLE");
    if (listed && base) kzDrawModel(base);
    ModelDrawTinted(glow, listed ? baseGlow : nullptr);
    // Everything drawn after this moves down with the part, lights included. The base and its glow
    // must come before it to stay at floor level.
    kzTranslate(kzMatrixStack.current, 0.0f, w->offset, 0.0f);
    listed = DataTextureListSetOnce(&g_partTex[pair], kPartListNames[pair], "KEYHOLE");
    KZS_CHUNK_MODEL* part = DataChunkModelOnce(&g_part[pair], kPartNames[pair], "KEYHOLE");
    KZS_CHUNK_MODEL* partGlow = DataChunkModelOnce(&g_partGlow[pair], kPartGlowNames[pair], "KEYHOLE");
    if (listed && part) kzDrawModel(part);
    ModelDrawTinted(glow, listed ? partGlow : nullptr);
    for (s32 i = 0; i < 3; i++) {
        listed = DataTextureListSetOnce(&g_lightTex[i], kLightListNames[i], "KEYHOLE");
        KZS_CHUNK_MODEL* lamp = DataChunkModelOnce(&g_lights[i], kLightNames[i], "KEYHOLE");
        ModelDrawTinted(light[i], listed ? lamp : nullptr);
    }
    kzPopMatrix();
}

void KeyholeDestruct(Task* task) {
    KeyholeWork* w = KeyholeWorkOf(task);
    if (w) {
        // The slot must be released while the work block still exists, since only the block holds
        // its pointer.
        KeyPuzzleLandFree(task, w->landSlot);
        MemFreeG(w, "o_pc_keyhole", 458);
    }
    task->work16 = nullptr;
    const s32 pair = KeyPuzzlePair(task->data1);
    if (KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][pair] == task) KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][pair] = nullptr;
}

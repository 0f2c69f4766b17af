// The breakable goal door (see o_cc_breakdoor.h).
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_lnspark.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stage_draw.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_state.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_object_start.h"
#include "src/stg34_WendrelTarvo/o_cc_balkandoor.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/task.h"

namespace {
// A door that breaks in steps: each exec clamps and takes any requested state, then runs that
// state's routine, and the three unbroken states all count hits through one shared function. The
// user word is a hit cool-down in those states and a frame counter once broken, while the timer
// field holds the hits of the current step. Finishing a step throws debris and posts the next
// state in index, which the following exec picks up. The display only reads these fields: it picks
// the models by action and the red flash by the cool-down.
constexpr f32 kDefaultClip = 168100.0f;
const ColliShape kBox = {0, 3, 0x77, 0x04, 0x400, {0.0f, 25.0f, 0.0f}, 25.1f, 25.1f, 7.0f, 0, {0, 0, 0}};

// An emitter is a point on the door face, x sideways and y up from the door's origin, with the
// length in frames of its spark cycle.
struct Emitter {
    f32 x, y;
    s32 period;
};
// The damaged state uses the first three entries and the badly damaged one all four, so the order
// matters. The periods differ, which keeps the spark volleys from running in step.
const Emitter kEmitters[4] = {{10.0f, 10.0f, 62}, {-10.0f, 33.0f, 50}, {-5.0f, 15.0f, 73}, {12.5f, 38.0f, 86}};

// The door's models, debris trees and texture lists come from the data module by name.
struct NamedTree {
    // Each name sits beside its own cache, and both go to DataExportOnce together, so two names
    // never share one cache.
    DataExportCache cache;
    const char* name;
};
NamedTree g_intact = {{}, "object_stg34_breakdoor"};
NamedTree g_glow = {{}, "object_stg34_breakdoor_glow"};
NamedTree g_damaged[2] = {{{}, "object_stg34_breakdoor_damage1"}, {{}, "object_stg34_breakdoor_damage2"}};
// The panel sets thrown at the end of steps 1 and 2 (two each) and the two sets of single hits.
NamedTree g_panels[4] = {{{}, "object_stg34_breakdoor_panel0"},
                         {{}, "object_stg34_breakdoor_panel1"},
                         {{}, "object_stg34_breakdoor_panel2"},
                         {{}, "object_stg34_breakdoor_panel3"}};
NamedTree g_hitPanels[2] = {{{}, "object_stg34_breakdoor_hitpanel0"}, {{}, "object_stg34_breakdoor_hitpanel1"}};
NamedTree g_rubble = {{}, "object_stg34_breakdoor_rubble"};
// Shared by List and ListSet, which both look up kListName.
DataExportCache g_list;

KZS_OBJECT* Tree(NamedTree& t) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&t.cache, t.name, "breakable goal door"));
}
KZS_CHUNK_MODEL* Model(NamedTree& t) {
    KZS_OBJECT* tree = Tree(t);
    // Takes the root node's model only; children are ignored. Null when the tree is missing, so
    // callers that draw must test it.
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
constexpr const char* kListName = "texlist_stg34_breakdoor";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list, kListName, "breakable goal door"));
}
// The door's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, kListName, "breakable goal door");
}

void Rubble(Task* task) {
    DebrisBurstRubble(task, Model(g_rubble), List());
    DebrisBurstRubble(task, Model(g_rubble), List());
}

bool Cull(Task* task) {
    // An object without a SET status has no clip value of its own and uses the default.
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kDefaultClip) != 0;
}

f32 Rand() {
    // A draw of 16384 gives 0.5; comparing the result with 0.07 or 0.85 makes that number a
    // chance.
    return (f32)GameRandom() / 32768.0f;
}

KZS_VECTOR Local(const TaskData1* d, f32 x, f32 y) {
    // Turns a sideways offset by the door's heading. At heading 0, x = 10 lands at pos.x + 10 with
    // z unchanged; y is not affected by the heading.
    return {d->pos.x + x * kzCos(d->ang[1]), d->pos.y + y, d->pos.z - x * kzSin(d->ang[1])};
}

// The end of step 0 or 1: two panel sets of that step and two rubble bursts.
void StepDebris(Task* task, s32 step) {
    // Step 0 throws sets 0 and 1, step 1 sets 2 and 3. A step of 2 would run past the table, which
    // is why the last step goes to BreakDoorFall instead.
    DebrisBurstPanels(task, Tree(g_panels[2 * step]), List());
    DebrisBurstPanels(task, Tree(g_panels[2 * step + 1]), List());
    Rubble(task);
}

// Hit counting of states 0-2: true when the step is complete (the next state is requested).
bool CountHits(Task* task, s32 state) {
    TaskData1* d = task->data1;
    // While the cool-down runs, contacts are not even looked at. A hit sets it to 15, the next 15
    // execs count it down to 0, and the 16th can take a hit again.
    s32 cool = (s32)task->userWord;
    if (cool > 0) {
        task->userWord = (u32)(cool - 1);
    } else if (d->colli && (d->colli->flags & COLLI_HIT) && d->colli->lastOther && d->colli->lastOther->owner &&
               d->colli->lastOther->owner->data1 &&
               d->colli->lastOther->owner->data1->kind == BREAKDOOR_ATTACK_KIND) {
        // Set before the step test, so after steps 0 and 1 the cool-down carries over into the
        // next state and the blow that ended a step cannot also count in the new one.
        task->userWord = BREAKDOOR_COOLDOWN;
        d->timer++;
        // Hits 1 to 3 only raise the count; the fourth ends the step, and the count restarts at 0
        // for the next state.
        if (d->timer >= BREAKDOOR_HITS) {
            const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
            DustSpawnB(&zero, &d->colli->lastOther->owner->data1->pos, 12.0f);
            SeStart(0x8015, task, 0, 125);
            if (state < 2)
                StepDebris(task, state);
            else
                BreakDoorFall(task);
            // Only a request: action is unchanged for the rest of this exec, and the new state's
            // routine first runs in the next one.
            d->index = (u8)(state + 1);
            d->timer = 0;
            return true;
        }
        // The count is already raised here, so hits 1, 2 and 3 throw sets 1, 0 and 1. The intact
        // door throws nothing on single hits.
        if (state > 0) DebrisBurstPanels(task, Tree(g_hitPanels[d->timer & 1]), List(), true);
    }
    // Reached on every frame but the one that completes a step, cool-down frames included.
    ColliEnlist(task);
    return false;
}

void DamageEffects(Task* task, s32 emitters) {
    // Nothing is emitted while time is stopped, although the states go on counting hits.
    if (TimeStopMask) return;
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < emitters; i++) {
        const KZS_VECTOR p = Local(d, kEmitters[i].x, kEmitters[i].y);
        // A 7 percent chance per emitter and frame. The puff leaves within 8192 angle units either
        // side of the door's heading, with each velocity part scaled by its own factor from 0.8 to
        // 1.2.
        if (Rand() < 0.07f) {
            const KZS_ANGLE a = (KZS_ANGLE)(d->ang[1] + (s32)((Rand() * 2.0f - 1.0f) * 8192.0f));
            const KZS_VECTOR v = {0.2f * kzSin(a) * (0.8f + 0.4f * Rand()), 0.15f * (0.8f + 0.4f * Rand()),
                                  0.2f * kzCos(a) * (0.8f + 0.4f * Rand())};
            DustSpawnF(&v, &p, 3.0f + Rand());
        }
        // Sparks come in volleys: the first 12 frames of each period, each with an 85 percent
        // chance. For period 50 that is frames 0 to 11, then 50 to 61. The unsigned cast keeps the
        // remainder from going negative.
        if ((u32)GameFrameCount % (u32)kEmitters[i].period < 12 && Rand() < 0.85f) {
            const KZS_VECTOR v = {0.25f * kzSin(d->ang[1]) * (0.8f + 0.4f * Rand()), 0.125f * (0.8f + 0.4f * Rand()),
                                  0.25f * kzCos(d->ang[1]) * (0.8f + 0.4f * Rand())};
            LnSparkAdd(&v, &p, 0.333f, d->pos.y - 20.0f);
        }
    }
}

// Indexed by action, so the order must follow the state numbers 0 to 3.
TaskRoutine const kStates[4] = {BreakDoorIntact, BreakDoorDamaged, BreakDoorBadlyDamaged, BreakDoorBroken};
} // namespace

s32 BreakDoorCounter(const Task* task) {
    return task ? (s32)task->userWord : 0;
}

void BreakDoorCreate(Task* task) {
    TaskData1* d = task->data1;
    // Leaving here happens before the routines are installed and before any field is written.
    if (!d || Cull(task)) return;
    StageObjectStart(task, BreakDoorExec, BreakDoorDisplay, SetStateKeep);
    // The stored state lets a door come back as damaged as it was; without a status it starts
    // intact.
    u8 state = task->setStatus ? task->setStatus->userByte : 0;
    if (state > BREAKDOOR_BROKEN) state = BREAKDOOR_BROKEN;
    // A door that starts broken gets no collision, so later code must allow for a null colli.
    if (state != BREAKDOOR_BROKEN && ColliAttach(task, &kBox, 1, 4)) ColliCalcRadius(task);
    d->action = state;
    d->index = SET_STATE_NONE;
    // Zero means no cool-down in states 0 to 2 and the first frame of the count in state 3, so a
    // door restored as broken runs its whole closing sequence again.
    task->userWord = 0;
    d->timer = 0;
}

void BreakDoorExec(Task* task) {
    if (Cull(task)) return;
    TaskData1* d = task->data1;
    // SET_STATE_NONE means no request and must pass unchanged; any other value beyond the last
    // state is cut to broken before it is taken.
    if (d->index != SET_STATE_NONE && d->index > BREAKDOOR_BROKEN) d->index = BREAKDOOR_BROKEN;
    SetStateTake(task);
    // The second clamp guards the table itself, whatever value action holds.
    kStates[d->action <= BREAKDOOR_BROKEN ? d->action : (u8)BREAKDOOR_BROKEN](task);
}

void BreakDoorIntact(Task* task) {
    CountHits(task, 0);
}

void BreakDoorDamaged(Task* task) {
    // The effects are left out on the frame that completes the step, since its debris has just
    // been thrown.
    if (!CountHits(task, 1)) DamageEffects(task, 3);
}

void BreakDoorBadlyDamaged(Task* task) {
    if (!CountHits(task, 2)) DamageEffects(task, 4);
}

void BreakDoorFall(Task* task) {
    TaskData1* d = task->data1;
    LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
    SeStart(11, task, 0, 125);
    // CountHits has just put 15 here. Without the reset the broken state would start its count at
    // 15 and miss the small burst at frame 10.
    task->userWord = 0;
    DebrisBurstCollapse(task);
    Rubble(task);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 25.0f, d->pos.z};
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkSpawn(&at, &zero, 25.0f);
}

void BreakDoorBroken(Task* task) {
    TaskData1* d = task->data1;
    const s32 c = (s32)task->userWord;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    // Two smaller bursts follow the collapse, at frames 10 and 20, placed on opposite sides of the
    // door's centre.
    if (c == 10) {
        const KZS_VECTOR at = Local(d, -15.0f, 35.0f);
        SparkSpawn(&at, &zero, 15.0f);
        SeStart(0x100C, task, 0, 125);
    } else if (c == 20) {
        const KZS_VECTOR at = Local(d, 10.0f, 10.0f);
        SparkSpawn(&at, &zero, 10.0f);
        SeStart(0x100C, task, 0, 125);
    }
    // Tested by equality on a counter that keeps rising, so the clear is requested once and not on
    // every later frame.
    if (c == BREAKDOOR_CLEAR_FRAMES) StageClearByPlayer(0);
    task->userWord = (u32)(c + 1);
    if (d->colli) ColliEnlist(task);
}

u32 BreakDoorGlowLevel(u32 frame) {
    const u32 m = frame % 60;
    // Integer ramp: 0 at m = 0, 127 at 7, 255 at both 14 and 15, and back to 0 at 59, so the cycle
    // joins without a jump.
    return m < 15 ? 255 * m / 14 : 255 * (59 - m) / 44;
}

void BreakDoorPartsDraw(const KZS_OBJECT* tree, u32 colour) {
    const char* const who = "stage 34 goal door";
    u32 i = 0;
    // Starts at the first child, so the root's own model is not drawn. The running index goes to
    // DataSiblingNext with each step.
    for (const KZS_OBJECT* node = DataChildFirst(tree, who); node; node = DataSiblingNext(node, ++i, who))
        ModelDrawTinted(colour, static_cast<KZS_CHUNK_MODEL*>(node->model));
}

// Intact: the door (flashing red for four frames after a hit) and its glow panel pulsing on a
// 60-frame cycle; damaged: the state's parts pulsing toward red; broken: nothing.
void BreakDoorDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || d->action >= BREAKDOOR_BROKEN || !kzPushMatrix()) return;
    const s32 cool = BreakDoorCounter(task);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + 0.01f, d->pos.z);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    // The door, its glow and its damaged parts draw with the door's list alone.
    const bool listed = ListSet();
    if (d->action == 0) {
        if (KZS_CHUNK_MODEL* door = Model(g_intact); listed && door) {
            // The cool-down is 15 right after a hit, which gives full red; 14, 13 and 12 give
            // weights 0.75, 0.5 and 0.25, and 11 is already white.
            if (cool >= 11)
                ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFFFF4040u, (f32)(cool - 11) * 0.25f), door);
            else
                kzDrawModel(door);
        }
        KZS_CHUNK_MODEL* glow = Model(g_glow);
        // The glow has its own matrix level, so its shift and scale end with the inner pop.
        if (listed && glow && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 25.0f, 0.01f);
            kzScale(1.33f, 1.33f, 1.0f);
            const f32 v = (f32)BreakDoorGlowLevel((u32)GameFrameCount) / 255.0f;
            ConstMaterialColour = {v, v, v, v};
            DrawModelConstColour(0xFFFFFFFFu, glow);
            kzPopMatrix();
        }
    } else {
        // Maps the cosine from -1..1 to a weight of 0..1, so the parts swing smoothly between
        // white and light red.
        const f32 t = (kzCos(FrameTurn(768)) + 1.0f) * 0.5f;
        u32 colour = ArgbLerp(0xFFFFFFFFu, 0xFFFF6060u, t);
        if (cool >= 11) colour = ArgbLerp(colour, 0xFFFF4040u, (f32)(cool - 11) * 0.25f);
        // Broken doors have already returned, so action is 1 or 2 here and the index 0 or 1.
        KZS_OBJECT* parts = Tree(g_damaged[d->action - 1]);
        if (listed) BreakDoorPartsDraw(parts, colour);
    }
    kzPopMatrix();
}

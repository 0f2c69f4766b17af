// Stage 5's ghost-train turntable and gate (see o_pp_terminal.h).
#include "src/OBJECT/comobj_work.h"
#include "src/land_node.h"
#include "src/stg05_pumpkin/o_pp_terminal.h"

#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/o_switch.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_gstrain.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs a turntable that sends a train out along one of three exits, and a gate that puffs
// particles when a train is near. The turntable cycles through recalling the trains, turning to
// the chosen exit and spawning its own train there, then waiting for a switch to pick another
// exit. Trains are steered by writing their action and reading it back, with TRAIN_PARKED as the
// sign that one has finished leaving. The deck's heading is kept in the work record, since the
// common record's three angles hold the exit headings. The gate is independent and only asks for
// the nearest train.
const char kFile[] = "o_pp_terminal";
KZS_TEXTURE_NAME g_names[] = {{"pum32_1", 0, nullptr}, {"pum64_4", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 2};
// The deck's model and land node template, from the data module.
DataExportCache g_deck, g_deckLand;

f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}
f32 ExitParam(const TaskData1* d, s32 exit) {
    // The three scale fields hold one track length parameter per exit, not a scale.
    return SetParamFloat(exit == 0 ? d->scale.x : exit == 1 ? d->scale.y : d->scale.z);
}
s32 CurrentExit(const TaskData1* d) {
    // The remainder keeps the exit within 0 to 2, so it can index the three angles.
    return d->byte3 % 3;
}
} // namespace

TerminalWork* TerminalWorkOf(const Task* task) {
    return task ? SlotAs<TerminalWork*>(task->work64) : nullptr;
}

s32 TerminalExitHeading(const TaskData1* d) {
    return d->ang[CurrentExit(d)];
}

void TerminalTrackEnds(const TaskData1* d, KZS_VECTOR* a, KZS_VECTOR* b, s32 exit) {
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[exit % 3]) kzRotateY(&m, d->ang[exit % 3]);
    // The track starts 80 behind the deck's centre and ends 80 plus ten times the parameter ahead.
    // A parameter of 20 gives z from -80 to 280, a length of 360.
    const KZS_VECTOR pa = {0.0f, 5.0f, -80.0f}, pb = {0.0f, 5.0f, 10.0f * ExitParam(d, exit % 3) + 80.0f};
    kzCalcPoint(&m, a, &pa, 0);
    kzCalcPoint(&m, b, &pb, 0);
}

void TerminalCreate(Task* task) {
    TaskData1* d = task->data1;
    TerminalWork* w = TaskWorkReplace<TerminalWork>(task->work64, kFile, 60, 61);
    if (!w) return; // runs again next frame
    StageObjectStart(task, TerminalExec, TerminalDisplay, TerminalDestroy);
    // Starting in the recall state clears trains that are already running before the first one is
    // spawned. The deck already faces exit 1, so it has no turn to make.
    d->index = TERMINAL_RECALLING;
    d->byte3 = 1;
    w->heading = d->ang[1];
    const auto* tmpl =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_deckLand, "object_stg05_cl_terminal_deck", "TERMINAL"));
    if (tmpl) LandNodeCopy(&w->node, tmpl); // without it the deck runs without land
    LandNodePlace(&w->node, {d->pos.x, d->pos.y + 2.0f, d->pos.z}, w->heading);
    const f32 r = LandTemplateRadius(&w->node) + 5.0f;
    // The reach is the radius plus 5, and a larger reach gets a different class: a radius of 6
    // reaches 11 and gives 0x28000001.
    const u32 cls = r > 20.0f ? 0x8000001u : r > 10.0f ? 0x28000001u : r > 3.0f ? 0x48000001u : 0x68000001u;
    w->registered = w->node.model && Stage05LandAdd(cls, &w->node, task) ? 1 : 0;
}

void TerminalExec(Task* task) {
    TaskData1* d = task->data1;
    TerminalWork* w = TerminalWorkOf(task);
    if (!w) return;
    Task* own = task->child;
    switch (d->index) {
    case TERMINAL_READY:
        if (own) {
            d->index = TERMINAL_WAITING;
        } else if ((w->heading & 0xFFFF) == (TerminalExitHeading(d) & 0xFFFF)) {
            if (Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, TrainCreate, task)) {
                SeStartAt(4, &d->pos, nullptr, 0, 0);
                KZS_VECTOR a, b;
                const s32 exit = CurrentExit(d);
                TerminalTrackEnds(d, &a, &b, exit);
                TaskData1* td = t->data1;
                // The train is placed at the middle of the track. For the 360 long track that is
                // 100 ahead of the deck, and scale.z becomes 360 / 100 - 1 = 2.6.
                td->pos = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
                td->ang[0] = 0;
                td->ang[1] = TerminalExitHeading(d);
                td->ang[2] = 0xff;
                td->scale.x = 0.0f;
                td->scale.y = 0.0f;
                td->scale.z = kzDistance(&a, &b) / 100.0f - 1.0f;
                // The waiting state reads this back: only a parked train of index 2 lets the
                // line's train return.
                td->index = exit == 1 ? 1 : 2;
            }
        }
        break;
    case TERMINAL_RECALLING: {
        s32 counted = 0;
        // Asks each tagged train that is not yet parked to fade out, and repeats this every frame.
        // The turntable's own train is dealt with only when none of these is left.
        for (s32 tag = 1; tag <= 3; tag++) {
            Task* t = TrainFindByTag(tag);
            if (t && t->data1 && t->data1->action != TRAIN_PARKED) {
                t->data1->action = TRAIN_FADE_OUT;
                counted++;
            }
        }
        if (counted == 0) {
            if (own) {
                if (own->data1 && own->data1->action == TRAIN_PARKED) {
                    // Released only once parked, so the train has finished fading before it
                    // disappears.
                    own->exec = TaskRelease;
                    d->index = TERMINAL_READY;
                    SeStartAt(4, &d->pos, nullptr, 0, 50);
                } else if (own->data1) {
                    own->data1->action = TRAIN_FADE_OUT;
                }
            } else {
                d->index = TERMINAL_READY;
                SeStartAt(4, &d->pos, nullptr, 0, 80);
            }
        }
        break;
    }
    default:
        if (!own || (own->data1 && own->data1->index == 2 && own->data1->action == TRAIN_PARKED)) {
            // Tags run from 1 to 3 and exits from 0 to 2, hence the added one. Only a train that
            // is fading out or parked is called back, so a running one is left alone.
            Task* line = TrainFindByTag(CurrentExit(d) + 1);
            if (line && line->data1 &&
                (line->data1->action == TRAIN_FADE_OUT || line->data1->action == TRAIN_PARKED))
                line->data1->action = TRAIN_FADE_IN;
        }
        s32 chosen = -1;
        for (s32 i = 0; i < 3; i++)
            if (i != CurrentExit(d) && (SwitchFlags[i + 1] & 1)) chosen = i;
        if (chosen >= 0) {
            d->index = TERMINAL_RECALLING;
            d->byte3 = (u8)chosen;
        }
        break;
    }
    // Switch lamps: only the current exit's switch stays on.
    for (s32 i = 0; i < 3; i++) {
        u8& s = SwitchFlags[i + 1];
        s = (u8)((s & ~1u) | (i == CurrentExit(d) ? 1u : 0u) | 2u);
    }
    // Turning toward the exit.
    if (d->index != TERMINAL_RECALLING) {
        // The 16-bit cast picks the shorter way round: from 0xF000 to 0x1000 the difference
        // becomes 0x2000, a forward turn through zero. The last step is smaller than the limit, so
        // the deck lands exactly on the exit's heading.
        s32 delta = (s16)(TerminalExitHeading(d) - w->heading);
        if (delta > TERMINAL_TURN_STEP) delta = TERMINAL_TURN_STEP;
        if (delta < -TERMINAL_TURN_STEP) delta = -TERMINAL_TURN_STEP;
        if (delta) {
            SeKeepOwned(3, d, &d->pos, 1, 50, 10);
            w->heading += delta;
        }
    }
    if (w->node.model) {
        // The node still has last frame's angle here, so the difference is this frame's turn. It
        // must be taken before the node is updated below.
        const s32 turn = w->heading - w->node.ang[1];
        KZS_MATRIX m = ComObjIdentity;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        if (turn) kzRotateY(&m, turn);
        // Moving the pivot to the origin, turning and moving back rotates a player's position
        // about the deck's centre.
        kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
        PlayerCarryRecord* carry = task->work56 ? reinterpret_cast<PlayerCarryRecord*>(task->work56) : nullptr;
        for (s32 i = 0; i < 2 && carry; i++) {
            if (!PlayerData1Tbl[i]) continue;
            const KZS_VECTOR& p = PlayerData1Tbl[i]->pos;
            KZS_VECTOR moved;
            kzCalcPoint(&m, &moved, &p, 0);
            carry[i].angleDelta[0] = carry[i].angleDelta[2] = 0;
            carry[i].angleDelta[1] = -turn;
            // Stores the displacement and not the new position. It is rewritten every frame, so a
            // deck at rest clears the previous turn.
            carry[i].move = {moved.x - p.x, moved.y - p.y, moved.z - p.z};
        }
        w->node.ang[1] = w->heading;
        const KZS_VECTOR np = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        ComObjNearBit(d, &np, LandTemplateRadius(&w->node) + 5.0f);
    }
}

void TerminalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const TerminalWork* w = TerminalWorkOf(task);
    if (!w || !PlayerInSphere(&d->pos, 2000.0f)) return;
    if (!TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    // The same 2 units of lift as the land node, so the drawn deck and its collision coincide.
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 2.0f, d->pos.z};
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    kzRotateY(kzMatrixStack.current, w->heading);
    PointLightPick(&at, 88.79f);
    const KZS_ANGLE turn[3] = {0, w->heading, 0};
    PointLightSwitchOn(&at, turn);
    if (auto* deck = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_deck, "mesh_stg05_terminal_deck", "TERMINAL")))
        kzDrawMeshModel(deck);
    PointLightSwitchOff();
    kzPopMatrix();
}

void TerminalDestroy(Task* task) {
    TerminalWork* w = TerminalWorkOf(task);
    if (!w) return;
    // Unlisted first, because the node lies inside the record that is about to be freed.
    if (w->registered) DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 220);
    task->work64 = nullptr;
}

void GateCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, GateExec, NullRoutine);
}

void GateExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    KZS_VECTOR centre;
    if (!TrainNearest(&d->pos, &centre)) return;
    // The trigger distance is the parameter plus 30, so a scale.z parameter of 20 reacts to a
    // train centre closer than 50.
    if (kzDistance(&d->pos, &centre) >= SetParamFloat(d->scale.z) + 30.0f) return;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    const f32 r1 = Rnd(), r2 = Rnd(), r3 = Rnd(), r4 = Rnd(), r5 = Rnd(), r6 = Rnd();
    // Points spread over the gate's own plane, 15 beyond its size on each side: a width of 10
    // gives x from -20 to 20.
    const KZS_VECTOR local = {(r1 - 0.5f) * (SetParamFloat(d->scale.x) + 30.0f),
                              (r2 - 0.5f) * (SetParamFloat(d->scale.y) + 30.0f), 0.0f};
    const KZS_VECTOR lv = {(r3 - 0.5f) * 0.3f, r4 - 0.5f, r5};
    KZS_VECTOR at, v;
    kzCalcPoint(&m, &at, &local, 0);
    // The velocity is turned with the gate but not moved by its position, unlike the point above.
    kzCalcVector(&lv, &v, &m);
    if (Particle* p = SnowSpawn(&at, &v, 6.0f + 3.0f * r6)) {
        // The first colour comes up 40 percent of the time and the other two 30 percent each, as
        // the second draw splits the remaining 60.
        if (Rnd() < 0.4f)
            p->colour = 0x908050ffu;
        else
            p->colour = Rnd() < 0.5f ? 0x90ff5080u : 0x90ffffffu;
    }
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* TerminalTextureLists[] = {&g_tex, nullptr};

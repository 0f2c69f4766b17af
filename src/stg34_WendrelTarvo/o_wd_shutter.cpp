// The shared shutter door (see o_wd_shutter.h).
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"

#include <cmath>

#include "src/datalib.h"
#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/utility.h"

// Each stage's door parts and texture lists come from the data module under names of its own.
enum : s32 {
    // This order is a contract with the name tables below, which are read by these indices: the
    // two texture lists come first, then the meshes. A new part needs its entry here and a name at
    // the same place in both tables.
    LOOK_LIST, LOOK_FAR_LIST, LOOK_LEAF0, LOOK_LEAF1, LOOK_TOP, LOOK_HOUSING, LOOK_LAMP_CLOSED, LOOK_LAMP_OPEN,
    LOOK_LAMP_STATE, LOOK_FAR, LOOK_COUNT
};
struct ShutterLook {
    DataExportTable<LOOK_COUNT> parts;
};
namespace {
const char* const kLook22[LOOK_COUNT] = {
    "texlist_stg22_shutter",          "texlist_stg22_shutter_far",      "mesh_stg22_shutter_leaf0",
    "mesh_stg22_shutter_leaf1",       "mesh_stg22_shutter_top",         "mesh_stg22_shutter_housing",
    "mesh_stg22_shutter_lamp_closed", "mesh_stg22_shutter_lamp_open",   "mesh_stg22_shutter_lamp_state",
    "mesh_stg22_shutter_far"};
const char* const kLook34[LOOK_COUNT] = {
    "texlist_stg34_shutter",          "texlist_stg34_shutter_far",      "mesh_stg34_shutter_leaf0",
    "mesh_stg34_shutter_leaf1",       "mesh_stg34_shutter_top",         "mesh_stg34_shutter_housing",
    "mesh_stg34_shutter_lamp_closed", "mesh_stg34_shutter_lamp_open",   "mesh_stg34_shutter_lamp_state",
    "mesh_stg34_shutter_far"};
ShutterLook g_look22 = {{kLook22, "stage 22 shutter door"}};
ShutterLook g_look34 = {{kLook34, "shutter door"}};
} // namespace

// The first field is the switch for the differences; setup, step and draw must be handed the same
// style, because the number of shapes attached in setup decides what Shapes can move.
const ShutterStyle ShutterStyle22 = {1, {0, 0, 0}, &g_look22};
const ShutterStyle ShutterStyle34 = {0, {0, 0, 0}, &g_look34};

namespace {
// Leaf templates: right leaf, left leaf (stage 22 adds the sill).
const ColliShape kShapes34[2] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, {0, 0, 0}}};
// The third box is the sill. Shapes turns it with the door but does not slide it.
const ColliShape kShapes22[3] = {
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0x8000, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0, {-30.0f, -5.5f, 0.0f}, 100.0f, 5.0f, 20.0f, 0, {0, 0, 0}}};

// The masked value is 0 to 255 and is used directly as an index or group number, according to the
// door's mode.
u8 Key(const TaskData1* d) {
    return (u8)(d->ang[0] & 0xFF);
}

// Compares squares to spare the root. Without a player 1 the answer is false, so the sounds that
// depend on it stay silent.
bool Player1Within(const TaskData1* d, f32 r) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return false;
    const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
    return dx * dx + dy * dy + dz * dz < r * r;
}

void Wobble(WdShutterWork* w, bool mirrored) {
    static const f32 kK[3] = {0.2f, 0.22f, 0.24f};
    for (s32 i = 0; i < 3; i++) {
        w->wobble[i] += w->wobbleSpeed[i];
        w->wobbleSpeed[i] = w->wobbleSpeed[i] * 0.983f - w->wobble[i] * kK[i];
        if (!mirrored && w->wobble[i] < 0.0f) {
            w->wobble[i] = 0.0f;
            w->wobbleSpeed[i] = std::fabs(w->wobbleSpeed[i]) * 0.6f;
        } else if (mirrored && w->wobble[i] > 0.0f) {
            w->wobble[i] = 0.0f;
            w->wobbleSpeed[i] = -std::fabs(w->wobbleSpeed[i]) * 0.6f;
        }
    }
}

// Hands the wall child over to TaskRelease as its exec, so it goes when that next runs. The null
// test lets the open state call this on every frame.
void WallFree(Task* task) {
    if (task->child) task->child->exec = TaskRelease;
}

// Makes the collision follow the opening: the right leaf's centre goes from x 20 to 115, the left
// one's from -55 to -85.5. The spring wobble is left out, so it shows in the drawing alone.
void Shapes(Task* task, const ShutterStyle* style, const WdShutterWork* w) {
    ColliInfo* ci = task->data1->colli;
    if (!ci || !ci->shapes) return;
    const f32 r = w->open;
    if (!style->stage22) {
        if (ci->shapeCount >= 2) {
            ci->shapes[0].centre.x = 20.0f + 95.0f * r;
            ci->shapes[1].centre.x = -55.0f - 30.5f * r;
        }
    } else if (ci->shapeCount >= 3) {
        // These boxes get the door's heading worked into their centres and sizes here, starting
        // from the templates each time so that no turn adds up. At a quarter turn the sizes 60,
        // 30, 18 become 18, 30, 60; fabs drops the signs that the turn brings in.
        KZS_MATRIX m = ComObjIdentity;
        kzRotateY(&m, task->data1->ang[1]);
        for (s32 i = 0; i < 3; i++) {
            KZS_VECTOR c = kShapes22[i].centre;
            if (i == 0) c.x = 20.0f + 95.0f * r;
            if (i == 1) c.x = -55.0f - 30.5f * r;
            kzCalcPoint(&m, &ci->shapes[i].centre, &c, 1);
            const KZS_VECTOR e = {kShapes22[i].a, kShapes22[i].b, kShapes22[i].c};
            KZS_VECTOR t;
            kzCalcPoint(&m, &t, &e, 1);
            ci->shapes[i].a = std::fabs(t.x);
            ci->shapes[i].b = std::fabs(t.y);
            ci->shapes[i].c = std::fabs(t.z);
        }
    }
    // The centres have moved, so the radius that covers the shapes is worked out afresh.
    ColliCalcRadius(task);
}

u32 Lamp(f32 f) {
    return ArgbLerp(0xFF101010u, 0xFFFFFFFFu, f);
}

// The view depth of a point (larger: farther from the camera); false off the view.
bool Depth(const KZS_VECTOR* p, f32* depth) {
    return ViewDepthGet(p, 0.0f, depth) != 0;
}
} // namespace

// Null until setup has stored the record and again after ShutterDestroy, so callers test it.
WdShutterWork* WdShutterWorkOf(const Task* task) {
    return task ? SlotAs<WdShutterWork*>(task->work64) : nullptr;
}

// The mask comes before the remainder, so even a negative rotation gives 0 to 3. For example 0x107
// gives 7, and 7 mod 4 is 3, the proximity mode.
s32 WdShutterMode(const TaskData1* d) {
    return (d->ang[2] & 0xFF) % 4;
}

// Turns the point back by the door's heading, so that the limits can be plain ranges along the
// door's own axes. The box is deeper on one side of the door, and the two styles have that side
// opposite.
bool WdShutterNearBox(const TaskData1* d, const KZS_VECTOR* p, const ShutterStyle* style) {
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, -d->ang[1]);
    const KZS_VECTOR rel = {p->x - d->pos.x, p->y - d->pos.y, p->z - d->pos.z};
    KZS_VECTOR q;
    kzCalcPoint(&m, &q, &rel, 1);
    const bool zIn = style->stage22 ? (q.z > -80.0f && q.z < 150.0f) : (q.z > -150.0f && q.z < 80.0f);
    return q.y > -10.0f && q.y < 80.0f && std::fabs(q.x) < 100.0f && zIn;
}

namespace stg34 {
// Nothing is allocated for a culled door, and a failed allocation returns before the task's
// routines are changed. The record starts zeroed, which is a shut door with its springs at rest.
void ShutterSetup(Task* task, const ShutterStyle* style, TaskRoutine exec, TaskRoutine draw) {
    if (ComObjCull(task)) return;
    auto* w = static_cast<WdShutterWork*>(MEM_CALLOC(1, sizeof(WdShutterWork)));
    if (!w) return;
    SlotSet(task->work64, w);
    StageObjectStart(task, exec, draw, ShutterDestroy);
    // The templates are unturned, so this style needs Shapes at once; the other style's templates
    // already stand where a shut door's leaves belong.
    if (style->stage22) {
        ColliAttach(task, kShapes22, 3, 4);
        Shapes(task, style, w);
    } else {
        ColliAttach(task, kShapes34, 2, 4);
    }
    task->data1->action = WDSHUT_CLOSED;
}

// Asked anew on every step, so a condition that stops holding also shuts the door again.
bool ShutterCanOpen(Task* task, const ShutterStyle* style) {
    const TaskData1* d = task->data1;
    const u8 n = Key(d);
    switch (WdShutterMode(d)) {
    case WDSHUT_MODE_SWITCH:
        // A number past the switch table counts as a switch that is off, which keeps the index in
        // range.
        return n < SWITCH_COUNT && (SwitchFlags[n] & SWITCH_ON);
    case WDSHUT_MODE_ENEMIES:
        if (EnemyKindCount[n] != 0) return false;
        return !style->stage22 || PlayerInSphere(&d->pos, SetParamFloat(d->scale.x) + 100.0f) != 0;
    case WDSHUT_MODE_DYNAMITE:
        return DynamiteCountGroup(n) == 0;
    default:
        // Either player is enough; an empty player slot is skipped.
        for (s32 i = 0; i < 2; i++)
            if (PlayerData1Tbl[i] && WdShutterNearBox(d, &PlayerData1Tbl[i]->pos, style)) return true;
        return false;
    }
}

// One frame of the door: the opening condition picks the state, the state moves lamps, housing and
// leaves, and then the collision is set from the result. A state chosen inside the switch below
// takes effect on the next frame.
void ShutterStep(Task* task, const ShutterStyle* style) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    WdShutterWork* w = WdShutterWorkOf(task);
    if (!w) return;
    const bool proximity = WdShutterMode(d) == WDSHUT_MODE_NEAR;
    // Losing the condition shuts a switch, enemy or dynamite door at once, from whichever state it
    // is in. A proximity door reacts only when fully open: if the player leaves earlier it
    // finishes opening first, and if the player returns during the closing it closes completely
    // before it opens again.
    if (!ShutterCanOpen(task, style)) {
        if (!proximity)
            d->action = WDSHUT_CLOSED;
        else if (d->action == WDSHUT_OPEN)
            d->action = WDSHUT_CLOSING;
    } else if (d->action == WDSHUT_CLOSED) {
        d->action = WDSHUT_LAMP;
        if (style->stage22)
            SeStart(6, nullptr, 0, 0);
        else if (Player1Within(d, 500.0f))
            SeStartAt(6, &d->pos, nullptr, 0, 0);
    }
    switch (d->action) {
    case WDSHUT_CLOSED:
        // Written on every closed frame, so a door shut at once from half open is back at zero in
        // the same frame.
        w->closedLamp = 1.0f;
        w->openLamp = w->open = w->light = 0.0f;
        // The wall across the doorway is made when there is no child, which also brings it back
        // after an opening. While the door is closing there is no wall yet and the leaves alone
        // block.
        if (!style->stage22 && !task->child) {
            const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
            const KZS_VECTOR size = {200.0f, 120.0f, 5.0f};
            ComObjBoxColliChildCreate(task, ang, &size);
        }
        break;
    case WDSHUT_LAMP:
        w->closedLamp = w->openLamp = 1.0f;
        // Counted from zero, the sixteenth frame moves on.
        if (++d->timer > 15) {
            d->action = WDSHUT_LIGHT;
            d->timer = 0;
        }
        break;
    case WDSHUT_LIGHT:
        w->closedLamp = 0.0f;
        w->openLamp = 1.0f;
        // Runs the lamp housing out in about 20 frames, before the leaves start to move.
        w->light += 0.05f;
        if (w->light > 1.0f) {
            w->light = 1.0f;
            d->action = WDSHUT_SLIDE;
        }
        break;
    case WDSHUT_SLIDE:
        // The slide takes 67 frames: 66 x 0.015 is 0.99, and one more step passes 1 and is cut
        // back to it.
        w->open += 0.015f;
        if (w->open > 1.0f) {
            w->open = 1.0f;
            d->action = WDSHUT_OPEN;
            if (style->stage22)
                SeStart(7, nullptr, 0, 0);
            else if (Player1Within(d, 500.0f))
                SeStartAt(7, &d->pos, nullptr, 0, 0);
            // Different kicks, together with the different spring strengths, keep the three parts
            // from shaking in step.
            w->wobbleSpeed[0] = 1.0f;
            w->wobbleSpeed[1] = 1.5f;
            w->wobbleSpeed[2] = 2.0f;
            // The wall goes only now, so the way stays blocked until the slide has ended.
            if (!style->stage22) WallFree(task);
        }
        break;
    case WDSHUT_OPEN:
        w->openLamp = 1.0f;
        w->closedLamp = 0.0f;
        Wobble(w, false);
        if (!style->stage22) WallFree(task);
        break;
    case WDSHUT_CLOSING:
        w->closedLamp = w->openLamp = 1.0f;
        // The opening in reverse: the housing draws in first, and the leaves wait until it is back
        // at zero.
        if (w->light > 0.0f) {
            w->light -= 0.05f;
            if (w->light < 0.0f) w->light = 0.0f;
        } else {
            w->open -= 0.015f;
            if (w->open < 0.0f) {
                w->open = 0.0f;
                d->action = WDSHUT_SETTLING;
                if (!style->stage22) SeStartAt(7, &d->pos, nullptr, 0, 0);
                d->timer = 0;
                // Negative, because the mirrored wobble that follows allows values at or below
                // zero.
                w->wobbleSpeed[0] = -1.0f;
                w->wobbleSpeed[1] = -1.5f;
                w->wobbleSpeed[2] = -2.0f;
            }
        }
        break;
    default:
        // The settling state: 21 frames of mirrored wobble before the door counts as closed and
        // may open again.
        w->closedLamp = 1.0f;
        w->openLamp = 0.0f;
        Wobble(w, true);
        if (++d->timer > 20) d->action = WDSHUT_CLOSED;
        break;
    }
    // Comes after the state step, so the collision enlisted for this frame matches this frame's
    // opening.
    Shapes(task, style, w);
    ColliEnlist(task);
}

// Draws the door in one of three ways: two see-through leaves when it stands between camera and
// player, a single far face with lamps, or the full set of parts.
void ShutterDrawStyled(Task* task, const ShutterStyle* style) {
    const TaskData1* d = task->data1;
    const WdShutterWork* w = WdShutterWorkOf(task);
    if (!w) return;
    const bool proximity = WdShutterMode(d) == WDSHUT_MODE_NEAR;
    const f32 r = w->open;
    // See-through between the camera and the player of the screen being drawn.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const TaskData1* p = PlayerData1Tbl[screen];
    // The door's depth is taken whatever the see-through test needs: the far view reads it too
    // (in demo play as well).
    f32 dd = 0.0f, pd = 0.0f;
    const bool seen = Depth(&d->pos, &dd);
    // The order of the tests matters: the player's depth is filled in only when the earlier ones
    // hold, and the comparison comes last.
    const bool between =
        p && DemoKind == 0 && (style->stage22 || proximity) && seen && Depth(&p->pos, &pd) && dd < pd;
    DataExportTable<LOOK_COUNT>& look = style->look->parts;
    // Each look draws only with its own list: the door's parts the door's, the far face its own.
    const bool listed = look.SetList(LOOK_LIST);
    // From here on, each way out has to pop this matrix.
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Gives a part its own matrix level, so its shift does not carry over to the next part.
    auto piece = [](KZS_MESH_MODEL* m, f32 x, f32 y, u32 colour, bool tinted) {
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, x, y, 0.0f);
        if (tinted)
            LateDrawModelParam(m, colour);
        else
            LateDrawModel(m);
        kzPopMatrix();
    };
    KZS_MESH_MODEL* leftLeaf = look.Mesh(LOOK_LEAF0);
    KZS_MESH_MODEL* rightLeaf = look.Mesh(LOOK_LEAF1);
    KZS_MESH_MODEL* closedLamp = look.Mesh(LOOK_LAMP_CLOSED);
    KZS_MESH_MODEL* stateLamp = look.Mesh(LOOK_LAMP_STATE);
    // The travel of 30.5 and 95 must agree with Shapes, or the leaves would be drawn away from
    // their collision. The wobble signs push an opened part back from its open stop and a closed
    // part back from its closed stop.
    const f32 left = w->wobble[0] - 30.5f * r, right = 95.0f * r - w->wobble[1], top = 55.0f * r - w->wobble[2];
    if (between) {
        if (!listed) {
            kzPopMatrix();
            return;
        }
        // Set for these two leaves alone and cleared straight after, so later drawing is not
        // touched.
        if (!style->stage22) DrawCtrlSet(0x800);
        piece(leftLeaf, left, 0.0f, 0x70FFFFFFu, true);
        piece(rightLeaf, right, 0.0f, 0x70FFFFFFu, true);
        if (!style->stage22) DrawCtrlClear(0x800);
        kzPopMatrix();
        return;
    }
    // A lamp's blink is multiplied by its level from the record, so a level of 0 stays dark
    // whatever the blink. The state lamp blinks on a closed door and is steadily white otherwise.
    const u32 closed = Lamp(FrameBlinkFactor(20, 38, 6) * w->closedLamp);
    const u32 open = Lamp(FrameBlinkFactor(10, 14, 3) * w->openLamp);
    const u32 state = d->action != WDSHUT_CLOSED ? 0xFFFFFFFFu : Lamp(FrameBlinkFactor(15, 30, 5));
    // The far view: a closed door more than 100 in front of the camera that faces it.
    bool far = false;
    if (style->stage22 && d->action == WDSHUT_CLOSED && seen && dd > 100.0f) {
        // Needs the matrix as it stands here, with the door's heading already in it; the sign of z
        // then tells which way the door faces.
        const KZS_VECTOR fwd = {0.0f, 0.0f, 1.0f};
        KZS_VECTOR v;
        kzCalcVector(&fwd, &v, kzMatrixStack.current);
        far = v.z < 0.0f;
    }
    const u8 fog = KzFogEnable; // the lamps glow without fog, which comes back as it was
    if (far) {
        if (look.SetList(LOOK_FAR_LIST)) LateDrawModel(look.Mesh(LOOK_FAR));
        // The lamps are the door's own models, made for the door's list.
        if (!listed || !look.SetList(LOOK_LIST)) {
            kzPopMatrix();
            return;
        }
        StageDrawFog(0);
        // A proximity door leaves this lamp out, in the full view too.
        if (!proximity) piece(closedLamp, right, 0.0f, closed, true);
        piece(stateLamp, right, 0.0f, state, true);
        StageDrawFog(fog);
        kzPopMatrix();
        return;
    }
    if (!listed) {
        kzPopMatrix();
        return;
    }
    piece(leftLeaf, left, 0.0f, 0, false);
    piece(rightLeaf, right, 0.0f, 0, false);
    piece(look.Mesh(LOOK_TOP), 0.0f, top, 0, false);
    // The housing and its lamps ride 20 beyond the right leaf's shift when fully run out, 95 + 20
    // = 115 on an open door at rest; the state lamp stays with the leaf.
    piece(look.Mesh(LOOK_HOUSING), right + 20.0f * w->light, 0.0f, 0, false);
    StageDrawFog(0);
    if (!proximity) piece(closedLamp, right + 20.0f * w->light, 0.0f, closed, true);
    piece(look.Mesh(LOOK_LAMP_OPEN), right + 20.0f * w->light, 0.0f, open, true);
    piece(stateLamp, right, 0.0f, state, true);
    StageDrawFog(fog);
    kzPopMatrix();
}

void ShutterDestroy(Task* task) {
    // The slot is cleared after the free, so a later WdShutterWorkOf finds null instead of the
    // freed record.
    if (WdShutterWork* w = WdShutterWorkOf(task)) MemFreeG(w, __FILE__, __LINE__);
    task->work64 = nullptr;
}

void ShutterCreate(Task* task) {
    ShutterSetup(task, &ShutterStyle34, ShutterExec, ShutterDraw);
}
void ShutterExec(Task* task) {
    ShutterStep(task, &ShutterStyle34);
}
void ShutterDraw(Task* task) {
    ShutterDrawStyled(task, &ShutterStyle34);
}
} // namespace stg34

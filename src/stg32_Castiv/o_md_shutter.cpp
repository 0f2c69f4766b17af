// Stage 32's doors (see o_md_shutter.h).
#include "src/stg32_Castiv/o_md_shutter.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/datalib.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stg32_Castiv/o_md_contbox.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace stg32 {
namespace {
// The collision panels are the data module's node list "object_stg32_cl_bigshutter": the first
// panel node and its siblings, each a land node (in shutter space) whose child node is its inner
// part's land node (relative to the panel). The shutters' drawn trees and models are the data
// module's too. Without the list the shutter has nothing to collide with.
constexpr s32 kPanelsMax = 32;      // panels taken from the list
constexpr f32 kModelRadius = 60.0f; // a collision model's radius when the model is absent
DataExportCache g_bigShutter, g_list, g_panels;
const KZS_OBJECT* FirstPanel() {
    return DataTreeOnce(&g_panels, "object_stg32_cl_bigshutter", "stage 32 shutter");
}
// Panel i of the list, or null past its end.
const KZS_OBJECT* PanelOf(s32 i) {
    // Walks i siblings on from the first panel and stops early where the list ends, so an index
    // past the end gives null. A negative i skips the loop, and the test on the return line turns
    // that into null too.
    const KZS_OBJECT* p = FirstPanel();
    for (; p && i > 0; i--)
        p = p->sibling;
    return i == 0 ? p : nullptr;
}
// Counts at most kPanelsMax panels. BigShutterExec spawns two pieces for each panel counted and
// stores the panel number in a byte, so the cap must stay within what a u8 can hold.
s32 PanelCount() {
    s32 n = 0;
    for (const KZS_OBJECT* p = FirstPanel(); p && n < kPanelsMax; p = p->sibling)
        n++;
    return n;
}
// The land template of a piece: the panel itself (side 1) or its inner part (side 0).
const KZS_OBJECT* PieceLand(s32 panel, s32 side) {
    // A missing panel gives null for either side, and side 0 also gives null where the panel has
    // no child node.
    const KZS_OBJECT* p = PanelOf(panel);
    return p && side == 0 ? p->child : p;
}

// The bounding radius of a land node's collision model.
f32 LandRadius(const KZS_OBJECT* land) {
    // The radius feeds both the distance flags of the land and the near test in
    // BigShutterPieceExec, so the fallback keeps both usable when no model is found.
    const LandColliModel* m = LandTemplateModel(land);
    return m ? m->radius : kModelRadius;
}

// The shutters' list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, "texlist_stg32_shutter", "stage 32 shutter");
}
KZS_VECTOR NodePos(const KZS_OBJECT* node) {
    return {node->pos[0], node->pos[1], node->pos[2]};
}

// A node position moved along its own horizontal direction by s.
KZS_VECTOR Slid(const KZS_VECTOR& p, f32 s) {
    // The direction is the node's own offset from the origin in the ground plane, and y is left
    // alone. For example (30, 5, 40) has length 50, so s = 10 gives (36, 5, 48); a negative s
    // pulls the point back towards the origin.
    const f32 l = std::sqrt(p.x * p.x + p.z * p.z);
    // A node right on the vertical axis has no direction to slide in and stays put; without this
    // test the division below would be by zero.
    if (!(l > 0.0f)) return p;
    return {p.x + p.x / l * s, p.y, p.z + p.z / l * s};
}

// The switch number is the low byte of ang[0], which is why the shutter takes only its yaw,
// ang[1], as a rotation. A number outside the table reads as off, and the warning is logged once
// for all shutters together.
bool SwitchOn(const TaskData1* d) {
    const s32 n = d->ang[0] & 0xFF;
    if (n >= SWITCH_COUNT) {
        static bool warned;
        if (!warned)
            GameLogWarn("BIGSHUTTER: switch %d beyond the %d switches; the shutter stays shut", n,
                        SWITCH_COUNT);
        warned = true;
        return false;
    }
    return (SwitchFlags[n] & SWITCH_ON) != 0;
}

// True when either player is less than 50 above or below the shutter's origin. The horizontal
// distance is ignored here; BigShutterExec tests the range separately.
bool PlayerNearHeight(const TaskData1* d) {
    for (s32 i = 0; i < 2; i++)
        if (PlayerData1Tbl[i] && std::fabs(PlayerData1Tbl[i]->pos.y - d->pos.y) < 50.0f) return true;
    return false;
}

BigShutterPieceWork* PieceWorkOf(const Task* t) {
    return t ? reinterpret_cast<BigShutterPieceWork*>(t->work64) : nullptr;
}

// Clears the pointer after freeing, so a second call does nothing and PieceWorkOf or
// BigShutterWorkOf then give null.
void FreeWork64(Task* task) {
    if (task && task->work64) {
        MEM_FREE(task->work64);
        task->work64 = nullptr;
    }
}

// The METEOSHUT's collision models, the data module's: a wall while closed, rubble when broken
// ("object_stg32_cl_meteoshut", "_cl_meteoshut_broken").
const KZS_OBJECT* MeteoShutLand(bool broken) {
    static DataExportCache wall, rubble;
    return static_cast<const KZS_OBJECT*>(broken ? DataTreeOnce(&rubble, "object_stg32_cl_meteoshut_broken", "stage 32 shutter")
                                                 : DataTreeOnce(&wall, "object_stg32_cl_meteoshut", "stage 32 shutter"));
}
const ColliShape kMeteoShutShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 40.0f, 0.0f},
                                    40.0f, 40.0f,          6.0f, 0, {0, 0, 0}};
DataExportCache g_shut, g_shutBroken;
} // namespace

BigShutterWork* BigShutterWorkOf(const Task* task) {
    return task ? reinterpret_cast<BigShutterWork*>(task->work64) : nullptr;
}

// Builds the offset in shutter space first: the panel's node slid by outer and, for side 0, the
// child's node slid by inner and added on top, so an inner part also moves with its panel. The yaw
// and the shutter's position are applied last. With the shutter at (100, 0, 0), yaw 0, a panel
// node at (30, 0, 40) and outer 10, side 1 lands at (136, 0, 48). A panel that is not in the list
// gives the shutter's own position.
KZS_VECTOR BigShutterPiecePlace(const TaskData1* s, const BigShutterWork* w, s32 panel, s32 side) {
    const KZS_OBJECT* n = PanelOf(panel);
    KZS_VECTOR off = n ? Slid(NodePos(n), w->outer) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    if (side == 0 && n && n->child) {
        const KZS_VECTOR c = Slid(NodePos(n->child), w->inner);
        off = {off.x + c.x, off.y + c.y, off.z + c.z};
    }
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, s->pos.x, s->pos.y, s->pos.z);
    kzRotateY(&m, (KZS_ANGLE)s->ang[1]);
    KZS_VECTOR out{};
    kzCalcPoint(&m, &out, &off, 0);
    return out;
}

void BigShutterCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // Zeroed memory means both slides start at 0, the closed state. If the allocation fails the
    // function leaves before any routine is installed.
    auto* w = static_cast<BigShutterWork*>(MEM_CALLOC(1, sizeof(BigShutterWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = BigShutterExec;
    task->disp = BigShutterDisplay;
    task->dest = BigShutterDestroy;
    task->data1->action = SHUTTER_CLOSED;
}

void BigShutterExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    BigShutterWork* w = BigShutterWorkOf(task);
    if (!w) return;
    // The slides run one after the other. The inner one needs 130 frames at 0.5 to reach 65; the
    // outer one then needs 66 frames at 1, its last step from 65 to 66 being cut back to 65.5. A
    // full opening therefore takes 196 frames with the switch on.
    if (SwitchOn(d)) {
        // Sound and vibration belong to the change from closed to opening, so they happen once per
        // opening. Turning the switch off puts the action back to closed, and the next time it is
        // turned on they play again.
        if (d->action == SHUTTER_CLOSED) {
            SeStartAt(9, &d->pos, nullptr, 0, 100);
            d->action = SHUTTER_OPENING;
            for (s32 i = 0; i < 2; i++) {
                const TaskData1* p = PlayerData1Tbl[i];
                if (!p) continue;
                const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
                // Compares squared distances, which saves a square root; height counts here as
                // well. Each player in range gets the vibration on their own index.
                if (dx * dx + dy * dy + dz * dz < 200.0f * 200.0f) VibStartRamp(i, 5, 20, 7);
            }
        }
        if (w->inner < SHUTTER_INNER_MAX) {
            w->inner += 0.5f;
            if (w->inner > SHUTTER_INNER_MAX) w->inner = SHUTTER_INNER_MAX;
        } else {
            w->outer += 1.0f;
            if (w->outer >= SHUTTER_OUTER_MAX) {
                w->outer = SHUTTER_OUTER_MAX;
                d->action = SHUTTER_OPEN;
                SetObjectRetireOrRelease(task);
                // Leaves at once, so that no pieces are spawned for a shutter that has just been
                // retired.
                return;
            }
        }
    } else {
        // There is no closing movement: both slides drop to 0 in one frame, and an opening that
        // was half done starts again from the inner slide.
        d->action = SHUTTER_CLOSED;
        w->inner = w->outer = 0.0f;
    }
    if (d->action == SHUTTER_OPEN) return;
    if (PlayerNearHeight(d) && PlayerInSphere(&d->pos, 200.0f)) {
        // The child pointer doubles as the flag that the pieces exist, so the full set is spawned
        // in one go and later dropped in one go. Each panel gets two pieces, the panel itself
        // first and then its inner part.
        if (!task->child)
            for (s32 p = 0, count = PanelCount(); p < count; p++)
                for (s32 side = 1; side >= 0; side--) {
                    Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, BigShutterPieceStart, task);
                    if (c && c->data1) {
                        // BigShutterPieceStart reads these two bytes when it runs and copies them
                        // into the piece's work, so they have to be filled in right after the
                        // spawn.
                        c->data1->index = (u8)side;
                        c->data1->byte3 = (u8)p;
                    }
                }
    } else if (task->child) {
        TaskReleaseChildren(task);
    }
}

// Every panel of the drawn tree (its children) slid out by the outer slide, and each panel's own
// child slid back in by the inner slide.
void BigShutterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const BigShutterWork* w = BigShutterWorkOf(task);
    auto* tree = DataTreeOnce(&g_bigShutter, "meshobject_stg32_bigshutter", "stage 32 shutter");
    // The push comes last in this chain, so that leaving because of missing work, tree or textures
    // does not leave a matrix on the stack.
    if (!w || !tree || !ListSet() || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    const char* const who = "stage 32 shutter";
    u32 i = 0;
    for (const KZS_OBJECT* panel = DataChildFirst(tree, who); panel; panel = DataSiblingNext(panel, ++i, who)) {
        // Each panel has its own matrix level, so one panel's slide does not add to the next. The
        // inner part is drawn on the same level and so inherits its panel's movement.
        if (!kzPushMatrix()) break;
        const KZS_VECTOR p = Slid(NodePos(panel), w->outer);
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(panel->model));
        if (const KZS_OBJECT* inner = DataChildFirst(panel, who)) {
            const KZS_VECTOR c = Slid(NodePos(inner), -w->inner);
            kzTranslate(kzMatrixStack.current, c.x, c.y, c.z);
            LateDrawModel(static_cast<KZS_MESH_MODEL*>(inner->model));
        }
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void BigShutterDestroy(Task* task) {
    // The pieces go first because they read the slides from this task's work, which is freed next.
    TaskReleaseChildren(task);
    FreeWork64(task);
}

// First routine of a piece: it takes its side and panel from the bytes set at the spawn, places
// itself by the parent's current slides and takes its collision land. It then hands over to
// BigShutterPieceExec, which does the following from there on.
void BigShutterPieceStart(Task* task) {
    if (!task || !task->data1 || !task->parent) return;
    auto* w = static_cast<BigShutterPieceWork*>(MEM_CALLOC(1, sizeof(BigShutterPieceWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    w->side = task->data1->index;
    w->panel = task->data1->byte3;
    task->exec = BigShutterPieceExec;
    task->dest = BigShutterPieceDestroy;
    const TaskData1* s = task->parent->data1;
    const BigShutterWork* sw = BigShutterWorkOf(task->parent);
    if (!sw) return;
    task->data1->pos = BigShutterPiecePlace(s, sw, w->panel, w->side);
    const KZS_ANGLE ang[3] = {0, s->ang[1], 0};
    const KZS_OBJECT* land = PieceLand(w->panel, w->side);
    if (KZS_OBJECT* node =
            DynLandTake(task, land, 3u, nullptr, ang, 0x8000001u | LodFlagsForDistance(LandRadius(land) + 15.0f))) {
        node->evalFlags |= 0x10u;
    }
}

// The piece keeps no slide of its own: each run works out its place again from the parent's work,
// then moves the land node and tells the players how far it went.
void BigShutterPieceExec(Task* task) {
    const BigShutterPieceWork* w = PieceWorkOf(task);
    const TaskData1* s = task->parent ? task->parent->data1 : nullptr;
    const BigShutterWork* sw = BigShutterWorkOf(task->parent);
    if (!w || !s || !sw) return;
    TaskData1* d = task->data1;
    // Kept before the position is overwritten, since the carry records below need the step from
    // the old place to the new one.
    const KZS_VECTOR old = d->pos;
    d->pos = BigShutterPiecePlace(s, sw, w->panel, w->side);
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        node->pos[0] = d->pos.x;
        node->pos[1] = d->pos.y;
        node->pos[2] = d->pos.z;
    }
    if (task->work56) {
        auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
        for (s32 i = 0; i < 2; i++) {
            // The pieces slide without turning, so just the move is passed on, the same for both
            // players. While the inner slide runs, an inner piece reports a step of 0.5 a frame
            // and its panel reports none.
            carry[i].angleDelta[0] = carry[i].angleDelta[1] = carry[i].angleDelta[2] = 0;
            carry[i].move = {d->pos.x - old.x, d->pos.y - old.y, d->pos.z - old.z};
        }
    }
    // Measured from the shutter's origin, not from the piece, so sliding does not change the
    // range. With the fallback radius of 60 it is 190.
    ComObjNearBit(d, &s->pos, LandRadius(PieceLand(w->panel, w->side)) + 130.0f);
}

void BigShutterPieceDestroy(Task* task) {
    DynLandRelease(task);
    FreeWork64(task);
}

void MeteoShutCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = MeteoShutExec;
    task->disp = MeteoShutDisplay;
    task->dest = MeteoShutDestroy;
    // A shutter broken before it was culled comes back broken (its SET status byte): the one-shot
    // bombs that may have broken it do not come back.
    d->action = SetObjectUserByte(task) ? METEOSHUT_BROKEN : METEOSHUT_CLOSED;
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const bool broken = d->action == METEOSHUT_BROKEN;
    // The land is taken in the state the object starts in, so a shutter that comes back broken has
    // rubble to collide with from the start.
    DynLandTake(task, MeteoShutLand(broken), 3u, nullptr, ang,
                0x8000001u | LodFlagsForDistance(LandRadius(MeteoShutLand(broken)) + 15.0f));
    ColliAttach(task, &kMeteoShutShape, 1, 4);
}

void MeteoShutExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    KZS_OBJECT* node = DynLandSlot(task);
    if (d->action == METEOSHUT_CLOSED) {
        const KZS_OBJECT* wall = MeteoShutLand(false);
        // Only the model pointer of the land node is exchanged, so the land taken at creation
        // stays in use in both states. The same is done with the rubble below.
        if (node && wall && wall->model) node->model = wall->model;
        ColliHitCursorReset();
        const ColliHit* blast = ColliHitByTag(task, BLAST_TAG);
        if (blast && blast->other) {
            // The drawing follows the new action at once, while the land gets its rubble model on
            // the next run, through the other branch. The status byte is what MeteoShutCreate
            // reads to bring the shutter back broken.
            d->action = METEOSHUT_BROKEN;
            if (task->setStatus) task->setStatus->userByte = 1;
        }
    } else if (node) {
        const KZS_OBJECT* rubble = MeteoShutLand(true);
        if (rubble && rubble->model) node->model = rubble->model;
    }
    ComObjNearBit(d, &d->pos, 120.0f);
    ColliEnlist(task);
}

// Broken: the broken model; closed: the shutter (the tree's root) and its two lamps (its
// children) blinking at their node positions.
void MeteoShutDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    const bool listed = ListSet();
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    if (d->action == METEOSHUT_BROKEN) {
        auto* broken = static_cast<KZS_MESH_MODEL*>(
            DataExportOnce(&g_shutBroken, "mesh_stg32_meteoshut_broken", "stage 32 shutter"));
        LateDrawModel(listed ? broken : nullptr);
    } else if (auto* shut = DataTreeOnce(&g_shut, "meshobject_stg32_meteoshut", "stage 32 shutter"); listed && shut) {
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(shut->model));
        // Two different sets of blink values, so the lamps do not flash in step; each colour moves
        // between dark grey and white.
        const u32 lamp[2] = {ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6)),
                             ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(15, 30, 5))};
        s32 i = 0;
        for (const KZS_OBJECT* node = shut->child; node && i < 2; node = node->sibling, i++) {
            // A lamp that is skipped still advances i, so the other one keeps its own colour.
            if (!node->model || !kzPushMatrix()) continue;
            kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
            LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(node->model), lamp[i]);
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void MeteoShutDestroy(Task* task) {
    DynLandRelease(task);
}
} // namespace stg32

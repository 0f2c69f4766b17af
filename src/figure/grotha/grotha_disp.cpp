// Treasure-hunter module: drawing of the four variants. The body is posed by its motion at the
// body centre (banked while gliding) and drawn with a node hook that records the world points and
// axes of the marked nodes (fists, feet, head) for the attack shapes, the held-object placement
// and the effects; the silhouette pass skips a body dug into the ground or a wall. The on-foot
// drawing layer (state, view store, pose draw, silhouette) is shared with the other modules.
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/stage_session.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_vec.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/utility.h"

using namespace gro;
using namespace plv;

namespace {

// The marked nodes of a variant and its lean and held-arm nodes.
struct NodeSet {
    FootMark marks[7];
    s16 lean, armL, armR;
};

// clang-format off
constexpr NodeSet MakeSet(s16 head6, s16 n4, s16 head5, s16 foot2, s16 foot3, s16 fist0, s16 fist1, s16 lean,
                          s16 armL, s16 armR) {
    return {{{head6, 6, 8, FOOT_AXIS_X, -1, 0}, {n4, 4, 6, FOOT_AXIS_X, -1, 0}, {head5, 5, 7, FOOT_AXIS_X, -1, 0},
             {foot2, 2, 4, FOOT_AXIS_NEG_Y, -1, 0}, {foot3, 3, 5, FOOT_AXIS_NEG_Y, -1, 0},
             {fist0, 0, 0, FOOT_AXIS_Z, 2, FOOT_AXIS_NEG_Y}, {fist1, 1, 1, FOOT_AXIS_NEG_Z, 3, FOOT_AXIS_NEG_Y}},
            lean, armL, armR};
}
const NodeSet kGrothaNodes = MakeSet(143, 145, 149, 150, 151, 152, 153, 144, 154, 155);
const NodeSet kOressaNodes = MakeSet(484, 486, 489, 490, 491, 492, 493, 485, 494, 495);
const NodeSet kVendra0Nodes = MakeSet(508, 511, 514, 515, 516, 517, 518, 509, 519, 520);
const NodeSet kVireenNodes = MakeSet(172, 175, 179, 180, 181, 182, 183, 173, 184, 185);
// clang-format on

const NodeSet* Drawn = nullptr; // the node set of the body being drawn

// Node matrices kept while a body draws for the worn items: slots 1-6 and the face slot (0 unused).
// One set for the module: every display overwrites what the previous one left.
enum { SLOT_FACE = 7, SLOT_COUNT = 8 };
KZS_MATRIX SlotMatrix[SLOT_COUNT];
bool SlotKept[SLOT_COUNT];

// The nodes whose matrices fill the slots, per variant (model-table entries, 0: none).
struct SlotNode {
    s16 model;
    s8 slot;
};
const SlotNode kGrothaSlots[] = {{152, 1}, {153, 2}, {160, 3}, {167, 4}};
const SlotNode kVireenSlots[] = {{200, 1}, {202, 2}, {204, 3}, {197, 5}, {193, 6}, {191, SLOT_FACE}};

bool IsModel(const KZS_OBJECT* node, s32 n) {
    return n > 0 && n < PLAYER_MODEL_MAX && PlayerModelTbl[n].model && PlayerModelTbl[n].model == node;
}

s32 NodeHook(KZS_OBJECT* node) {
    const NodeSet* set = Drawn;
    PlayerWork* pw = FootDraw.pw;
    const TaskData1* d = FootDraw.data1;
    if (!set || !pw || !d) return 0;
    FootNodeRecord(node, set->marks, 7);
    const SlotNode* slots = nullptr;
    s32 count = 0;
    if (pw->charId == GROTHA_ID) {
        slots = kGrothaSlots;
        count = (s32)(sizeof(kGrothaSlots) / sizeof(kGrothaSlots[0]));
    } else if (pw->charId == VIREEN_ID) {
        slots = kVireenSlots;
        count = (s32)(sizeof(kVireenSlots) / sizeof(kVireenSlots[0]));
    }
    for (s32 i = 0; i < count; i++) {
        if (!IsModel(node, slots[i].model)) continue;
        SlotMatrix[slots[i].slot] = *kzMatrixStack.current;
        SlotKept[slots[i].slot] = true;
    }
    if (IsModel(node, set->lean) && d->action == PLACT_RUN && pw->lean != 0)
        kzRotateX(kzMatrixStack.current, pw->lean);
    if ((d->status & PLST_HOLDING) && pw->held && pw->held->work64) {
        const KZS_ANGLE a = (KZS_ANGLE)pw->held->work64->word[12];
        if (a != 0 && IsModel(node, set->armL)) kzRotateX(kzMatrixStack.current, a);
        if (a != 0 && IsModel(node, set->armR)) kzRotateX(kzMatrixStack.current, -a);
    }
    return 0;
}

const NodeSet& NodesOf(const PlayerWork* pw) {
    switch (pw->charId) {
    case ORESSA_ID:
        return kOressaNodes;
    case VENDRA0_ID:
        return kVendra0Nodes;
    case VIREEN_ID:
        return kVireenNodes;
    default:
        return kGrothaNodes;
    }
}

// The body's model matrix: at the body centre less half the height along the body's y (at the
// position in action 18), turned by the angles, banked in the glide, scaled.
void Pose(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    KZS_VECTOR at = d->pos;
    if (d->action != PLACT_POSE && d->colli && d->colli->shapes) {
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&up, d);
        at = Sub(d->colli->shapes[0].centre, Mul(up, pw->phys.height * 0.5f));
    }
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x, at.y, at.z);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    const KZS_ANGLE y = 0x8000 - d->ang[1];
    if (y & 0xFFFF) kzRotateY(m, y);
    const s16 cur = pw->motion.cur;
    if (cur == 105) {
        const PlayerWork64* mv = PlayerWork64Tbl[pw->pl] ? PlayerMove(PlayerWork64Tbl[pw->pl]) : nullptr;
        const s16 bank = mv ? (s16)(d->ang[1] - mv->target[1]) : 0;
        gw->tiltAngle = (s16)AngleApproach(gw->tiltAngle, bank, 2048);
        if (gw->tiltAngle) kzRotateX(m, gw->tiltAngle);
    } else if (cur == 106 && pw->motion.entries) {
        const s16 id = pw->motion.entries[106].motion;
        const KZS_MOTION* mo = id >= 0 && id < PLAYER_MOTION_MAX ? PlayerMotionTbl[id].motion : nullptr;
        if (mo && mo->frameCount > 0) {
            const KZS_ANGLE b =
                (KZS_ANGLE)((f32)gw->tiltAngle * (1.0f - pw->motion.frame / (f32)mo->frameCount));
            if (b) kzRotateX(m, b);
        }
    }
    kzScale(d->scale.x, d->scale.y, d->scale.z);
}

KZS_OBJECT* BodyModel(const PlayerWork* pw) {
    const s16 model =
        pw->motion.entries && pw->motion.cur >= 0 ? pw->motion.entries[pw->motion.cur].model : 142;
    return model > 0 && model < PLAYER_MODEL_MAX ? PlayerModelTbl[model].model : nullptr;
}

KZS_OBJECT* Model(s32 n) {
    return n > 0 && n < PLAYER_MODEL_MAX ? PlayerModelTbl[n].model : nullptr;
}

// Draws a model-table object at a kept slot; a translucent one with blending forced on.
void DrawAt(s32 slot, s32 model, bool translucent = false) {
    KZS_OBJECT* o = Model(model);
    if (!o || !SlotKept[slot]) return;
    const u8 blend = KzForceBlend;
    if (translucent) KzForceBlend = 1;
    kzPushMatrix();
    *kzMatrixStack.current = SlotMatrix[slot];
    kzDrawObject(o);
    kzPopMatrix();
    KzForceBlend = blend;
}

// The sunglasses: the first child node of a model at slot 3, at the child's own offset, turned
// about z by how far the glasses are from lowered.
void DrawShades(s32 model, const GrothaWork* gw) {
    KZS_OBJECT* root = Model(model);
    KZS_OBJECT* child = root ? root->child : nullptr;
    if (!child || !child->model || !SlotKept[3]) return;
    kzPushMatrix();
    KZS_MATRIX* m = kzMatrixStack.current;
    *m = SlotMatrix[3];
    kzTranslate(m, child->pos[0], child->pos[1], child->pos[2]);
    const KZS_ANGLE a = gw->shadesAngle - 0x2000;
    if (a != 0) kzRotateZ(m, a);
    kzSetDrawMatrices();
    kzChunkNodeDraw(child->model);
    kzPopMatrix();
}

// The worn upgrade items of the hunter and the heroine (the alternates wear none).
void DrawItems(const GrothaWork* gw) {
    const u32 up = gw->head.upgrades;
    if (gw->head.charId == GROTHA_ID) {
        if (up & 0x800) DrawShades(161, gw);
        if (up & 0x2000) DrawAt(4, 168, true);
        if (up & 0x400) {
            DrawAt(1, 162);
            DrawAt(2, 163);
        }
        if (up & 0x1000) {
            DrawAt(1, 164);
            DrawAt(2, 165);
        }
    } else if (gw->head.charId == VIREEN_ID) {
        if (up & 0x4000000) {
            DrawAt(3, 205);
            DrawShades(205, gw);
        }
        if (up & 0x8000000) {
            DrawAt(1, 201);
            DrawAt(2, 203);
        }
        if (up & 0x2000000) DrawAt(5, 199);
        DrawAt(5, 196, true);
        if (up & 0x2000000) DrawAt(6, 195);
        DrawAt(6, 192, true);
    }
}

// The motion of an entry of the player's table, null when missing.
const KZS_MOTION* EntryMotion(const PlayerWork* pw, s32 entry) {
    if (!pw->motion.entries || entry < 0 || entry >= GrothaMotionCount(pw->charId)) return nullptr;
    const s16 id = pw->motion.entries[entry].motion;
    return id >= 0 && id < PLAYER_MOTION_MAX ? PlayerMotionTbl[id].motion : nullptr;
}

// The heroine's face (model 190) at the face slot: its motion at its frame; while blending, the
// motion it blends from, until the blend ends.
void DrawFace(const GrothaWork* gw, const KZS_MATRIX* at) {
    KZS_OBJECT* face = Model(190);
    if (!face || !at) return;
    const GrothaFaceBlend& b = gw->faceBlend[0];
    const KZS_MOTION* motion = gw->faceState == 2 ? b.a : EntryMotion(&gw->head, gw->faceMotion);
    const f32 frame = gw->faceState == 2 ? b.frame : gw->faceFrame;
    if (!motion) return;
    kzPushMatrix();
    *kzMatrixStack.current = *at;
    kzDrawMotion(motion, face, frame);
    kzPopMatrix();
}

void Display(Task* task) {
    TaskData1* d = task->data1;
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    if (!d || !gw) return;
    PlayerWork* pw = &gw->head;
    if (FrozenPlayer && FrozenPlayer != pw->pl + 1) return;
    // On the other player's half of a split screen the body is drawn only when it is in view, in
    // front of the camera and at most 1000 away.
    if (SplitScreen == 1 && !FrozenPlayer && CameraCurScreen != pw->pl) {
        KZS_VECTOR v;
        kzCalcPoint(kzMatrixStack.current, &v, &d->pos, 0);
        if (PointOutOfCameraView(&d->pos, 50.0f) || v.z < -1000.0f || v.z > 0.0f) return;
    }
    FootStateBegin(pw);
    StageLightSetForPlayer(pw->pl);
    FootViewStore(d, pw, GrothaMotionCount(pw->charId));
    Drawn = &NodesOf(pw);
    for (bool& k : SlotKept)
        k = false;
    kzSetNodeHook(NodeHook);
    const bool vendraHidden = pw->charId == VENDRA0_ID && pw->motion.cur == 180;
    if ((!FootBlinkHidden(d) || FrozenPlayer) && !vendraHidden) {
        kzSetTextureList(gw->texList);
        kzPushMatrix();
        Pose(d, gw);
        FootPoseDraw(d, pw, BodyModel(pw));
        kzPopMatrix();
        kzSetNodeHook(nullptr);
        if (pw->charId == VIREEN_ID && SlotKept[SLOT_FACE]) DrawFace(gw, &SlotMatrix[SLOT_FACE]);
        if (pw->motion.cur != 30) DrawItems(gw);
    }
    FootStateEnd();
    Drawn = nullptr;
    GrothaHeldPlace(pw, d);
}

void SilhouettePose(TaskData1* d, PlayerWork* pw) {
    Pose(d, Gw(pw));
    FootDraw.motionCount = GrothaMotionCount(pw->charId);
    FootPoseDraw(d, pw, BodyModel(pw));
}

} // namespace

void GrothaDisplay(Task* task) {
    Display(task);
}
void VireenDisplay(Task* task) {
    Display(task);
}
void OressaDisplay(Task* task) {
    Display(task);
}
void Vendra0Display(Task* task) {
    Display(task);
}

void GrothaSilhouetteDraw(Task* task) {
    TaskData1* d = task->data1;
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    if (!d || !gw) return;
    const u8 a = d->action;
    // No silhouette while dug into the ground or a wall.
    if (a == GRACT_DIG || a == GRACT_DUG_OUT || a == GRACT_DIG_WALL || a == GRACT_DUG_OUT_WALL) return;
    if (gw->head.charId == VENDRA0_ID && (gw->head.motion.cur == 179 || gw->head.motion.cur == 180)) return;
    FootSilhouette(d, &gw->head, gw->texList, SilhouettePose);
}

void VireenSilhouetteDraw(Task* task) {
    GrothaSilhouetteDraw(task);
}

void GrothaHeldPlace(PlayerWork* pw, TaskData1* d) {
    if (!pw->held || !pw->held->data1 || !(PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) return;
    const f32 r = pw->charId == VENDRA0_ID ? 2.0f : pw->baseChar == PLBASE_HEROINE ? 1.5f : 1.2f;
    KZS_VECTOR& at = pw->held->data1->pos;
    const s16 req = pw->motion.request;
    if (req >= 49 && req <= 52) {
        at = Add(Add(pw->nodePos[0], Mul(pw->nodeDir[0], 2.5f)), Mul(pw->nodeDir[2], r));
        return;
    }
    const KZS_VECTOR mid = Mul(Add(pw->nodePos[0], pw->nodePos[1]), 0.5f);
    at = Add(mid, Mul(Unit(Add(pw->nodeDir[2], pw->nodeDir[3])), r));
}

// Treasure-hunter module: drawing of the four variants. The body is posed by its motion at the
// body centre (banked while gliding) and drawn with a node hook that records the world points and
// axes of the marked nodes (fists, feet, head) for the attack shapes, the held-object placement
// and the effects; the heroine's face and the worn items follow at the node matrices the body
// left. Vendra0 animates its water skin by stepping the texture of two materials and draws a
// second, outer skin in a later pass. The silhouette pass skips a body dug into the ground or a
// wall. The on-foot drawing layer (state, view store, pose draw, silhouette) is shared with the
// other modules.
#include <cmath>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/move.h"
#include "src/stage_session.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_item.h"
#include "src/player_local.h"
#include "src/player_vec.h"
#include "src/playersub.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task_disp.h"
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
// position in action 18), turned by the angles, banked in the glide, scaled. The glide bank moves
// toward the turn only when step is set (once a frame, in the main display).
void Pose(TaskData1* d, GrothaWork* gw, bool step) {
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
        if (step) {
            const PlayerWork64* mv = PlayerWork64Tbl[pw->pl] ? PlayerMove(PlayerWork64Tbl[pw->pl]) : nullptr;
            const s16 bank = mv ? (s16)(d->ang[1] - mv->target[1]) : 0;
            gw->tiltAngle = (s16)AngleApproach(gw->tiltAngle, bank, 2048);
        }
        if (gw->tiltAngle) kzRotateX(m, gw->tiltAngle);
    } else if (cur == 106 && pw->motion.entries) {
        const s16 id = pw->motion.entries[106].motion;
        const KZS_MOTION* mo = id >= 0 && id < PLAYER_MOTION_MAX ? PlayerMotionTbl[id].motion : nullptr;
        if (mo && mo->frameCount > 0) {
            // A frame far beyond the motion's length (the motion file's numbers) is no angle and
            // turns nothing.
            const KZS_ANGLE b = (KZS_ANGLE)(s16)kzFloatToInt(
                (f32)gw->tiltAngle * (1.0f - pw->motion.frame / (f32)mo->frameCount));
            if (b) kzRotateX(m, b);
        }
    }
    kzScale(d->scale.x, d->scale.y, d->scale.z);
}

// The model-table number of the current entry's model (142 before the table is set).
s32 BodyModelNo(const PlayerWork* pw) {
    return pw->motion.entries && pw->motion.cur >= 0 ? pw->motion.entries[pw->motion.cur].model : 142;
}

KZS_OBJECT* BodyModel(const PlayerWork* pw) {
    return Model(BodyModelNo(pw));
}

// Draws a model-table object at a kept slot; a translucent one with blending forced on.
void DrawAt(s32 slot, s32 model, bool translucent = false) {
    KZS_OBJECT* o = Model(model);
    if (!o || !SlotKept[slot]) return;
    const u8 blend = KzForceBlend;
    if (translucent) KzForceBlend = 1;
    if (kzPushMatrix()) {
        *kzMatrixStack.current = SlotMatrix[slot];
        kzDrawObject(o);
        kzPopMatrix();
    }
    KzForceBlend = blend;
}

// A model-table node's own model at a kept slot, without the nodes under it.
void DrawNodeAt(s32 slot, s32 model) {
    KZS_OBJECT* node = Model(model);
    if (!node || !node->model || !SlotKept[slot] || !kzPushMatrix()) return;
    *kzMatrixStack.current = SlotMatrix[slot];
    kzSetDrawMatrices();
    kzChunkNodeDraw(node->model);
    kzPopMatrix();
}

// The sunglasses: the first child node of a model at slot 3, at the child's own offset, turned
// about z by how far the glasses are from lowered.
void DrawShades(s32 model, const GrothaWork* gw) {
    KZS_OBJECT* root = Model(model);
    KZS_OBJECT* child = root ? root->child : nullptr;
    if (!child || !child->model || !SlotKept[3]) return;
    if (!kzPushMatrix()) return;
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
            // The frame alone: its first child, the glasses, is drawn turned by DrawShades.
            DrawNodeAt(3, 205);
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
// pose blended from the first record's two motions and the shapes from the second record's by
// the blend factor. A blend without motions is not drawn.
KZS_MOTION_LINK LinkOf(const GrothaFaceBlend& b) {
    return {b.a, b.b, b.frame, b.factor};
}

void DrawFace(const GrothaWork* gw, const KZS_MATRIX* at) {
    KZS_OBJECT* face = Model(190);
    if (!face || !at) return;
    if (gw->faceState == 2) {
        const KZS_MOTION_LINK link = LinkOf(gw->faceBlend[0]), shapes = LinkOf(gw->faceBlend[1]);
        if (!link.motionA || !link.motionB) return;
        if (!kzPushMatrix()) return;
        *kzMatrixStack.current = *at;
        kzDrawMotionLinkShape(face, &link, shapes.motionA && shapes.motionB ? &shapes : nullptr,
                              gw->faceFrame, kzNodeDrawModel, KZ_SHAPE_VALUES_CONSOLE_ORDER);
        kzPopMatrix();
        return;
    }
    const KZS_MOTION* motion = EntryMotion(&gw->head, gw->faceMotion);
    if (!motion) return;
    if (!kzPushMatrix()) return;
    *kzMatrixStack.current = *at;
    kzDrawMotion(motion, face, gw->faceFrame);
    kzPopMatrix();
}

// The texture word of a node's material: the word that follows the first texture chunk of its
// chunk model's polygon list; null when the node has no model or the list names no texture
// before its end (or before a cache chunk, whose contents are drawn elsewhere).
u16* MaterialWord(const KZS_OBJECT* node) {
    // The model and its list only where the node and the model may lead; inside a loaded file
    // the walk stays within its image, a list built in memory is trusted but not walked without end.
    const KZS_CHUNK_MODEL* model = kzNodeChunkModel(node, "GrothaWaterSkin");
    u16* h = model ? static_cast<u16*>(model->polygonChunks) : nullptr;
    const u32 room = kzModelPolyListRoom(model);
    if (!h || room == 0) return nullptr;
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, h, room, "GrothaWaterSkin");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
        if (c.type == 4 || c.type == 5) return nullptr;
        if (c.type >= 8 && c.type < 16) return &h[c.body];
    }
    return nullptr;
}

// Vendra0's water skin: the two materials whose texture is stepped (that of the model's first
// child node and that of this node's own first child) and their words before the step.
struct WaterSkin {
    u16* word[2];
    u16 saved[2];
};

// Writes texture number tex into the low 14 bits of both materials (the top two bits kept);
// a material the model lacks is left out.
WaterSkin WaterSkinSet(const KZS_OBJECT* root, s32 tex) {
    WaterSkin skin = {};
    // The nodes only where the records that name them may lead.
    const KZS_OBJECT* first = DataChildFirst(root, "GrothaWaterSkin");
    skin.word[0] = MaterialWord(first);
    skin.word[1] = MaterialWord(DataChildFirst(first, "GrothaWaterSkin"));
    for (s32 k = 0; k < 2; k++) {
        if (!skin.word[k]) continue;
        skin.saved[k] = *skin.word[k];
        *skin.word[k] = (u16)((skin.saved[k] & 0xC000u) | ((u32)tex & 0x3FFFu));
    }
    return skin;
}

void WaterSkinPutBack(const WaterSkin& skin) {
    for (s32 k = 0; k < 2; k++)
        if (skin.word[k]) *skin.word[k] = skin.saved[k];
}

// Drawn at all on this screen: on the other player's half of a split screen (no pose showing)
// only when in view, in front of the camera and at most 1000 away; elsewhere, while one player
// alone moves, only that player.
bool Visible(const TaskData1* d, const PlayerWork* pw) {
    if (SplitScreen == 1 && !SplitDrawSingle && CameraCurScreen != pw->pl) {
        KZS_VECTOR v;
        kzCalcPoint(kzMatrixStack.current, &v, &d->pos, 0);
        return !PointOutOfCameraView(&d->pos, 50.0f) && v.z >= -1000.0f && v.z <= 0.0f;
    }
    return !FrozenPlayer || FrozenPlayer == pw->pl + 1;
}

// The player's record when its task has both records and it is drawn on this screen, else null.
GrothaWork* Shown(Task* task) {
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    return task->data1 && gw && Visible(task->data1, &gw->head) ? gw : nullptr;
}

// The body shows this frame: not in the blinking frames of a damaged player, unless one player
// alone moves.
bool BodyShows(const TaskData1* d) {
    return !FootBlinkHidden(d) || FrozenPlayer;
}

// The deformable node copies stand in for their nodes while the body draws (put back after).
struct DeformSwap {
    KZS_OBJECT* node[3];
    void* model[3];
};

DeformSwap DeformsIn(const GrothaWork* gw) {
    DeformSwap s = {};
    ModelDeform* const all[3] = {gw->deform1, gw->deform2, gw->deform3};
    for (s32 k = 0; k < 3; k++) {
        ModelDeform* m = all[k];
        if (!m || !m->source || !m->copy) continue;
        s.node[k] = m->source;
        s.model[k] = m->source->model;
        m->source->model = m->copy->model;
    }
    return s;
}

void DeformsOut(const DeformSwap& s) {
    for (s32 k = 2; k >= 0; k--)
        if (s.node[k]) s.node[k]->model = s.model[k];
}

// The body by the motion controller: the parts pose of a cut-scene in action 54, the blend keys
// while blending, else the current entry's motion; the separately drawn parts around it
// (Vendra0 has none, and no body in the parts pose).
void BodyDraw(const TaskData1* d, const PlayerWork* pw, KZS_OBJECT* body) {
    if (!body) return;
    const bool vendra = IsVendra0(pw);
    if (d->action == PLACT_SPECIAL_POSE && pw->parts) {
        if (!vendra) FootPoseDraw(d, pw, body);
        return;
    }
    const PlayerMotionCtrl& mc = pw->motion;
    if (!vendra) PlayerPartsHide(pw->pl);
    kzDrawMotion(mc.mode == PLMOT_BLEND ? mc.keys : EntryMotion(pw, mc.cur), body, mc.frame);
    if (!vendra) PlayerPartsDraw(pw->pl);
}

void Display(Task* task) {
    GrothaWork* gw = Shown(task);
    if (!gw) return;
    TaskData1* d = task->data1;
    PlayerWork* pw = &gw->head;
    FootStateBegin(pw);
    PlayerDrawLightSet(pw->pl);
    FootViewStore(d, pw, GrothaMotionCount(pw->charId));
    Drawn = &NodesOf(pw);
    for (bool& k : SlotKept)
        k = false;
    kzSetNodeHook(NodeHook);
    const bool vendra = IsVendra0(pw);
    if (BodyShows(d) && !(vendra && pw->motion.cur == 180)) {
        kzSetTextureList(gw->texList);
        if (kzPushMatrix()) {
            Pose(d, gw, true);
            const DeformSwap swap = DeformsIn(gw);
            KZS_OBJECT* body = BodyModel(pw);
            WaterSkin skin = {};
            if (vendra && BodyModelNo(pw) == 507) skin = WaterSkinSet(body, gw->faceState / 2 + 2);
            BodyDraw(d, pw, body);
            WaterSkinPutBack(skin);
            DeformsOut(swap);
            kzPopMatrix();
        }
        kzSetNodeHook(nullptr);
        if (pw->charId == VIREEN_ID && SlotKept[SLOT_FACE]) DrawFace(gw, &SlotMatrix[SLOT_FACE]);
        if (pw->motion.cur != 30) DrawItems(gw);
    }
    FootStateEnd();
    if (vendra) EffBlendNormal();
    Drawn = nullptr;
    GrothaHeldPlace(pw, d);
}

// The node matrix the heroine's face is drawn at in the silhouette pass.
KZS_MATRIX HeadMatrix;
bool HeadKept = false;

void SilhouettePose(TaskData1* d, PlayerWork* pw) {
    GrothaWork* gw = Gw(pw);
    Pose(d, gw, false);
    FootDraw.motionCount = GrothaMotionCount(pw->charId);
    const DeformSwap swap = DeformsIn(gw);
    BodyDraw(d, pw, BodyModel(pw));
    DeformsOut(swap);
}

void VireenSilhouettePose(TaskData1* d, PlayerWork* pw) {
    HeadKept = false;
    kzSetNodeHook(GrothaHeadMatrixHook);
    if (kzPushMatrix()) {
        SilhouettePose(d, pw);
        kzPopMatrix();
    }
    kzSetNodeHook(nullptr);
    if (HeadKept) DrawFace(Gw(pw), &HeadMatrix);
}

// The view of the silhouette target leans with the body: about y toward the body's up axis and
// about x by how far that axis has tipped over (none unless the player stands on a floor).
bool SilhouetteTilt(const TaskData1* d, const PlayerWork* pw, KZS_ANGLE* x, KZS_ANGLE* y) {
    if (Len(pw->up) <= 0.1f) return false;
    FootSilhouetteLean(d, false, x, y);
    return true;
}

void Silhouette(Task* task, void (*pose)(TaskData1*, PlayerWork*)) {
    TaskData1* d = task->data1;
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    if (!d || !gw) return;
    PlayerWork* pw = &gw->head;
    const u8 a = d->action;
    // No silhouette while dug into the ground or a wall.
    if (a == GRACT_DIG || a == GRACT_DUG_OUT || a == GRACT_DIG_WALL || a == GRACT_DUG_OUT_WALL) return;
    const bool vendra = IsVendra0(pw);
    if (vendra && (pw->motion.cur == 179 || pw->motion.cur == 180)) return;
    KZS_ANGLE tx = 0, ty = 0;
    const bool tilt = SilhouetteTilt(d, pw, &tx, &ty);
    FootSilhouetteOpts o = {vendra ? 256 : 128, tilt ? &tx : nullptr, tilt ? &ty : nullptr, FrozenPlayer != 0,
                            !FrozenPlayer || FrozenPlayer == pw->pl + 1};
    FootSilhouetteWith(d, pw, gw->texList, pose, o);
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

void Vendra0DisplayLate(Task* task) {
    GrothaWork* gw = Shown(task);
    if (!gw) return;
    TaskData1* d = task->data1;
    PlayerWork* pw = &gw->head;
    // The state words are saved and bit 0x200 cleared, but this pass keeps the drawing flags.
    FootStateBegin(pw);
    DrawCtrlFlags = FootDraw.savedFlags;
    PlayerDrawLightSet(pw->pl);
    if (BodyShows(d) && !(d->action == PLACT_SPECIAL_POSE && pw->parts)) {
        kzSetTextureList(gw->texList);
        if (kzPushMatrix()) {
            Pose(d, gw, false);
            const PlayerMotionCtrl& mc = pw->motion;
            const bool water = BodyModelNo(pw) == 507;
            KZS_OBJECT* body = water ? Model(525) : BodyModel(pw);
            WaterSkin skin = {};
            if (water) skin = WaterSkinSet(body, (gw->faceState / 2 + 3) % 7 + 2);
            if (mc.mode == PLMOT_BLEND) {
                if (body) kzDrawMotion(mc.keys, body, mc.frame);
            } else if (mc.cur == 179) {
                if (body) kzDrawMotion(EntryMotion(pw, 179), body, mc.frame);
                if (KZS_OBJECT* outer = Model(526)) kzDrawMotion(EntryMotion(pw, 249), outer, mc.frame);
            } else if (mc.cur == 180) {
                if (KZS_OBJECT* outer = Model(526)) kzDrawMotion(EntryMotion(pw, 251), outer, mc.frame);
            } else if (body) {
                kzDrawMotion(EntryMotion(pw, mc.cur), body, mc.frame);
            }
            WaterSkinPutBack(skin);
            kzPopMatrix();
        }
    }
    FootStateEnd();
    EffBlendNormal();
}

s32 GrothaHeadMatrixHook(KZS_OBJECT* node) {
    if (IsModel(node, 191)) {
        HeadMatrix = *kzMatrixStack.current;
        HeadKept = true;
    }
    return 0;
}

void GrothaSilhouetteDraw(Task* task) {
    Silhouette(task, SilhouettePose);
}

void VireenSilhouetteDraw(Task* task) {
    Silhouette(task, VireenSilhouettePose);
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

// The golem arenas of the synthetic data module: the motion tables "BossGolemMotionTable_golem"
// and "BossGolemMotionTable_golem_E" (64 entries each, the numbers the golem waits for, chained
// within each series as the golem expects) and the body-piece tables (nine entries each).
// Every motion is an empty key-frame motion of its length; frame ranges: intro and idle loops of
// 60, turns 10, strikes and slams 30, holds 20, returns 40, stomp rises 40, stomps 130, the
// collapse 150 (all at one frame a step, blends of 8).
//
// The golems' bodies: a tree whose root (a box) holds the nine nodes the body pieces follow, the
// head and the two hands (boxes). The pieces rest at their heights over the golem's feet (150,
// 280, 200, 200, 230, 200, 200, 230 and 60), the head at 175 (its crown point 100 above it) and
// the hands at reach height in front (their points 35 below the nodes), drawn as boxes of a
// giant's size. Each piece's collision model is a land node of bounds only. The ring's platforms
// "mesh_golem_ashiba0" and "mesh_golem_ashiba1" are pillars under their places.
// Built with ZEL_DRAWN_BOSSES (the demo set's module), the pieces that follow the body and the
// head are solid ground of the drawn boxes' size: the lower piece (60 up) the body's lower part
// up to 150, the next (150 up) the rest of it up to 250 and the head's (280 up) the head from 175
// to 265, so that a player meets the golem's body instead of walking into it and can stand on
// it; the tests' module keeps the bounds.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/land.h"
#include "src/motionctrl.h"
#include "tools/stage_data/shape_writer.h"
#ifdef ZEL_DRAWN_BOSSES
#include "tests/support/chunk_shapes.h"
#endif

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, s32 next, f32 end) {
    return {&g_motion, mode, 0, next, 8, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP, NEXT = MOTION_PLAY_BLENDNEXT;

} // namespace

struct GolemMotionTable {
    MotionEntry e[64];
    constexpr GolemMotionTable() : e{} {
        e[0] = E(LOOP, -1, 60.0f);
        e[1] = E(LOOP, -1, 60.0f);
        // Three sets (by platform count) of the right- and left-hand series: turn -> first strike;
        // hold and return stop at their ends.
        for (int set = 0; set < 3; set++) {
            for (int base : {2 + set * 5, 17 + set * 5}) {
                e[base] = E(NEXT, base + 1, 10.0f);
                e[base + 1] = E(STOP, -1, 30.0f);
                e[base + 2] = E(STOP, -1, 20.0f);
                e[base + 3] = E(STOP, -1, 30.0f);
                e[base + 4] = E(STOP, -1, 40.0f);
            }
            const int both = 32 + set * 4; // raise -> strike -> head slam; the return stops
            e[both] = E(NEXT, both + 1, 20.0f);
            e[both + 1] = E(NEXT, both + 2, 30.0f);
            e[both + 2] = E(STOP, -1, 30.0f);
            e[both + 3] = E(STOP, -1, 40.0f);
            for (int stomp : {44 + set * 3, 53 + set * 3}) { // rise -> stomp -> return
                e[stomp] = E(NEXT, stomp + 1, 40.0f);
                e[stomp + 1] = E(NEXT, stomp + 2, 130.0f);
                e[stomp + 2] = E(STOP, -1, 40.0f);
            }
        }
        e[62] = E(LOOP, -1, 60.0f);
        e[63] = E(STOP, -1, 150.0f);
    }
};

namespace {
constexpr KZS_OBJECT Node(void* model, float x, float y, float z, KZS_OBJECT* child, KZS_OBJECT* sibling) {
    return {0, model, {x, y, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, child, sibling, 0.0f};
}

// One golem's pieces: their nodes (chained as siblings, the last one's sibling the head) and
// their collision models.
struct GolemPieces {
    LandColliModel bounds[9];
    KZS_OBJECT colli[9];
    KZS_OBJECT nodes[9];
    constexpr GolemPieces(float lowerBody, KZS_OBJECT* head) : bounds{}, colli{}, nodes{} {
        const float rest[9] = {150.0f, 280.0f, 200.0f, 200.0f, 230.0f, 200.0f, 200.0f, 230.0f, lowerBody};
        for (int i = 0; i < 9; i++) {
            bounds[i] = LandBoundsModel(0.0f, 0.0f, 0.0f, 40.0f);
            colli[i] = Node(&bounds[i], 0.0f, 0.0f, 0.0f, nullptr, nullptr);
            nodes[i] = Node(nullptr, 0.0f, rest[i], 0.0f, nullptr, i < 8 ? &nodes[i + 1] : head);
        }
    }
};

std::vector<ShapeQuad> Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, x0, y0, z0, x1, y1, z1, argb);
    return quads;
}

// A giant's boxes: the body 140 wide and 250 tall over its feet, the head 80 wide and 90 tall
// from its node (its crown point 100 above it), the hands 40 wide about their points.
constexpr uint32_t kStone = 0xFF8C7A64u, kStoneE = 0xFF7A6C80u, kHead = 0xFFA08C70u, kHeadE = 0xFF8C7C94u,
                   kHand = 0xFF706050u, kHandE = 0xFF605470u;
ShapeStore g_body(Box(-70.0f, 0.0f, -50.0f, 70.0f, 250.0f, 50.0f, kStone), ShapeForm::Object, 125.0f, 150.0f),
    g_head(Box(-40.0f, 0.0f, -40.0f, 40.0f, 90.0f, 40.0f, kHead), ShapeForm::Object, 45.0f, 70.0f),
    g_rhand(Box(-20.0f, -55.0f, -20.0f, 20.0f, -15.0f, 20.0f, kHand), ShapeForm::Object, -35.0f, 35.0f),
    g_lhand(Box(-20.0f, -55.0f, -20.0f, 20.0f, -15.0f, 20.0f, kHand), ShapeForm::Object, -35.0f, 35.0f);
ShapeStore g_bodyE(Box(-70.0f, 0.0f, -50.0f, 70.0f, 250.0f, 50.0f, kStoneE), ShapeForm::Object, 125.0f, 150.0f),
    g_headE(Box(-40.0f, 0.0f, -40.0f, 40.0f, 90.0f, 40.0f, kHeadE), ShapeForm::Object, 45.0f, 70.0f),
    g_rhandE(Box(-20.0f, -55.0f, -20.0f, 20.0f, -15.0f, 20.0f, kHandE), ShapeForm::Object, -35.0f, 35.0f),
    g_lhandE(Box(-20.0f, -55.0f, -20.0f, 20.0f, -15.0f, 20.0f, kHandE), ShapeForm::Object, -35.0f, 35.0f);

// The ring's platforms: pillars 60 across whose tops stand 10 below the platform's place, the
// height of their collision block (even and odd platforms in two shades).
ShapeStore g_platform0(Box(-30.0f, -200.0f, -30.0f, 30.0f, -10.0f, 30.0f, 0xFFA89878u), ShapeForm::Mesh, -105.0f,
                       110.0f),
    g_platform1(Box(-30.0f, -200.0f, -30.0f, 30.0f, -10.0f, 30.0f, 0xFF948468u), ShapeForm::Mesh, -105.0f, 110.0f);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_MESH_MODEL mesh_golem_ashiba0 = {
    g_platform0.mesh.attrs, nullptr, &g_platform0.mesh.mesh, nullptr, 1, 0, {0.0f, -105.0f, 0.0f}, 110.0f};
__attribute__((visibility("default"))) KZS_MESH_MODEL mesh_golem_ashiba1 = {
    g_platform1.mesh.attrs, nullptr, &g_platform1.mesh.mesh, nullptr, 1, 0, {0.0f, -105.0f, 0.0f}, 110.0f};
}

extern "C" {
__attribute__((visibility("default"))) GolemMotionTable BossGolemMotionTable_golem;
__attribute__((visibility("default"))) GolemMotionTable BossGolemMotionTable_golem_E;

extern __attribute__((visibility("default"))) KZS_OBJECT object_kihon2_golem_head, object_kihon2_golem_rhand,
    object_kihon2_golem_lhand, object_weakpoint_golem_head, object_weakpoint_golem_rhand,
    object_weakpoint_golem_lhand;
}

namespace {
constinit GolemPieces g_pieces(60.0f, &object_kihon2_golem_head), g_piecesE(60.0f, &object_weakpoint_golem_head);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_kihon2_golem_golem =
    Node(&g_body.chunkModel, 0.0f, 0.0f, 0.0f, &g_pieces.nodes[0], nullptr);
__attribute__((visibility("default"))) KZS_OBJECT object_kihon2_golem_head =
    Node(&g_head.chunkModel, 0.0f, 175.0f, 0.0f, nullptr, &object_kihon2_golem_rhand);
__attribute__((visibility("default"))) KZS_OBJECT object_kihon2_golem_rhand =
    Node(&g_rhand.chunkModel, 18.0f, 235.0f, 190.0f, nullptr, &object_kihon2_golem_lhand);
__attribute__((visibility("default"))) KZS_OBJECT object_kihon2_golem_lhand =
    Node(&g_lhand.chunkModel, -32.0f, 235.0f, 203.0f, nullptr, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT object_weakpoint_golem_golem =
    Node(&g_bodyE.chunkModel, 0.0f, 0.0f, 0.0f, &g_piecesE.nodes[0], nullptr);
__attribute__((visibility("default"))) KZS_OBJECT object_weakpoint_golem_head =
    Node(&g_headE.chunkModel, 0.0f, 175.0f, 0.0f, nullptr, &object_weakpoint_golem_rhand);
__attribute__((visibility("default"))) KZS_OBJECT object_weakpoint_golem_rhand =
    Node(&g_rhandE.chunkModel, 18.0f, 235.0f, 190.0f, nullptr, &object_weakpoint_golem_lhand);
__attribute__((visibility("default"))) KZS_OBJECT object_weakpoint_golem_lhand =
    Node(&g_lhandE.chunkModel, -32.0f, 235.0f, 203.0f, nullptr, nullptr);

#define ZEL_GOLEM_TABLE(name, pieces, member)                                                           \
    __attribute__((visibility("default"))) KZS_OBJECT* name[9] = {                                      \
        &pieces.member[0], &pieces.member[1], &pieces.member[2], &pieces.member[3], &pieces.member[4], \
        &pieces.member[5], &pieces.member[6], &pieces.member[7], &pieces.member[8]};
ZEL_GOLEM_TABLE(sGolemColiTbl_golem, g_pieces, colli)
ZEL_GOLEM_TABLE(sGolemColiCorrespondenceTbl_golem, g_pieces, nodes)
ZEL_GOLEM_TABLE(sGolemColiTbl_golem_E, g_piecesE, colli)
ZEL_GOLEM_TABLE(sGolemColiCorrespondenceTbl_golem_E, g_piecesE, nodes)
#undef ZEL_GOLEM_TABLE
}

#ifdef ZEL_DRAWN_BOSSES
namespace {
// A piece's solid box: its six faces, each looking out of the box, as one collision model of
// quads in the piece's own space (its node's origin), bounded by the sphere about its middle.
struct SolidPiece {
    KZS_VECTOR points[24];
    s16 indices[24];
    LandMeshSet set;
    LandColliModel model;
    SolidPiece(float x0, float y0, float z0, float x1, float y1, float z1)
        : points{}, indices{}, set{}, model{} {
        const float box[6] = {x0, y0, z0, x1, y1, z1};
        ShapeQuad faces[6];
        ShapeBoxQuads(faces, box, 0xFFFFFFFFu);
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++) {
                points[f * 4 + k] = {faces[f].corner[k][0], faces[f].corner[k][1], faces[f].corner[k][2]};
                indices[f * 4 + k] = (s16)(f * 4 + k);
            }
        set = {(u16)(1u << 14), 6, indices, nullptr, nullptr, nullptr, nullptr};
        model.points = points;
        model.pointCount = 24;
        model.meshSets = &set;
        model.meshSetCount = 1;
        const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f, hz = (z1 - z0) * 0.5f;
        model.centre = {x0 + hx, y0 + hy, z0 + hz};
        model.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    }
};

// From the pieces' rest heights: the lower piece (60), the upper (150), the head's (280).
SolidPiece g_lowerBody(-70.0f, -60.0f, -50.0f, 70.0f, 90.0f, 50.0f),
    g_upperBody(-70.0f, 0.0f, -50.0f, 70.0f, 100.0f, 50.0f),
    g_headPiece(-40.0f, -105.0f, -40.0f, 40.0f, -15.0f, 40.0f);

struct SolidPieces {
    SolidPieces() {
        for (GolemPieces* p : {&g_pieces, &g_piecesE}) {
            p->colli[8].model = &g_lowerBody.model;
            p->colli[0].model = &g_upperBody.model;
            p->colli[1].model = &g_headPiece.model;
        }
    }
} g_solidPieces;
} // namespace
#endif

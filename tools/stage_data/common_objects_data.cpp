// The common objects' models of the data modules, made by hand to the sizes the objects collide
// and draw at (the generated shapes of the same names give way to these): the ring's three mesh
// models by distance ("mesh_ring_near", "mesh_ring_middle", "mesh_ring_far": a gold ring of
// radius 4.5 in 12, 8 and 6 segments), its flat shadow ("mesh_ring_shadow", a translucent mesh:
// the shadow pass draws only those) and its chunk model
// ("object_ring"); the wooden crate's mesh and chunk models ("mesh_contwood", "object_contwood",
// a box of 20 standing on its place), the iron container's and the cage's mesh models
// ("mesh_contiron", "mesh_ori"), each of the three with three panel models of its pieces
// ("object_contwood_panel0" ..., boards of 1 that the pieces scale by 10); and the chunk models of
// the solid box ("object_solidbox", a box of 20), the skull ("object_skull", a box of 4) and the
// Pemu pipe ("object_pemupipe", a post of 5 by 8 about its centre); the Pemu container's piece tree
// ("object_contpemu_pieces": nine boards, its four walls, lid, bottom and three inner panels, at
// their places in the box, chained as siblings); and the check point's gate: its base
// ("object_savepoint_base", two striped posts 10 tall at 15 either side of the gate's middle, the
// way between them left clear, as the gate's touch box spans it), the half bar each post shows at
// its top ("object_savepoint_bar", an arm 8 long across the post, which the gate spins) and the
// lamp on each post ("object_savepoint_lamp", a small cyan box); only the demo set's module has
// the gate's (ZEL_DEMO_SHAPES), the tests' module keeps the writers' boxes.
#include "tools/stage_data/shape_writer.h"

namespace {
constexpr uint32_t kGold = 0xFFF0C020u, kWood = 0xFFB07838u, kIron = 0xFF8890A0u, kCage = 0xFF60A0D0u,
                   kStone = 0xFF707070u, kBone = 0xFFE8E0C8u, kPipe = 0xFF40B040u, kPemu = 0xFFE070C0u;

std::vector<ShapeQuad> Ring(int segments) {
    std::vector<ShapeQuad> q;
    ShapeRing(q, 4.5f, 1.4f, segments, kGold);
    return q;
}
std::vector<ShapeQuad> Disc() {
    std::vector<ShapeQuad> q;
    ShapeDisc(q, 5.0f, 0.0f, 12, 0xFF202020u);
    return q;
}
std::vector<ShapeQuad> Box(float half, float y0, float y1, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -half, y0, -half, half, y1, half, argb);
    return q;
}
std::vector<ShapeQuad> Crate(uint32_t argb) {
    return Box(10.0f, 0.0f, 20.0f, argb);
}
// A board of the given width and height, a tenth as thick.
std::vector<ShapeQuad> Panel(float w, float h, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -w * 0.5f, -h * 0.5f, -0.05f, w * 0.5f, h * 0.5f, 0.05f, argb);
    return q;
}

ShapeStore g_ringNear(Ring(12), ShapeForm::Mesh, 0.0f, 5.3f);
ShapeStore g_ringMiddle(Ring(8), ShapeForm::Mesh, 0.0f, 5.3f);
ShapeStore g_ringFar(Ring(6), ShapeForm::Mesh, 0.0f, 5.3f);
ShapeStore g_ringShadow(Disc(), ShapeForm::Mesh, 0.0f, 5.0f);
ShapeStore g_ringChunk(Ring(12), ShapeForm::Object, 0.0f, 5.3f);
ShapeStore g_woodMesh(Crate(kWood), ShapeForm::Mesh, 10.0f, 17.4f);
ShapeStore g_woodChunk(Crate(kWood), ShapeForm::Object, 10.0f, 17.4f);
ShapeStore g_ironMesh(Crate(kIron), ShapeForm::Mesh, 10.0f, 17.4f);
ShapeStore g_oriMesh(Crate(kCage), ShapeForm::Mesh, 10.0f, 17.4f);
ShapeStore g_solidChunk(Crate(kStone), ShapeForm::Object, 10.0f, 17.4f);
ShapeStore g_skullChunk(Box(2.0f, 0.0f, 4.0f, kBone), ShapeForm::Object, 2.0f, 3.5f);
ShapeStore g_pipeChunk(Box(2.5f, -4.0f, 4.0f, kPipe), ShapeForm::Object, 0.0f, 5.0f);
ShapeStore g_woodPanels[3] = {{Panel(1.0f, 1.0f, kWood), ShapeForm::Object, 0.0f, 0.8f},
                              {Panel(1.0f, 0.5f, kWood), ShapeForm::Object, 0.0f, 0.6f},
                              {Panel(0.5f, 0.5f, kWood), ShapeForm::Object, 0.0f, 0.4f}};
ShapeStore g_ironPanels[3] = {{Panel(1.0f, 1.0f, kIron), ShapeForm::Object, 0.0f, 0.8f},
                              {Panel(1.0f, 0.5f, kIron), ShapeForm::Object, 0.0f, 0.6f},
                              {Panel(0.5f, 0.5f, kIron), ShapeForm::Object, 0.0f, 0.4f}};
ShapeStore g_oriPanels[3] = {{Panel(1.0f, 1.0f, kCage), ShapeForm::Object, 0.0f, 0.8f},
                             {Panel(1.0f, 0.5f, kCage), ShapeForm::Object, 0.0f, 0.6f},
                             {Panel(0.5f, 0.5f, kCage), ShapeForm::Object, 0.0f, 0.4f}};

#ifdef ZEL_DEMO_SHAPES
// The check point's two posts, in bands of two colours.
std::vector<ShapeQuad> GatePosts() {
    std::vector<ShapeQuad> q;
    for (float x : {-15.0f, 15.0f})
        for (int band = 0; band < 5; band++)
            ShapeBox(q, x - 1.5f, band * 2.0f, -1.5f, x + 1.5f, band * 2.0f + 2.0f, 1.5f,
                     band % 2 ? 0xFF3060C0u : 0xFFF0F0F0u);
    return q;
}
std::vector<ShapeQuad> GateArm() {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -0.5f, -0.5f, -4.0f, 0.5f, 0.5f, 4.0f, 0xFFE0E0E0u);
    return q;
}
ShapeStore g_gateBase(GatePosts(), ShapeForm::Object, 5.0f, 17.0f);
ShapeStore g_gateBar(GateArm(), ShapeForm::Object, 0.0f, 4.2f);
ShapeStore g_gateLamp(Box(1.2f, 0.5f, 2.9f, 0xFF30D0E0u), ShapeForm::Object, 1.7f, 2.2f);
#endif

ShapeStore g_pemuBoard(Panel(20.0f, 20.0f, kPemu), ShapeForm::Object, 0.0f, 14.2f);
// Place and turn of each of the nine boards in the box.
struct PemuPiece {
    float x, y, z;
    int32_t ax, ay;
};
constexpr PemuPiece kPemuPieces[9] = {
    {0, 10, 10, 0, 0},        {0, 10, -10, 0, 0x8000}, {10, 10, 0, 0, 0x4000},
    {-10, 10, 0, 0, -0x4000}, {0, 20, 0, -0x4000, 0},  {0, 0, 0, 0x4000, 0},
    {0, 5, 0, 0, 0},          {0, 10, 0, 0, 0},        {0, 15, 0, 0, 0}};
struct PemuPieceTree {
    KZS_OBJECT nodes[9];
    PemuPieceTree() {
        for (int i = 0; i < 9; i++) {
            const PemuPiece& p = kPemuPieces[i];
            nodes[i] = {0,
                        &g_pemuBoard.chunkModel,
                        {p.x, p.y, p.z},
                        {p.ax, p.ay, 0},
                        {1, 1, 1},
                        nullptr,
                        i < 8 ? &nodes[i + 1] : nullptr,
                        0};
        }
    }
} g_pemuPieces;

constexpr KZS_MESH_MODEL MeshRecord(ShapeStore& s, float centreY, float radius) {
    return {s.mesh.attrs, nullptr, &s.mesh.mesh, nullptr, 1, 0, {0.0f, centreY, 0.0f}, radius};
}
// A model whose one mesh is in the translucent set (drawn in the blended passes).
constexpr KZS_MESH_MODEL TranslucentMeshRecord(ShapeStore& s, float centreY, float radius) {
    return {s.mesh.attrs, nullptr, nullptr, &s.mesh.mesh, 0, 1, {0.0f, centreY, 0.0f}, radius};
}
} // namespace

#define ZEL_EXPORT __attribute__((visibility("default"))) constinit
extern "C" {
ZEL_EXPORT KZS_MESH_MODEL mesh_ring_near = MeshRecord(g_ringNear, 0.0f, 5.3f);
ZEL_EXPORT KZS_MESH_MODEL mesh_ring_middle = MeshRecord(g_ringMiddle, 0.0f, 5.3f);
ZEL_EXPORT KZS_MESH_MODEL mesh_ring_far = MeshRecord(g_ringFar, 0.0f, 5.3f);
ZEL_EXPORT KZS_MESH_MODEL mesh_ring_shadow = TranslucentMeshRecord(g_ringShadow, 0.0f, 5.0f);
ZEL_EXPORT KZS_OBJECT object_ring = ShapeNode(&g_ringChunk.chunkModel);
ZEL_EXPORT KZS_MESH_MODEL mesh_contwood = MeshRecord(g_woodMesh, 10.0f, 17.4f);
ZEL_EXPORT KZS_OBJECT object_contwood = ShapeNode(&g_woodChunk.chunkModel);
ZEL_EXPORT KZS_OBJECT object_contwood_panel0 = ShapeNode(&g_woodPanels[0].chunkModel);
ZEL_EXPORT KZS_OBJECT object_contwood_panel1 = ShapeNode(&g_woodPanels[1].chunkModel);
ZEL_EXPORT KZS_OBJECT object_contwood_panel2 = ShapeNode(&g_woodPanels[2].chunkModel);
ZEL_EXPORT KZS_MESH_MODEL mesh_contiron = MeshRecord(g_ironMesh, 10.0f, 17.4f);
ZEL_EXPORT KZS_OBJECT object_contiron_panel0 = ShapeNode(&g_ironPanels[0].chunkModel);
ZEL_EXPORT KZS_OBJECT object_contiron_panel1 = ShapeNode(&g_ironPanels[1].chunkModel);
ZEL_EXPORT KZS_OBJECT object_contiron_panel2 = ShapeNode(&g_ironPanels[2].chunkModel);
ZEL_EXPORT KZS_MESH_MODEL mesh_ori = MeshRecord(g_oriMesh, 10.0f, 17.4f);
ZEL_EXPORT KZS_OBJECT object_ori_panel0 = ShapeNode(&g_oriPanels[0].chunkModel);
ZEL_EXPORT KZS_OBJECT object_ori_panel1 = ShapeNode(&g_oriPanels[1].chunkModel);
ZEL_EXPORT KZS_OBJECT object_ori_panel2 = ShapeNode(&g_oriPanels[2].chunkModel);
ZEL_EXPORT KZS_OBJECT object_solidbox = ShapeNode(&g_solidChunk.chunkModel);
ZEL_EXPORT KZS_OBJECT object_skull = ShapeNode(&g_skullChunk.chunkModel);
ZEL_EXPORT KZS_OBJECT object_pemupipe = ShapeNode(&g_pipeChunk.chunkModel);
#ifdef ZEL_DEMO_SHAPES
ZEL_EXPORT KZS_OBJECT object_savepoint_base = ShapeNode(&g_gateBase.chunkModel);
ZEL_EXPORT KZS_OBJECT object_savepoint_bar = ShapeNode(&g_gateBar.chunkModel);
ZEL_EXPORT KZS_OBJECT object_savepoint_lamp = ShapeNode(&g_gateLamp.chunkModel);
#endif
__attribute__((visibility("default"))) KZS_OBJECT object_contpemu_pieces = {};
}

namespace {
// The piece tree's root: a copy of the first board, its siblings the other eight.
struct PemuPiecesExport {
    PemuPiecesExport() { object_contpemu_pieces = g_pemuPieces.nodes[0]; }
} g_pemuPiecesExport;
} // namespace

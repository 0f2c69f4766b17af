// Piece trees of the breakable stage objects: the root and its siblings are the pieces a burst
// throws, each a small box of our own at its place on the object (stage 8's gas tank and
// breakable piece, six pieces each; stage 12's container decks, twelve each, a 3 x 2 x 2 stack;
// the stage 12 truck, four; the small radar, three; the blast shutter, five; stage 17's sand
// barrel, five). Stage 11's shutter
// targets are a tree of the same form: four top nodes at their places on the panel; its security
// camera's head is one such node at its place on the mount. Stage 12's guard figures are trees of
// mesh boxes: legs at the root, then body, head and gun side by side (the large figure an arm too).
// Stage 17's spark points along a road slab's edge are a chain of the same form; its fan and lamp
// post are mesh trees of a housing and a part above it.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_piece("object_piece_box", ShapeForm::Object);

ShapeStore g_figurePart("meshobject_figure_part", ShapeForm::MeshObject);

constexpr KZS_OBJECT FigurePart(float x, float y, float z, KZS_ANGLE yaw, KZS_OBJECT* child,
                                KZS_OBJECT* next) {
    return {0, &g_figurePart.mesh.model, {x, y, z}, {0, yaw, 0}, {1.0f, 1.0f, 1.0f}, child, next, 0.0f};
}
KZS_OBJECT g_guardParts[3] = {FigurePart(0.0f, 10.0f, 0.0f, 0, nullptr, &g_guardParts[1]),
                              FigurePart(0.0f, 18.0f, 0.0f, 0, nullptr, &g_guardParts[2]),
                              FigurePart(4.0f, 14.0f, 3.0f, 0, nullptr, nullptr)};
KZS_OBJECT g_bigParts[4] = {FigurePart(0.0f, 30.0f, 0.0f, 0, nullptr, &g_bigParts[1]),
                            FigurePart(0.0f, 55.0f, 0.0f, 0, nullptr, &g_bigParts[2]),
                            FigurePart(14.0f, 40.0f, 8.0f, 0, nullptr, &g_bigParts[3]),
                            FigurePart(-14.0f, 40.0f, 0.0f, 0x4000, nullptr, nullptr)};

constexpr KZS_OBJECT Piece(float x, float y, float z, KZS_ANGLE yaw, KZS_OBJECT* next) {
    return {0, &g_piece.chunkModel, {x, y, z}, {0, yaw, 0}, {1.0f, 1.0f, 1.0f}, nullptr, next, 0.0f};
}

// The pieces after a tree's root, chained by sibling.
KZS_OBJECT g_tank[5] = {Piece(-10.0f, 10.0f, 0.0f, 0, &g_tank[1]), Piece(10.0f, 30.0f, 0.0f, 0, &g_tank[2]),
                        Piece(-10.0f, 30.0f, 0.0f, 0, &g_tank[3]), Piece(0.0f, 45.0f, 10.0f, 0, &g_tank[4]),
                        Piece(0.0f, 45.0f, -10.0f, 0, nullptr)};
KZS_OBJECT g_bombe[5] = {Piece(-6.0f, 5.0f, 0.0f, 0, &g_bombe[1]), Piece(0.0f, 5.0f, 6.0f, 0, &g_bombe[2]),
                         Piece(0.0f, 5.0f, -6.0f, 0, &g_bombe[3]), Piece(0.0f, 15.0f, 4.0f, 0, &g_bombe[4]),
                         Piece(0.0f, 15.0f, -4.0f, 0, nullptr)};
KZS_OBJECT g_truck[3] = {Piece(0.0f, 8.0f, -8.0f, 0, &g_truck[1]),
                         Piece(8.0f, 4.0f, 0.0f, 0x4000, &g_truck[2]),
                         Piece(-8.0f, 4.0f, 0.0f, 0x4000, nullptr)};
KZS_OBJECT g_raders[2] = {Piece(0.0f, 30.0f, 0.0f, 0, &g_raders[1]),
                          Piece(0.0f, 15.0f, 0.0f, 0x4000, nullptr)};
KZS_OBJECT g_shutter[4] = {
    Piece(30.0f, 45.0f, 0.0f, 0, &g_shutter[1]), Piece(0.0f, 30.0f, 0.0f, 0, &g_shutter[2]),
    Piece(-30.0f, 15.0f, 0.0f, 0, &g_shutter[3]), Piece(30.0f, 15.0f, 0.0f, 0, nullptr)};
KZS_OBJECT g_shutterTargets[3] = {Piece(20.0f, 42.0f, 5.5f, 0, &g_shutterTargets[1]),
                                  Piece(-20.0f, 12.0f, 5.5f, 0, &g_shutterTargets[2]),
                                  Piece(20.0f, 12.0f, 5.5f, 0, nullptr)};
// Piece i of a container stack: x from i mod 3, z from (i / 3) mod 2, the upper row from 6 on.
constexpr KZS_OBJECT StackPiece(int i, KZS_OBJECT* next) {
    return Piece((float)(i % 3 - 1) * 6.0f, 4.0f + (float)(i / 6) * 9.0f, (i / 3) % 2 ? 4.0f : -4.0f, 0,
                 next);
}
#define STACK(a)                                                                                             \
    {                                                                                                        \
        StackPiece(1, &a[1]), StackPiece(2, &a[2]), StackPiece(3, &a[3]), StackPiece(4, &a[4]),              \
            StackPiece(5, &a[5]), StackPiece(6, &a[6]), StackPiece(7, &a[7]), StackPiece(8, &a[8]),          \
            StackPiece(9, &a[9]), StackPiece(10, &a[10]), StackPiece(11, nullptr)                            \
    }
KZS_OBJECT g_contA[11] = STACK(g_contA);
KZS_OBJECT g_contC[11] = STACK(g_contC);
#undef STACK
// Stage 17's spark points along a road slab's broken near edge: twelve points 8 apart, x from -44.
constexpr KZS_OBJECT SparkPoint(int i, KZS_OBJECT* next) {
    return {0,    nullptr, {-44.0f + 8.0f * (float)i, 0.0f, -48.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr,
            next, 0.0f};
}
KZS_OBJECT g_sparks[11] = {
    SparkPoint(1, &g_sparks[1]),   SparkPoint(2, &g_sparks[2]), SparkPoint(3, &g_sparks[3]),
    SparkPoint(4, &g_sparks[4]),   SparkPoint(5, &g_sparks[5]), SparkPoint(6, &g_sparks[6]),
    SparkPoint(7, &g_sparks[7]),   SparkPoint(8, &g_sparks[8]), SparkPoint(9, &g_sparks[9]),
    SparkPoint(10, &g_sparks[10]), SparkPoint(11, nullptr)};
// Stage 17's fan (the housing at the root, the blades 50 up) and lamp post (the post, the head
// 160 up): mesh trees of two nodes.
KZS_OBJECT g_fanBlades = FigurePart(0.0f, 50.0f, 0.0f, 0, nullptr, nullptr);
KZS_OBJECT g_postHead = FigurePart(0.0f, 160.0f, 0.0f, 0, nullptr, nullptr);
// Stage 17's sand barrel: five staves round its middle.
KZS_OBJECT g_barrel[4] = {Piece(-8.0f, 12.0f, 0.0f, 0x4000, &g_barrel[1]), Piece(0.0f, 12.0f, 8.0f, 0, &g_barrel[2]),
                          Piece(0.0f, 12.0f, -8.0f, 0, &g_barrel[3]), Piece(0.0f, 24.0f, 0.0f, 0, nullptr)};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_stg08_tank_pieces =
    Piece(10.0f, 10.0f, 0.0f, 0, g_tank);
__attribute__((visibility("default"))) KZS_OBJECT object_stg08_bombe_pieces =
    Piece(6.0f, 5.0f, 0.0f, 0, g_bombe);
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_truck_pieces =
    Piece(0.0f, 12.0f, 10.0f, 0, g_truck);
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_conta_pieces = StackPiece(0, g_contA);
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_contc_pieces = StackPiece(0, g_contC);
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_raders_pieces =
    Piece(0.0f, 60.0f, 0.0f, 0, g_raders);
__attribute__((visibility("default"))) KZS_OBJECT object_stg11_shutter_targets =
    Piece(-20.0f, 42.0f, 5.5f, 0, g_shutterTargets);
__attribute__((visibility("default"))) KZS_OBJECT object_stg11_cam_head =
    Piece(0.0f, -6.0f, 6.0f, 0, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_fig =
    FigurePart(0.0f, 0.0f, 0.0f, 0, g_guardParts, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_figene =
    FigurePart(0.0f, 0.0f, 0.0f, 0, g_bigParts, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg17_fan =
    FigurePart(0.0f, 0.0f, 0.0f, 0, &g_fanBlades, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg17_treest =
    FigurePart(0.0f, 0.0f, 0.0f, 0, &g_postHead, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT object_stg17_buffer_pieces =
    Piece(8.0f, 12.0f, 0.0f, 0x4000, g_barrel);
__attribute__((visibility("default"))) KZS_OBJECT object_stg17_shakelane_sparks = SparkPoint(0, g_sparks);
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_shutter_pieces =
    Piece(-30.0f, 45.0f, 0.0f, 0, g_shutter);
}

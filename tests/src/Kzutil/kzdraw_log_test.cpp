// Draw routines that meet bad input every frame: each names it once, not on every draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/system.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzviewport.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"

namespace {

TEST(DrawLogOnce, ABadDrawIsNamedOnceOverManyFrames) {
    ASSERT_EQ(kzInitMatrixStack(), 1);
    // A model tree of 70 levels, deeper than the walk goes.
    std::vector<KZS_OBJECT> chain(70);
    for (size_t i = 0; i < chain.size(); i++) {
        chain[i].scale[0] = chain[i].scale[1] = chain[i].scale[2] = 1.0f;
        if (i + 1 < chain.size()) chain[i].child = &chain[i + 1];
    }
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    const KZS_ANGLE turn[3] = {0, 0, 0};
    const f32 scale[3] = {1.0f, 1.0f, 1.0f};
    // A mesh whose parameters name an attribute out of range and a type without a handler, and
    // a mesh model whose position attribute is narrower than a point.
    KZS_MESH_PARAM params[2] = {{0, {0, 0, 0}, 0x00FF0000u}, {11, {0, 0, 0}, 0}};
    KZS_MESH mesh = {params, 2, nullptr, 0};
    static const f32 points[3] = {0.0f, 0.0f, 0.0f};
    KZS_MESH_ATTR attrs[2] = {};
    attrs[0].kind = 1;
    attrs[0].elementSize = 8;
    attrs[0].elementCount = 1;
    attrs[0].format = 0x41;
    attrs[0].data = (void*)points;
    attrs[1].kind = 0xFF;
    KZS_MESH_MODEL model = {};
    model.vertexAttribs = attrs;
    KZS_VECTOR hi, lo;
    const KZS_VECTOR line[1] = {{0.0f, 0.0f, 0.0f}};
    const struct {
        const char* said;
        std::function<void()> draw;
    } cases[] = {
        {"kzDrawSprite2D: no frame", [] { kzDrawSprite2D(-1, nullptr, 0.0f, 0); }},
        {"no fixed tree", [&] { DrawModelTransformed(&at, turn, scale, -1); }},
        {"tree deeper than 64 levels", [&] { kzDrawObject(chain.data()); }},
        {"attribute description 0x00FF0000 out of range",
         [&] {
             kzMeshDrawBegin(); // every model draw sends its parameters afresh
             kzApplyMeshParams(&mesh);
         }},
        {"parameter type 11 has no handler",
         [&] {
             kzMeshDrawBegin();
             kzApplyMeshParams(&mesh);
         }},
        {"position attribute with element size 8", [&] { MeshModelBounds(&model, &hi, &lo); }},
        {"kzDrawLines3D: -2 vertices", [&] { kzDrawLines3D(-2, line); }},
        {"stage light 12 out of range", [] { StageLightSet(12); }},
        {"kzSetPerspective: degenerate projection", [] { kzSetPerspective(0.0f, 1.0f, 1000.0f); }},
        {"viewport type 9 does not exist", [] { ViewportApply(9); }},
    };
    for (const auto& c : cases) {
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 3; frame++) c.draw();
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, c.said), 1u) << c.said << ": " << log;
    }
}

// A mesh's texture-matrix selection whose index is 8 selects no matrix: every kind draws on
// without a word, over the real shader manager, however often the model is drawn.
TEST(DrawLogOnce, AMeshSelectingNoTextureMatrixSaysNothing) {
    GpuFixture f;
    for (const u32 kind : {0u, 1u, 4u}) {
        // kind in bits 4-11, index 8 in bits 16-19; slot code 0 (the table's slot 10) and 10 (the
        // identity of kind 4).
        for (const u32 code : {0u, 10u}) {
            KZS_MESH_PARAM params[1] = {{10, {0, 0, 0}, (8u << 16) | (kind << 4) | code}};
            KZS_MESH mesh = {params, 1, nullptr, 0};
            EngineLogRefusalReset();
            plat::DebugCaptureStart();
            for (int frame = 0; frame < 3; frame++) {
                kzMeshDrawBegin();
                kzApplyMeshParams(&mesh);
            }
            const std::string log = plat::DebugCaptureTake();
            EXPECT_EQ(Occurrences(log, "blend matrix"), 0u) << "kind " << kind << " code " << code << ": " << log;
        }
    }
}

} // namespace

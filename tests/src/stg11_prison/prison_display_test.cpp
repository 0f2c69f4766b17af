// The prison stages' objects drawn on the recording device with the data module's shapes: each
// display draws its models (a table per stage), and a shutter's panel turns see-through in front
// of the player.
#include <map>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/stage_frame.h"
#include "src/stg11_prison/o_rn_shelt.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/object_stage.h"

namespace {

using Draws = std::map<uint32_t, int>;

struct DisplayCase {
    u16 type;         // object-list index of the stage
    const char* name; // for the failure message
    Draws draws;      // the draw log by vertex count
};

// The shapes draw as one strip each (box 34 vertices, flat sprite 10); a mesh drawn in a colour
// (LateDrawModelParam) draws its quads one by one (box 6 x 4, sprite 2 x 4). Object-list indices,
// and what each display draws with the player between the eye and the object.
const DisplayCase kStage11[] = {
    {58, "SHELTH", {{34, 4}}}, // frame, panel, extra part, lamp
    {57, "SHELTV", {{34, 4}}},
    {73, "LSHELTH", {{34, 2}}}, // frame, panel
    {74, "LSHELTV", {{34, 2}}},
    {70, "RMISSILE", {{34, 4}}}, // silo, lamp, gadget, and the body out of the silo (waiting)
    {56, "ELV", {{34, 3}}},      // car, two doors
    {61, "BRIDGE", {{34, 1}}},
    {65, "MLIFT", {{34, 2}}},         // base, pad
    {66, "TANK", {{34, 1}, {4, 6}}},  // body, top in its warning colour
    {64, "CAM", {{34, 2}}},           // mount, head
    {63, "FLUO", {{4, 12}}},          // housing and tube, each greyed
    {62, "SIREN", {{34, 1}, {10, 1}}}, // housing, beam late drawn
    {68, "SIGNA", {{10, 1}, {4, 2}}},  // body, blinking lamp
    {67, "MECHA", {{34, 1}, {4, 6}}},
    {69, "BOMBE", {{34, 1}}},
    {75, "SGOAL", {{34, 1}}},
    {60, "FENCES", {{34, 1}}},
    {59, "FENCEL", {{34, 1}}},
    {91, "PANEL", {{34, 1}}}};
const DisplayCase kStage9[] = {
    {76, "CAGEB", {{34, 2}}}, // frame, panel
    {77, "CAGEC", {{34, 2}}},
    {75, "CAGE", {{34, 2}}},
    {74, "CAGED", {{34, 1}}}, // panel only
    {62, "FENCES", {{34, 1}}},
    {61, "FENCEL", {{34, 1}}},
    {92, "ROLL", {{34, 2}}}, // frame, roller
    {71, "PANEL", {{34, 1}}},
    {72, "SEARCHLIGHT", {{10, 3}}}, // base, head, beam late drawn
    {65, "FLUO", {{4, 12}}},
    {64, "SIREN", {{34, 1}, {10, 1}}}, // body, light late drawn
    {70, "SIGNA", {{10, 1}, {4, 2}}},
    {69, "MECHA", {{34, 1}, {4, 6}}},
    {60, "ELV", {{34, 3}}},
    {63, "BRIDGE", {{34, 1}}},
    {67, "MLIFT", {{34, 2}}},
    {78, "WALL", {{34, 2}}}, // frame, panel
    {66, "CAM", {{34, 2}}},  // its own mount and head
    {68, "TANK", {{34, 1}, {4, 6}}},
    {73, "BOMBE", {{34, 1}}}};

class PrisonDisplay : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        gpu.reset();
    }
    // Every object of the table, side by side ahead of the player.
    void StartAll(const DisplayCase* cases, size_t n) {
        gpu = std::make_unique<GpuFixture>();
        std::vector<StageFixtureSetObject> objects;
        for (size_t i = 0; i < n; i++)
            objects.push_back({cases[i].type, {0, 0, 0}, {(f32)i * 12.0f - 100.0f, kObjectGround, 200.0f}, {0, 0, 0}});
        Start(objects);
        Frame();
    }
    // The draw log of one display call (the late draw list flushed after it), by vertex count;
    // the eye 60 in front of the object looking at it along -z, the player 30 in front of it.
    Draws DrawsOf(Task* t) {
        const KZS_VECTOR at = t->data1->pos;
        Put(0, {at.x, at.y, at.z + 30.0f});
        const size_t before = gpu->gpu.draws.size();
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -at.x, -at.y - 5.0f, -at.z - 60.0f);
        t->disp(t);
        LateDrawFlush();
        return gpu->VertexCountsSince(before, 1, 1000);
    }
    void ExpectDraws(const DisplayCase* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            Task* t = Placed((s32)i);
            ASSERT_NE(t, nullptr) << cases[i].name;
            ASSERT_NE(t->disp, nullptr) << cases[i].name;
            EXPECT_EQ(DrawsOf(t), cases[i].draws) << cases[i].name;
        }
    }
    // The panel stands on the data module's panel template.
    void ExpectPanelLand(const DisplayCase* cases, size_t n) {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg09_cl_panel"));
        ASSERT_NE(land, nullptr);
        for (size_t i = 0; i < n; i++) {
            if (std::string(cases[i].name) != "PANEL") continue;
            const ComObjDynColli* rec = ComObjDynColliOf(Placed((s32)i));
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->dynNode.model, land->model);
            EXPECT_EQ(rec->registered, 1);
        }
    }
    std::unique_ptr<GpuFixture> gpu;
};

class PrisonDisplay11 : public PrisonDisplay {
  protected:
    void SetUp() override { playStage = 11; }
};
class PrisonDisplay9 : public PrisonDisplay {
  protected:
    void SetUp() override { playStage = 9; }
};

TEST_F(PrisonDisplay11, EveryObjectDrawsItsModels) {
    StartAll(kStage11, std::size(kStage11));
    ExpectDraws(kStage11, std::size(kStage11));
    ExpectPanelLand(kStage11, std::size(kStage11));
}

TEST_F(PrisonDisplay9, EveryObjectDrawsItsModels) {
    StartAll(kStage9, std::size(kStage9));
    ExpectDraws(kStage9, std::size(kStage9));
    ExpectPanelLand(kStage9, std::size(kStage9));
}

// A shutter whose panel is nearer to the eye than the player shows its frame and the panel alone
// (see-through); a broken one its frame alone.
TEST_F(PrisonDisplay11, ShutterPanelSeeThroughAndBroken) {
    StartAll(kStage11, 1);
    Task* t = Placed(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DrawsOf(t), (Draws{{34, 4}}));
    Put(0, {t->data1->pos.x, t->data1->pos.y, t->data1->pos.z - 30.0f}); // behind the panel
    const size_t before = gpu->gpu.draws.size();
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, -t->data1->pos.x, -t->data1->pos.y - 5.0f, -t->data1->pos.z - 60.0f);
    t->disp(t);
    EXPECT_EQ(gpu->VertexCountsSince(before, 1, 1000), (Draws{{34, 2}}));
    t->data1->action = SHUTTER_BROKEN;
    EXPECT_EQ(DrawsOf(t), (Draws{{34, 1}}));
    // A target of the shutter draws its model with the shutter's list.
    Task target{};
    TaskData1 data{};
    target.data1 = &data;
    target.parent = t;
    target.disp = ShutterTargetDisplay;
    data.pos = t->data1->pos;
    EXPECT_EQ(DrawsOf(&target), (Draws{{34, 1}}));
}

// A vertical shutter on its culled frame (its exec already the release while it still draws)
// keeps the vertical shutter's texture list.
TEST_F(PrisonDisplay11, ACulledShutterKeepsItsTextureList) {
    const DisplayCase vertical[] = {{57, "SHELTV", {}}};
    StartAll(vertical, 1);
    Task* t = Placed(0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(GetDataExport("texlist_stg11_sheltv"), nullptr);
    t->exec = TaskRelease; // as the cull leaves it
    kzCurrentTexState->texList = nullptr;
    DrawsOf(t);
    EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg11_sheltv"));
}

// The shutters, the last shutters and a shutter's lock-on target draw only with their own texture
// lists of the data module: without them nothing is drawn (they made the missing list current
// and drew untextured).
TEST_F(PrisonDisplay11, ShuttersWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg11_shelth", "texlist_stg11_sheltv", "texlist_stg11_lshelth",
                               "texlist_stg11_lsheltv"};
    StartAll(kStage11, 4); // SHELTH, SHELTV, LSHELTH, LSHELTV
    for (s32 i = 0; i < 4; i++) {
        Task* t = Placed(i);
        ASSERT_NE(t, nullptr) << kStage11[i].name;
        EXPECT_EQ(DrawsOf(t), Draws{}) << kStage11[i].name;
    }
    // A target of the first shutter, where it pops out of the panel.
    Task target{};
    TaskData1 data{};
    target.data1 = &data;
    target.parent = Placed(0);
    target.disp = ShutterTargetDisplay;
    data.pos = target.parent->data1->pos;
    EXPECT_EQ(DrawsOf(&target), Draws{});
}

// The stage's devices and props (missile silo, elevator, bridge, lift, tank, camera, lamps,
// beacon, signs, machine, gas cylinder, gate and fences) draw nothing where the data module lacks
// their texture lists; each made the missing list current and drew untextured.
TEST_F(PrisonDisplay11, DevicesAndPropsWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg11_missile",     "texlist_stg11_elv",        "texlist_stg11_bridge",
                               "texlist_stg11_lift",        "texlist_stg11_tank",       "texlist_stg11_cam",
                               "texlist_stg11_fluo",        "texlist_stg11_siren",      "texlist_stg11_signa",
                               "texlist_stg11_mecha",       "texlist_stg11_bombe",      "texlist_stg11_sgoal",
                               "texlist_stg11_fence_short", "texlist_stg11_fence_long"};
    const size_t n = std::size(kStage11) - 1; // the panel last, with a list of its own
    StartAll(kStage11, n);
    for (size_t i = 4; i < n; i++) {
        Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr) << kStage11[i].name;
        EXPECT_EQ(DrawsOf(t), Draws{}) << kStage11[i].name;
    }
}

// The stage installs the glow slot's default: the common glow model drawn at the current matrix,
// scaled by the size (a flat sprite of 10 vertices).
TEST_F(PrisonDisplay11, GlowSlotDrawsTheGlowModel) {
    StartAll(kStage11, 1);
    ASSERT_TRUE(StageHookIsDefault(STAGE_HOOK_GLOW));
    auto glowAt = [&](f32 size) {
        const size_t before = gpu->gpu.draws.size();
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
        GlowDrawHook(size, 0x80FFC040u);
        LateDrawFlush();
        return before;
    };
    const size_t one = glowAt(1.0f);
    ASSERT_EQ(gpu->VertexCountsSince(one, 1, 1000), (Draws{{10, 1}}));
    const std::vector<uint8_t> small = gpu->gpu.draws[one].vertices;
    const size_t two = glowAt(2.0f);
    ASSERT_EQ(gpu->VertexCountsSince(two, 1, 1000), (Draws{{10, 1}}));
    EXPECT_NE(gpu->gpu.draws[two].vertices, small);
}

} // namespace

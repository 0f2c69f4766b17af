// The common gimmicks players stand on take their land templates from the data module by name:
// placed from the synthetic stage's SET file and run in the stage frame loop, each registers a
// copy of that export's node as dynamic land, at its own place.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class GimmickLandTemplates : public ObjectStage {};

TEST_F(GimmickLandTemplates, EachStandsOnTheNamedDataTemplate) {
    const struct {
        const char* set;
        const char* land;
    } cases[] = {
        {"BIGJUMP   ", "object_bigjump_cl_pad"}, {"UDREEL", "object_udreel_cl_drum"},
        {"ROCKET   ", "object_rocket_cl_pad"},   {"ROCKETMISSSILE", "object_rocketmissile_cl_stand"},
        {"GRODAI", "object_grodai_cl_slab"},     {"KDASIBA", "object_kd_asiba_cl_step"},
        {"BUNCHIN", "object_bunchin_cl_block"},
    };
    std::vector<StageFixtureSetObject> objects;
    f32 x = -240.0f;
    for (const auto& c : cases) {
        const u16 type = StageFixtureObjectType(c.set);
        ASSERT_NE(type, 0xFFFF) << c.set;
        objects.push_back({type, {0, 0, 0}, {x, kObjectGround, 200.0f}, {0.0f, 0.0f, 0.0f}});
        x += 80.0f;
    }
    Start(objects);
    Frame();
    Frame();
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport(cases[i].land));
        ASSERT_NE(land, nullptr) << cases[i].land;
        ASSERT_NE(land->model, nullptr) << cases[i].land;
        Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr) << cases[i].set;
        s32 found = 0;
        for (s32 k = 0; k < DynColliCount; k++) {
            const KZS_OBJECT* o = DynColliList[k].object;
            if (!o || o->model != land->model || DynColliList[k].owner != t) continue;
            found++;
            EXPECT_FLOAT_EQ(o->pos[0], t->data1->pos.x) << cases[i].set;
            EXPECT_FLOAT_EQ(o->pos[2], 200.0f) << cases[i].set;
            EXPECT_EQ(o->evalFlags & 3u, 0u) << cases[i].set;
        }
        EXPECT_EQ(found, 1) << cases[i].set;
    }
}

} // namespace

// Small synthetic land shared by the land, stage and player tests: collision models built from
// triangles and quads, positioned objects, and a test base that allocates the land buffers and
// the polygon cache.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

// A collision model assembled by a test; pointers stay valid while the builder lives.
struct TestColliModel {
    std::vector<KZS_VECTOR> points;
    std::deque<std::vector<s16>> indexLists;
    std::vector<LandMeshSet> sets;
    std::vector<LandMaterial> materials;
    LandColliModel model{};

    s16 Point(f32 x, f32 y, f32 z) {
        points.push_back({x, y, z});
        return (s16)(points.size() - 1);
    }
    // kind 0 triangles, 1 quads, 2 strips (idx holds the strip heads).
    void Set(u16 kind, u16 polygons, std::vector<s16> idx, u16 material = 0) {
        indexLists.push_back(std::move(idx));
        sets.push_back(
            {(u16)((kind << 14) | material), polygons, nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    // A quad of corners a, b, c, d (strip order a b c d), facing (b - a) x (c - a).
    void Quad(KZS_VECTOR a, KZS_VECTOR b, KZS_VECTOR c, KZS_VECTOR d, u16 material = 0) {
        s16 i = Point(a.x, a.y, a.z), j = Point(b.x, b.y, b.z), k = Point(c.x, c.y, c.z),
            l = Point(d.x, d.y, d.z);
        Set(1, 1, {i, j, k, l}, material);
    }
    LandColliModel* Finish(KZS_VECTOR centre, f32 radius) {
        for (size_t i = 0; i < sets.size(); i++)
            sets[i].indices = indexLists[i].data();
        model = {};
        model.points = points.data();
        model.pointCount = (s32)points.size();
        model.meshSets = sets.data();
        model.meshSetCount = (u16)sets.size();
        model.materials = materials.empty() ? nullptr : materials.data();
        model.materialCount = (u16)materials.size();
        model.centre = centre;
        model.radius = radius;
        return &model;
    }
};

// A flat square of half size h at height y facing up, centred on the model origin.
inline LandColliModel* FlatGround(TestColliModel& m, f32 h, f32 y = 0.0f) {
    m.Quad({-h, y, -h}, {-h, y, h}, {h, y, -h}, {h, y, h});
    return m.Finish({0.0f, y, 0.0f}, h * 1.4143f);
}

// A wall in the plane x = 0 of half width h (along z) and height ht, facing +x.
inline LandColliModel* Wall(TestColliModel& m, f32 h, f32 ht) {
    m.Quad({0, 0, -h}, {0, ht, -h}, {0, 0, h}, {0, ht, h});
    return m.Finish({0.0f, ht * 0.5f, 0.0f}, h + ht);
}

inline KZS_OBJECT MakeObject(void* model, KZS_VECTOR pos, u32 evalFlags = 0) {
    KZS_OBJECT o{};
    o.evalFlags = evalFlags;
    o.model = model;
    o.pos[0] = pos.x, o.pos[1] = pos.y, o.pos[2] = pos.z;
    o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
    return o;
}

inline LandEntry MakeEntry(KZS_OBJECT* o, KZS_VECTOR centre, f32 radius, u32 flags, u32 group = 0) {
    return LandEntry{centre, radius, o, 0, group, flags};
}

inline LandTable MakeTable(std::vector<LandEntry>& entries, s16 drawCount, f32 drawDistance = 1000.0f) {
    LandTable t{};
    t.count = (s16)entries.size();
    t.drawCount = drawCount;
    t.drawDistance = drawDistance;
    t.entries = entries.data();
    return t;
}

class LandTestBase : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
        LandBuffersAlloc();
        LandPolyCacheInit();
        LandMeshMode = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        LandBuffersFree();
        LandPolyCacheInit();
        std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
        CameraViewPtr[0] = nullptr;
    }
    // Player 1 stands at p.
    void PlayerAt(KZS_VECTOR p) {
        player1 = {};
        player1.pos = p;
        PlayerData1Tbl[0] = &player1;
    }
    // Installs the table with a manager.
    void Use(LandTable* t) { ASSERT_EQ(LandManagerCreate(t), 1); }

    MemoryProbe probe;
    TaskData1 player1{};
};

// For its life, a data module's land table counts one entry that lies outside the module (a
// damaged entries word); the table is put back after. Null table: ok() is false.
class LandTableLeadsElsewhere {
  public:
    explicit LandTableLeadsElsewhere(LandTable* table) : table_(table) {
        if (!table_) return;
        kept_ = *table_;
        elsewhere_[0] = {{0.0f, 0.0f, 0.0f}, 10.0f, &node_, 0, 0, LAND_DRAWN};
        table_->entries = elsewhere_;
        table_->count = 1;
    }
    ~LandTableLeadsElsewhere() {
        if (table_) *table_ = kept_;
    }
    LandTableLeadsElsewhere(const LandTableLeadsElsewhere&) = delete;
    LandTableLeadsElsewhere& operator=(const LandTableLeadsElsewhere&) = delete;
    bool ok() const { return table_ != nullptr; }

  private:
    LandTable* table_;
    LandTable kept_{};
    KZS_OBJECT node_{};
    LandEntry elsewhere_[1] = {};
};

// The land manager: creation with and without a table, refused tables, the animation clock,
// the visible list (drawn part, drawn flag, reach, groups and the visibility map), the texture
// use count, gravity and the collision attribute kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

class LandManager : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        view = {};
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
    }
    CameraView view{};
};

TEST_F(LandManager, WithoutATableTheManagerRunsWithDrawingAndCollisionOff) {
    ASSERT_EQ(LandManagerCreate(nullptr), 1);
    ASSERT_NE(LandManagerTask, nullptr);
    EXPECT_STREQ(LandManagerTask->name, "LandManager");
    EXPECT_EQ(LandManagerTask->disp, LandManagerDisplay);
    EXPECT_EQ(LandManagerTask->disp3, LandManagerDisplay2);
    EXPECT_EQ(LandManagerTask->dest, LandManagerDestroy);
    EXPECT_EQ(LandManagerData1, LandManagerTask->data1);
    EXPECT_EQ(LandDrawOn, 0);
    EXPECT_EQ(LandColliOn, 0);
    EXPECT_EQ(LandWorkRadius, 400.0f);
    EXPECT_EQ(LandManagerFree(), 1);
    // The destructor reset the state.
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandDrawOn, 1);
    EXPECT_EQ(LandAreaMask[1], -1);
    EXPECT_EQ(LandManagerFree(), 0);
}

TEST_F(LandManager, AbsurdTablesAreRefused) {
    std::vector<LandEntry> entries(4);
    LandAnim anim{};
    struct Case {
        const char* name;
        s16 count, drawCount, animCount;
        bool entries, anims;
    } cases[] = {
        {"negative count", -3, -1, 0, true, false},
        {"entries missing", 4, -1, 0, false, false},
        {"drawn part beyond the table", 4, 5, 0, true, false},
        {"animations missing", 4, 2, 1, true, false},
        {"negative animation count", 4, 2, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandTable t{};
        t.count = c.count;
        t.drawCount = c.drawCount;
        t.animCount = c.animCount;
        t.entries = c.entries ? entries.data() : nullptr;
        t.anims = c.anims ? &anim : nullptr;
        EXPECT_EQ(LandManagerCreate(&t), 0);
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(LandCurrent, nullptr);
        EXPECT_EQ(LandDrawOn, 0);
        EXPECT_EQ(LandColliOn, 0);
    }
}

TEST_F(LandManager, AnimationsAdvanceWrapAndFreeze) {
    std::vector<LandEntry> entries;
    LandAnim anims[2] = {{8.0f, 1.0f, 10.0f, nullptr, nullptr}, {2.0f, 0.5f, 100.0f, nullptr, nullptr}};
    LandTable t = MakeTable(entries, -1);
    t.anims = anims;
    t.animCount = 2;
    Use(&t);
    LandManagerExec(LandManagerTask);
    EXPECT_EQ(anims[0].frame, 0.0f); // 8 + 1 >= 10 - 1 - 1
    EXPECT_EQ(anims[1].frame, 2.5f);
    LandManagerData1->action = 1;
    LandManagerExec(LandManagerTask);
    EXPECT_EQ(LandManagerData1->action, 0);
    EXPECT_EQ(anims[0].frame, 1.0f);
    LandManagerData1->action = 2;
    LandManagerExec(LandManagerTask);
    EXPECT_EQ(anims[0].frame, 1.0f);
    LandManagerData1->action = 0;
    LandDrawOn = 0;
    LandManagerExec(LandManagerTask);
    EXPECT_EQ(anims[0].frame, 1.0f);
}

// Entries in a row along -z in front of the camera, every 10 units, radius 1, all drawn.
std::vector<LandEntry> Row(s32 n, KZS_OBJECT* o) {
    std::vector<LandEntry> v;
    for (s32 i = 0; i < n; i++)
        v.push_back(MakeEntry(o, {0, 0, -10.0f * i}, 1.0f, LAND_DRAWN));
    return v;
}

TEST_F(LandManager, VisibleListTakesTheDrawnPartWithinReach) {
    KZS_OBJECT o = MakeObject(nullptr, {0, 0, 0});
    std::vector<LandEntry> e = Row(10, &o);
    LandTable t = MakeTable(e, 3, 200.0f); // reach: 100 + radius around (0, 0, -100)
    Use(&t);
    EXPECT_EQ(LandVisibleListBuild(), 3);
    t.drawCount = -1;
    EXPECT_EQ(LandVisibleListBuild(), 10);
    e[4].flags = 0; // not flagged as drawn: never visible
    EXPECT_EQ(LandVisibleListBuild(), 9);
    EXPECT_EQ(LandVisibleList[4], &e[5]);
    // Turned half round, the point ahead lies behind: entries beyond 101 of (0, 0, 100) go.
    view.ang[1] = 0x8000;
    EXPECT_EQ(LandVisibleListBuild(), 1);
    e[9].flags |= LAND_FAR_REACH; // reach is the far clip distance
    EXPECT_EQ(LandVisibleListBuild(), 2);
    view.ang[1] = 0;

    // Groups: the screen's group mask narrows the entries that have groups.
    e[1].groupMask = 2;
    e[2].groupMask = 1;
    LandAreaMask[0] = 1;
    EXPECT_EQ(LandVisibleListBuild(), 8);
    EXPECT_EQ(LandScreenMask[0], 1);
    EXPECT_EQ(LandVisibleList[1], &e[2]);
}

TEST_F(LandManager, VisibleListStopsAt1024) {
    KZS_OBJECT o = MakeObject(nullptr, {0, 0, 0});
    std::vector<LandEntry> e(1100, MakeEntry(&o, {0, 0, 0}, 1.0f, LAND_DRAWN));
    LandTable t = MakeTable(e, -1);
    Use(&t);
    EXPECT_EQ(LandVisibleListBuild(), 1024);
    EXPECT_EQ(LandVisibleList[1023], &e[1023]);
}

std::string Bmp(u32 width, u32 height, u16 bpp, const std::vector<u32>& palette,
                const std::vector<u8>& pixels) {
    std::string b(54 + palette.size() * 4, '\0');
    auto put32 = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(10, (u32)b.size());
    put32(18, width);
    put32(22, height);
    b[28] = char(bpp);
    put32(46, (u32)palette.size());
    for (size_t i = 0; i < palette.size(); i++)
        put32(54 + i * 4, palette[i]); // blue, green, red, 0
    b.append(pixels.begin(), pixels.end());
    return b;
}

TEST_F(LandManager, VisibilityMapNarrowsTheGroupsByWhereTheCameraStands) {
    ResourceFolder res;
    // 16 x 2 cells of 4 bits: row 0 holds indices 0 1 2 3 ..., row 1 all 1; colours are
    // red, green, blue and black, valued 1, 2, 4 and 8.
    std::vector<u8> px = {0x01, 0x23, 0x01, 0x23, 0x01, 0x23, 0x01, 0x23,
                          0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    std::string bmp = Bmp(16, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}, px);
    std::vector<u8> packed = PrsEncode(std::vector<u8>(bmp.begin(), bmp.end()));
    res.Put("map.prs", std::string(packed.begin(), packed.end()));
    res.Put("raw.bmp", Bmp(16, 1, 1, {0xFFFFFF, 0x000000}, {0x80, 0x00}));
    res.Put("deep.bmp", Bmp(1, 1, 24, {}, {1, 2}));
    const u32 colours[] = {0x0000FF, 4, 0xAA00FF00, 2, 0xFF0000, 1, 0x000000, 8};
    KZS_VECTOR origin = {0, 0, 0}, cell = {10, 0, -10};

    EXPECT_EQ(LandAttrMapLookup(5, 0, 0), -1); // no map
    ASSERT_EQ(LandAttrMapLoad("map.bmp", colours, 4, &origin, &cell), 1);
    struct Case {
        f32 x, z;
        s32 mask;
    } cases[] = {{5, 5, 1},  {15, 5, 2},  {25, 5, 4},
                 {35, 5, 8}, {15, 15, 2}, {160, 5, 7}, // u exactly the width: the default
                 {-1, 5, 7}, {5, 25, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(LandAttrMapLookup(7, c.x, c.z), c.mask) << c.x << "," << c.z;

    // The screen's current mask is its group mask AND the map's value at the camera.
    KZS_OBJECT o = MakeObject(nullptr, {0, 0, 0});
    std::vector<LandEntry> e = {MakeEntry(&o, {0, 0, 0}, 1.0f, LAND_DRAWN, 1),
                                MakeEntry(&o, {0, 0, 0}, 1.0f, LAND_DRAWN, 2)};
    LandTable t = MakeTable(e, -1);
    LandManagerCreate(&t);
    ASSERT_EQ(LandAttrMapLoad("map.bmp", colours, 4, &origin, &cell), 1);
    view.pos = {15, 0, 5};
    EXPECT_EQ(LandVisibleListBuild(), 1);
    EXPECT_EQ(LandVisibleList[0], &e[1]);
    EXPECT_EQ(LandScreenMask[0], 2);
    LandManagerFree(); // frees the map
    EXPECT_EQ(LandAttrMapOn, 0);

    // A plain file when there is no packed one; one bit a pixel, the leftmost in the high bit.
    ASSERT_EQ(LandAttrMapLoad("raw.bmp", colours + 4, 2, &origin, &cell), 1);
    EXPECT_EQ(LandAttrMapLookup(0, 5, 5), 8);
    EXPECT_EQ(LandAttrMapLookup(-5, 15, 5), 0); // white has no pair in the caller's table
    LandAttrMapFree();
    // The caller's table is read over its own pairs only: black is the fourth pair, past a
    // table of three, so it has no value.
    ASSERT_EQ(LandAttrMapLoad("map.bmp", colours, 3, &origin, &cell), 1);
    EXPECT_EQ(LandAttrMapLookup(7, 25, 5), 4);
    EXPECT_EQ(LandAttrMapLookup(7, 35, 5), 0);
    LandAttrMapFree();
    EXPECT_EQ(LandAttrMapLoad("deep.bmp", colours, 4, &origin, &cell), 0);
    EXPECT_EQ(LandAttrMapLoad("missing.bmp", colours, 4, &origin, &cell), 0);
    EXPECT_EQ(LandAttrMapOn, 0);
}

TEST_F(LandManager, TextureListIsLoadedAtFirstUseAndReleasedAtTheLast) {
    KZS_TEXTURE_LIST list{nullptr, 0};
    std::vector<LandEntry> e;
    LandTable t = MakeTable(e, -1);
    t.texName = "LANDTEX";
    t.texList = &list;
    Use(&t);
    EXPECT_EQ(t.texRefs, 1);
    Use(&t); // the old manager's destructor gives its use back first
    EXPECT_EQ(t.texRefs, 1);
    LandManagerFree();
    EXPECT_EQ(t.texRefs, 0);
}

TEST_F(LandManager, GravityDirection) {
    LandGravityDirSet(0, 0x4000);
    EXPECT_NEAR(GravityDir.x, 1.0f, 1e-5f);
    EXPECT_NEAR(GravityDir.y, 0.0f, 1e-5f);
    EXPECT_NEAR(GravityAngZ, 0x4000, 1);
    LandGravityDirSet(0x4000, 0);
    EXPECT_NEAR(GravityDir.z, -1.0f, 1e-5f);
    EXPECT_NEAR(GravityAngX, 0x4000, 1);
    EXPECT_EQ(GravityAngZ, 0); // x and y both 0
    GravityAxis = 1;
    LandGravityReset();
    EXPECT_EQ(GravityDir.y, -1.0f);
    EXPECT_EQ(GravityDirCopy.y, -1.0f);
    EXPECT_EQ(GravityAngX, 0);
    EXPECT_EQ(GravityAxis, 3);
}

// A player's gravity from stage data: a direction a little past a unit tilts by a full quarter
// turn; one that is not a finite vector is refused (with a line) and the gravity stays.
TEST_F(LandManager, PlayerGravityOfDamagedDirections) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        s32 player;
        KZS_VECTOR g;
        KZS_ANGLE ax, az; // expected; a refused direction keeps the previous row's
    } cases[] = {
        {0, {0.0f, -0.1f, -1.2f}, 0x4000, 0}, // asin(1) x 10430.38 in single precision: 16384
        {1, {0.0f, -0.1f, 1.5f}, -0x4000, 0},
        {0, {nan, -1.0f, 0.0f}, 0x4000, 0},
        {1, {0.0f, std::numeric_limits<f32>::infinity(), 0.0f}, -0x4000, 0},
        {0, {0.0f, -1.0f, 0.0f}, 0, 0},
    };
    plat::DebugCaptureStart();
    for (const Case& c : cases) {
        PlayerGravityDirSet(c.player, c.g);
        EXPECT_EQ(c.player == 0 ? GravityAngX : GravityAngX2, c.ax) << c.g.y << " " << c.g.z;
        EXPECT_EQ(c.player == 0 ? GravityAngZ : GravityAngZ2, c.az) << c.g.y << " " << c.g.z;
        EXPECT_TRUE(std::isfinite(PlayerGravityDirOf(c.player).y)) << c.g.y << " " << c.g.z;
    }
    // The two refusals within a second share one line.
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "gravity direction is not a finite vector"), 1u) << log;
    PlayerGravityDirSet(1, {0.0f, -1.0f, 0.0f});
    LandGravityReset();
}

// A player's gravity straight along z (a stage 44 zone beside the x axis) has no turn about z,
// as the stage-wide gravity of the same direction has: both zeros of atan2 gave a half turn.
TEST_F(LandManager, PlayerGravityAlongZHasNoTurnAboutZ) {
    struct Case {
        s32 player;
        KZS_VECTOR g;
        KZS_ANGLE ax, az;
    } cases[] = {
        {0, {0.0f, 0.0f, -1.0f}, 0x4000, 0},
        {1, {0.0f, 0.0f, 1.0f}, -0x4000, 0},
        {0, {-0.0f, -0.0f, 1.0f}, -0x4000, 0},
        {1, {1.0f, 0.0f, 0.0f}, 0, 0x4000},
    };
    for (const Case& c : cases) {
        PlayerGravityDirSet(c.player, c.g);
        EXPECT_EQ(c.player == 0 ? GravityAngX : GravityAngX2, c.ax) << c.player << " " << c.g.x << " " << c.g.z;
        EXPECT_EQ(c.player == 0 ? GravityAngZ : GravityAngZ2, c.az) << c.player << " " << c.g.x << " " << c.g.z;
    }
    // The stage-wide gravity set by its angles gives the same tilts for the same direction.
    LandGravityDirSet(0x4000, 0);
    EXPECT_EQ(GravityAngX, 0x4000);
    EXPECT_EQ(GravityAngZ, 0);
    PlayerGravityDirSet(1, {0.0f, -1.0f, 0.0f});
    LandGravityReset();
}

TEST_F(LandManager, CollisionAttributeKinds) {
    struct Case {
        s32 kind, result;
        u16 bits;
    } cases[] = {{10, 1, 0x240},  {11, 1, 0x440}, {12, 1, 0x240}, {13, 1, 0x840},
                 {14, 1, 0x1040}, {9, 0, 0},      {15, 0, 0}};
    for (const Case& c : cases) {
        TaskData1 d{};
        d.kind = 3;
        EXPECT_EQ(ColliSetAttrKind(&d, c.kind), c.result);
        EXPECT_EQ(d.status, c.bits);
        EXPECT_EQ(d.kind, c.result ? c.kind : 3);
    }
}

} // namespace

// Camera files and placements: camera packs and separate set and line files built here in
// console byte order, their conversion, bad files, the area tests and the placements that
// switch a screen's camera as its player enters and leaves their areas.
#include <gtest/gtest.h>

#include "platform/system.h"

#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzmath.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/console_image.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

struct SetDesc {
    s32 mode, adjust, level, area;
    KZS_VECTOR centre;
    s32 ang[3];
    KZS_VECTOR size;
};

void PutSet(ConsoleImage& img, const SetDesc& d) {
    const uint32_t start = img.Size();
    img.Put32((u32)d.mode);
    img.Put32((u32)d.adjust);
    img.Put32((u32)d.level);
    img.Put32((u32)d.area);
    img.PutF(d.centre.x), img.PutF(d.centre.y), img.PutF(d.centre.z);
    for (s32 a : d.ang)
        img.Put32((u32)a);
    img.PutF(d.size.x), img.PutF(d.size.y), img.PutF(d.size.z);
    img.Reserve(152 - (img.Size() - start));
}

std::string Bytes(const ConsoleImage& img) {
    return std::string(img.Bytes().begin(), img.Bytes().end());
}

// Two line nodes and the terminator.
ConsoleImage Lines(f32 x) {
    ConsoleImage img;
    for (s32 i = 0; i < 3; i++) {
        img.PutF(x + (f32)i), img.PutF(0), img.PutF(0), img.PutF(60.0f);
        img.PutF(1), img.PutF(2), img.PutF(3), img.PutF(0);
        for (s32 l = 0; l < 6; l++)
            img.Put16((u16)-1);
        img.Put16((u16)(i + 1));
        img.Put8(1), img.Put8(0);
    }
    return img;
}

// Pack: header {count, sizes[7]} then the blobs.
std::string Pack(const std::vector<ConsoleImage>& blobs, u32 count) {
    ConsoleImage img;
    img.Put32(count);
    for (u32 i = 0; i < 7; i++)
        img.Put32(i < blobs.size() ? blobs[i].Size() : 0);
    std::vector<uint8_t> raw = img.Bytes();
    for (const ConsoleImage& b : blobs)
        raw.insert(raw.end(), b.Bytes().begin(), b.Bytes().end());
    const std::vector<uint8_t> enc = PrsEncode(raw);
    return std::string(enc.begin(), enc.end());
}

class CameraFile : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        StageNumber = 5;
        DemoKind = 0;
        TwoPlayerMode = 0;
        Player1Char = 0;
        Player2Char = 1;
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        for (auto& p : PlayerWorkTbl)
            p = nullptr;
        CameraNoInit = 1;
        CameraCreate(2);
    }
    void TearDown() override {
        CameraRelease();
        TaskReleaseAll();
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        for (auto& p : PlayerWorkTbl)
            p = nullptr;
        for (auto& h : PlayerHistoryIndex)
            h = 0;
        StageNumber = 0;
        DemoKind = 0;
    }
    // Puts player p at pos, with pos also as the previous frame's history entry unless given.
    void Place(s32 p, KZS_VECTOR pos, const KZS_VECTOR* prev = nullptr) {
        PlayerData1Tbl[p] = &player_[p];
        player_[p].pos = pos;
        PlayerHistoryIndex[p]++;
        PlayerHistoryPos[p][PlayerHistoryIndex[p]] = pos;
        PlayerHistoryPos[p][(u8)(PlayerHistoryIndex[p] - 1)] = prev ? *prev : pos;
    }
    CameraSetRecord* Rec(s32 region, s32 i) { return &CameraSetRegion[region][i]; }

    ResourceFolder res_;
    TaskData1 player_[2] = {};
};

const SetDesc kSphere = {CAMERA_FIX,  CAMERA_ADJ_THREE1, 2,          CAMERA_AREA_SPHERE,
                         {100, 0, 0}, {0, 0, 0},         {0, 0, 400}};
const SetDesc kBox = {CAMERA_POINT, CAMERA_ADJ_HALF, 3,         CAMERA_AREA_BOX,
                      {0, 0, 100},  {0, 0x4000, 0},  {20, 5, 5}};
const SetDesc kGate = {CAMERA_KLAMATH, 0, 1, CAMERA_AREA_GATE, {0, 0, -100}, {0, 0, 0}, {10, 10, 0}};

TEST_F(CameraFile, SeparateFilesAreLoadedAndConvertedIntoTheirRegions) {
    ConsoleImage common, hero, lines = Lines(5.0f);
    PutSet(common, kSphere);
    PutSet(common, kBox);
    PutSet(hero, kGate);
    res_.Put("camset0005.bin", Bytes(common));
    res_.Put("camset0005S.bin", Bytes(hero));
    res_.Put("camlin0005.bin", Bytes(lines));
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_FIX);
    EXPECT_EQ(Rec(0, 1)->ang[1], 0x4000);
    EXPECT_FLOAT_EQ(Rec(0, 1)->size.x, 20.0f);
    EXPECT_EQ(Rec(0, 2)->mode, 0);
    EXPECT_EQ(Rec(1, 0)->mode, CAMERA_KLAMATH);
    EXPECT_EQ(Rec(2, 0)->mode, 0); // no player 2
    const auto* l = reinterpret_cast<const CameraLineRecord*>(CameraLineBuf[0]);
    EXPECT_FLOAT_EQ(l[1].point.x, 6.0f);
    EXPECT_FLOAT_EQ(l[1].capture, 60.0f);
    EXPECT_EQ(l[1].links[0], -1);
    EXPECT_EQ(l[1].next, 2);
    EXPECT_EQ(l[1].active, 1);
    EXPECT_EQ(l[2].next, kzSwap16(3)); // the terminator stays as stored
    EXPECT_EQ(CameraLineSize[1], -1);

    // Demo playback reads the "D" files; a second load starts from empty regions.
    DemoKind = 1;
    ConsoleImage demo;
    PutSet(demo, kBox);
    res_.Put("camset0005D.bin", Bytes(demo));
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_POINT);
    EXPECT_EQ(Rec(0, 1)->mode, 0);
    EXPECT_EQ(Rec(1, 0)->mode, 0);
}

TEST_F(CameraFile, PackBlobsFollowTheDemoKind) {
    struct Case {
        u8 demo;
        u32 blobs;
        s32 expectMode;
        f32 expectLineX;
    };
    const Case cases[] = {
        {0, 4, CAMERA_FIX, 1.0f},
        {1, 4, CAMERA_POINT, 2.0f},
        {3, 4, CAMERA_POINT, 2.0f},
        {1, 3, CAMERA_FIX, 1.0f}, // three blobs or fewer: blobs 0 and 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demo * 10 + c.blobs);
        ConsoleImage sets0, sets2;
        PutSet(sets0, kSphere);
        PutSet(sets2, kBox);
        std::vector<ConsoleImage> blobs = {sets0, Lines(1.0f), sets2, Lines(2.0f)};
        blobs.resize(c.blobs);
        res_.Put("stg05cam.prs", Pack(blobs, c.blobs));
        DemoKind = c.demo;
        CameraFilesLoad();
        EXPECT_EQ(Rec(0, 0)->mode, c.expectMode);
        EXPECT_FLOAT_EQ(reinterpret_cast<const CameraLineRecord*>(CameraLineBuf[0])->point.x, c.expectLineX);
        EXPECT_FLOAT_EQ(reinterpret_cast<const CameraLineRecord*>(CameraLineBuf[1])->point.x, c.expectLineX);
    }
}

TEST_F(CameraFile, PackStagesLoadCharacterSetsOnlyInOnePlayerPlay) {
    ConsoleImage sets, hero, rival;
    PutSet(sets, kSphere);
    PutSet(hero, kGate);
    PutSet(rival, kBox);
    res_.Put("stg05cam.prs", Pack({sets}, 1));
    res_.Put("camset0005S.bin", Bytes(hero));
    res_.Put("camset0005T.bin", Bytes(rival));
    PlayerWork p2 = {};
    p2.baseChar = 1;
    PlayerWorkTbl[1] = &p2;
    CameraFilesLoad();
    EXPECT_EQ(Rec(1, 0)->mode, CAMERA_KLAMATH);
    EXPECT_EQ(Rec(2, 0)->mode, CAMERA_POINT);
    TwoPlayerMode = 1;
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_FIX);
    EXPECT_EQ(Rec(1, 0)->mode, 0);
    EXPECT_EQ(Rec(2, 0)->mode, 0);
    TwoPlayerMode = 0;
}

TEST_F(CameraFile, BadFilesAreRefused) {
    ConsoleImage sets;
    PutSet(sets, kSphere);
    // A pack shorter than its header falls back to the separate files.
    const std::vector<uint8_t> shortPack = PrsEncode(std::vector<uint8_t>(12, 0));
    res_.Put("stg05cam.prs", std::string(shortPack.begin(), shortPack.end()));
    res_.Put("camset0005.bin", Bytes(sets));
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_FIX);

    // A blob size past the end of the pack is refused.
    ConsoleImage header;
    header.Put32(1);
    header.Put32(152 * 4);
    header.Reserve(24);
    std::vector<uint8_t> raw = header.Bytes();
    raw.insert(raw.end(), sets.Bytes().begin(), sets.Bytes().end());
    const std::vector<uint8_t> enc = PrsEncode(raw);
    res_.Put("stg05cam.prs", std::string(enc.begin(), enc.end()));
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, 0);

    // Demo playback skips blobs 0 and 1; sizes whose sum wraps around 32 bits do not lead it
    // back to the start of the blobs.
    ConsoleImage wrap;
    wrap.Put32(4);
    wrap.Put32(0xFFFFFF00u), wrap.Put32(0x100u), wrap.Put32(152), wrap.Put32(0);
    wrap.Reserve(12);
    raw = wrap.Bytes();
    raw.insert(raw.end(), sets.Bytes().begin(), sets.Bytes().end());
    const std::vector<uint8_t> wrapEnc = PrsEncode(raw);
    res_.Put("stg05cam.prs", std::string(wrapEnc.begin(), wrapEnc.end()));
    DemoKind = 1;
    CameraFilesLoad();
    DemoKind = 0;
    EXPECT_EQ(Rec(0, 0)->mode, 0);

    // Records naming modes, levels or adjusts outside the tables are emptied.
    ConsoleImage bad;
    SetDesc d = kSphere;
    d.mode = 99;
    PutSet(bad, d);
    d = kSphere;
    d.level = 16;
    PutSet(bad, d);
    d = kSphere;
    d.adjust = -2;
    PutSet(bad, d);
    PutSet(bad, kBox);
    res_.Put("stg05cam.prs", Pack({bad}, 1));
    CameraFilesLoad();
    EXPECT_EQ(Rec(0, 0)->mode, 0);
    EXPECT_EQ(Rec(0, 1)->mode, 0);
    EXPECT_EQ(Rec(0, 2)->mode, 0);
    EXPECT_EQ(Rec(0, 3)->mode, CAMERA_POINT);

    // An oversize set file leaves its region empty.
    res_.Put("camset0005S.bin", std::string(CAMERA_SET_CHAR_BYTES + 4, '\0'));
    CameraFilesLoad();
    EXPECT_EQ(Rec(1, 0)->mode, 0);
}

// Set and line files cut inside a record keep their whole records, leave the partial one out
// and are named in one line each.
TEST_F(CameraFile, FilesCutInsideARecordKeepTheirWholeRecords) {
    ConsoleImage sets, lines = Lines(5.0f);
    PutSet(sets, kSphere);
    PutSet(sets, kBox);
    res_.Put("camset0005.bin", Bytes(sets).substr(0, 152 + 76));
    res_.Put("camlin0005.bin", Bytes(lines).substr(0, 48 * 2 + 20));
    plat::DebugCaptureStart();
    CameraFilesLoad();
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_FIX);
    EXPECT_EQ(Rec(0, 1)->mode, 0);
    EXPECT_EQ(CameraLineSize[0], 96);
    const auto* l = reinterpret_cast<const CameraLineRecord*>(CameraLineBuf[0]);
    EXPECT_FLOAT_EQ(l[0].point.x, 5.0f);
    EXPECT_EQ(l[2].next, 0); // nothing of the cut record is left
    for (const char* name : {"camset0005.bin ends inside a record", "camlin0005.bin ends inside a record"}) {
        const size_t at = said.find(name);
        EXPECT_NE(at, std::string::npos) << name << ": " << said;
        EXPECT_EQ(said.find(name, at + 1), std::string::npos) << said;
    }
}

TEST_F(CameraFile, AddedCollisionRecordsFillFreeEntriesAndAreCleared) {
    ConsoleImage sets;
    PutSet(sets, kSphere);
    res_.Put("camset0005.bin", Bytes(sets));
    CameraFilesLoad();
    const s32 words[10] = {CAMERA_AREA_SPHERE, 0, 0, 0, 0, 0, 0, 0, 0, 0x42c80000};
    CameraSetRecord* r = CameraSetAddCollision(words);
    ASSERT_EQ(r, Rec(0, 1));
    EXPECT_EQ(r->mode, CAMERA_COLLISION);
    EXPECT_EQ(r->level, 1);
    EXPECT_EQ(r->area, CAMERA_AREA_SPHERE);
    EXPECT_FLOAT_EQ(r->size.z, 100.0f);
    CameraSetClearAdded();
    EXPECT_EQ(r->mode, 0);
    EXPECT_EQ(Rec(0, 0)->mode, CAMERA_FIX);
    for (s32 i = 0; i < (s32)(CAMERA_SET_COMMON_BYTES / 152); i++)
        Rec(0, i)->mode = CAMERA_FIX;
    EXPECT_EQ(CameraSetFreeEntry(), nullptr);
    EXPECT_EQ(CameraSetAddCollision(words), nullptr);
}

TEST_F(CameraFile, AreaTests) {
    CameraSetRecord sphere = {}, box = {}, gate = {};
    sphere.centre = {0, 0, 0};
    sphere.size.z = 100.0f;
    box.centre = {0, 0, 100};
    box.ang[1] = 0x4000; // a quarter turn: the long side lies along z
    box.size = {20, 5, 5};
    gate.centre = {0, 0, -100};
    gate.size = {10, 10, 0};
    struct Case {
        const CameraSetRecord* r;
        KZS_VECTOR prev, p;
        s32 hit;
    };
    const Case cases[] = {
        {&sphere, {}, {9.9f, 0, 0}, 1},
        {&sphere, {}, {10, 0, 0}, 0}, // strictly inside
        {&box, {}, {0, 0, 119}, 1},
        {&box, {}, {19, 0, 100}, 0},
        {&box, {}, {4, 4, 81}, 1},
        {&gate, {0, 0, -98}, {0, 0, -102}, 1},  // crossed
        {&gate, {0, 0, -102}, {0, 0, -98}, 1},  // crossed back
        {&gate, {0, 0, -98}, {0, 0, -99}, 0},   // same side
        {&gate, {0, 0, -100}, {0, 0, -100}, 1}, // standing in the plane
        {&gate, {9, 0, -98}, {9, 0, -102}, 1},
        {&gate, {11, 0, -98}, {11, 0, -102}, 0}, // beside the gate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
        const s32 got = c.r == &sphere ? CameraAreaSphere(c.r, &c.p)
                        : c.r == &box  ? CameraAreaBox(c.r, &c.p)
                                       : CameraAreaGate(c.r, &c.prev, &c.p);
        EXPECT_EQ(got, c.hit);
    }
    sphere.size.z = 0.0f; // zero radius never triggers
    const KZS_VECTOR o = {0, 0, 0};
    EXPECT_EQ(CameraAreaSphere(&sphere, &o), 0);
}

TEST_F(CameraFile, PlacementsSwitchTheCameraAsThePlayerMoves) {
    ConsoleImage common, hero;
    PutSet(common, kSphere);
    PutSet(common, kGate);
    PutSet(hero, kBox);
    res_.Put("camset0005.bin", Bytes(common));
    res_.Put("camset0005S.bin", Bytes(hero));
    CameraFilesLoad();
    Place(0, {0, 0, 0});
    Place(1, {100, 0, 0}); // player 2 stands in the sphere; region 2 is empty

    auto step = [&]() {
        for (s32 s = 0; s < 2; s++) {
            CameraCurScreen = s;
            CameraPlacementLeave(s);
            CameraPlacementScan();
        }
    };
    step();
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraGetLevel(1), 2);
    EXPECT_EQ(CameraGetModeAt(1, 2), CAMERA_FIX);
    EXPECT_EQ(CameraScreens[1].modes[2].param, CAMERA_AREA_SPHERE);
    EXPECT_EQ(CameraScreens[1].adjusts[2].id, CAMERA_ADJ_THREE1);

    // The linked top record does not re-trigger: its counter keeps running.
    CameraScreens[1].modes[2].counter = 5;
    step();
    EXPECT_EQ(CameraScreens[1].modes[2].counter, 5);

    // Player 1 enters its character's box.
    Place(0, {0, 0, 115});
    step();
    EXPECT_EQ(CameraGetLevel(0), 3);
    EXPECT_EQ(CameraGetModeAt(0, 3), CAMERA_POINT);
    EXPECT_EQ(CameraScreens[0].modes[3].link, Rec(1, 0));
    // ... and leaves it: the box level is released.
    Place(0, {0, 0, 50});
    step();
    EXPECT_EQ(CameraGetLevel(0), 0);

    // A gate is crossed; leaving its area does not release it.
    const KZS_VECTOR before = {0, 0, -95};
    Place(0, {0, 0, -105}, &before);
    step();
    EXPECT_EQ(CameraGetLevel(0), 1);
    EXPECT_EQ(CameraGetModeAt(0, 1), CAMERA_KLAMATH);
    Place(0, {500, 0, 500});
    step();
    EXPECT_EQ(CameraGetLevel(0), 1);

    // Player 2 leaves the sphere.
    Place(1, {200, 0, 0});
    step();
    EXPECT_EQ(CameraGetLevel(1), 0);

    // A record active below the top re-triggers and restarts its slot.
    Place(1, {100, 0, 0});
    step();
    ASSERT_EQ(CameraGetLevel(1), 2);
    CameraPushMode(1, CAMERA_FIX2);
    CameraPushMode(1, CAMERA_FIX2);
    CameraScreens[1].modes[2].counter = 7;
    step();
    EXPECT_EQ(CameraScreens[1].modes[2].counter, 0);
    EXPECT_EQ(CameraGetLevel(1), 4);
}

TEST_F(CameraFile, TheCameraTaskRunsThePlacements) {
    ConsoleImage common;
    PutSet(common, kSphere);
    res_.Put("camset0005.bin", Bytes(common));
    CameraFilesLoad();
    Place(0, {100, 0, 0});
    TaskRunLevel(0);
    TaskRunLevel(0);
    EXPECT_EQ(CameraGetModeAt(0, 2), CAMERA_FIX);
    EXPECT_EQ(CameraGetLevel(0), 2);
}

} // namespace

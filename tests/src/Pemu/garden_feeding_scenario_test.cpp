// From a stage to the garden through the program's own path: stage 9 is played with a Pemu box
// and two placed animals; the test character breaks the box, takes the key, frees the animals and
// clears; the clear sends the session to the garden, where scripted pads walk from the lobby into
// the neutral garden and the two animals come in beside the resident child.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/main_gc.h"
#include "src/minimal/minimal.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg09_pibboprison/stg09.h"
#include "src/task.h"
#include "tests/support/animal_file.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/object_stage.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = kObjectGround;
constexpr f32 Z = 60.0f;

std::string Bytes(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

class StageToGarden : public ObjectStage {
  protected:
    void SetUp() override {
        playStage = 9; // its animal kinds: 7, 8, 2, 13, 19
        stage.objectList = &Stg09Objects;
    }
    void TearDown() override {
        ObjectStage::TearDown();
        StickCameraRelative = 0;
    }
    // Stage 9 with the box and the animals of slot 1 (kind 8) and slot 2 (kind 2), standing;
    // the garden save with one child in the neutral garden and the garden's own files.
    void StartStage() {
        GardenRecord r = GardenRecordFixture();
        GardenChildSlot(&r.slots[0], 1);
        // Progress 50 in every stat, 70 in stat 3: kind 8's +40 there levels it up.
        std::memset(r.slots[0].statProgress, 50, sizeof r.slots[0].statProgress);
        r.slots[0].statProgress[3] = 70;
        r.slots[0].statPoints[3] = 100;
        GardenSaveFileWrite(res, r);
        AnimalFilesWriteForStage(res, 9);
        res.Put("RESULT.PRS", Bytes(PrsEncode(TextureArchiveImage(4))));
        res.Put("CONSOLE.PRS", Bytes(PrsEncode(TextureArchiveImage(25))));
        Start({{0, {0, 0, 0}, {0.0f, G, Z}, {0, 0, 0}, "CONTPEMU"},
               {0, {0x121, 0, 0}, {40.0f, G, Z}, {0, 0, 0}, "MINIMAL"},
               {0, {0x110, 0, 0}, {80.0f, G, Z}, {0, 0, 0}, "MINIMAL"}});
        StageFixture garden;
        garden.stage = 90;
        garden.dataModule = false; // the loaded module serves the garden too
        StageFixtureWrite(res, garden);
    }
    // Breaks the box, takes its key and frees both animals: kinds 8 then 2 on the strip.
    void CollectAndClear() {
        Task* box = Placed(0);
        ASSERT_NE(box, nullptr);
        Put(0, {-14.0f, G, Z});
        TestCharacterSpin(0);
        ASSERT_GE(Until(30, [&] { return box->data1->index != CONT_INTACT; }), 0);
        Put(0, {-60.0f, G, Z});
        ASSERT_GE(Until(20, [] { return TaskFindByName("ObjectPemuKeyExec") != nullptr; }), 0);
        Task* key = TaskFindByName("ObjectPemuKeyExec");
        ASSERT_GE(Until(300, [&] { return key->data1->index == 2; }), 0);
        Put(0, {key->data1->pos.x, G, key->data1->pos.z});
        ASSERT_GE(Until(60, [] { return PemuKeyTaken == 1; }), 0);
        EXPECT_EQ(GardenVisitPending, 1);
        for (const f32 x : {40.0f, 80.0f}) {
            const s32 before = StageCollectRecord(0)->count;
            ASSERT_GE(Until(60,
                            [&] {
                                Put(0, {x, G, Z});
                                return StageCollectRecord(0)->count == before + 1;
                            }),
                      0)
                << x;
        }
        const AnimalStrip* strip = StageCollectRecord(0);
        ASSERT_EQ(strip->count, 2);
        EXPECT_EQ(strip->entries[10].value, 8);
        EXPECT_EQ(strip->entries[11].value, 2);

        // The clear: the result counts up and ends play; the garden visit takes state 11 and
        // stage 90 next; the white fade-out leaves for the garden.
        StageClearByPlayer(0);
        ASSERT_GE(Until(3000, [] { return StageLoopState != 16; }), 0);
        EXPECT_EQ(StageLoopState, 11);
        EXPECT_EQ(NextStageNumber, 90);
        ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageNumber == 90 &&
                                         StageLoopState == 16 && GardenArea == 7; }),
                  0)
            << "state " << StageLoopState << " mode " << GameModeState << " stage " << StageNumber;
    }
    // From the lobby's exit player 1 walks into the neutral gate (the stick taken relative to the
    // garden camera behind it); the frames until the neutral garden is the area.
    void WalkIntoNeutralGarden() {
        StickCameraRelative = 1;
        pads.Key("UP", true);
        const int walked = Until(300, [] { return GardenArea == 1; });
        pads.Key("UP", false);
        ASSERT_GE(walked, 0) << "player at " << PlayerData1Tbl[0]->pos.x << ", " << PlayerData1Tbl[0]->pos.z;
    }
};

TEST_F(StageToGarden, TheBoxKeyAndTwoAnimalsLeadIntoTheNeutralGarden) {
    StartStage();
    CollectAndClear();
    if (HasFatalFailure()) return;
    WalkIntoNeutralGarden();
    if (HasFatalFailure()) return;
    // Within 40 frames of the neutral garden both animals are there, in their order on the strip.
    const int in = Until(40, [] { return ALW_Count[ALW_CAT_ANIMAL] == 2; });
    ASSERT_GE(in, 0) << ALW_Count[ALW_CAT_ANIMAL];
    GardenRecord* g = GardenRecordCurrent();
    EXPECT_EQ(g->animals[0].kind, 2);
    EXPECT_EQ(g->animals[1].kind, 8);
    EXPECT_EQ(TaskCountByName("AL_MinimalExecutor"), 2);
    ASSERT_GE(Until(200, [] { return TaskCountByName("PEMU") == 1; }), 0);

    // The resident child stands beside the kind-8 animal, the other one farther off: it takes
    // the nearer, absorbs it and tosses it away.
    Task* pemu = TaskFindByName("PEMU");
    Task* near = nullptr;
    Task* far = nullptr;
    for (s32 i = 0; i < 2; i++) {
        Task* a = ALW_GetNth(ALW_CAT_ANIMAL, i);
        ASSERT_NE(a, nullptr);
        (a->data1->byte3 == 8 ? near : far) = a;
    }
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    PemuSlot* child = PemuSlotOf(pemu);
    // Player 1 holds the kind-8 animal out in front of the child (the carried state: the taking
    // shape on) and lets go once the child has it.
    ASSERT_GE(Until(120, [&] { return near->data1->action == 0 && far->data1->action == 0; }), 0);
    const s32 yaw = pemu->data1->ang[1];
    const KZS_VECTOR ahead = {pemu->data1->pos.x + std::sin(yaw * 3.14159265f / 32768.0f) * 2.0f,
                              pemu->data1->pos.y + 2.0f,
                              pemu->data1->pos.z + std::cos(yaw * 3.14159265f / 32768.0f) * 2.0f};
    far->data1->pos = {ahead.x + 60.0f, far->data1->pos.y, ahead.z};
    near->data1->status |= AL_ITEM_BY_PLAYER;
    const int absorbed = Until(900, [&] {
        if (near->data1->status & AL_ITEM_BY_PLAYER) {
            near->data1->pos = ahead;
            if (AlItemIsHeld(near)) near->data1->status &= ~AL_ITEM_BY_PLAYER;
        }
        return child->marks != 0;
    });
    ASSERT_GE(absorbed, 0) << "running " << (void*)PemuBehaviorRunning(pemu);
    EXPECT_EQ(child->marks, 1u << 8);
    s32 glitters = 0; // the ring of 40 and the circling sparks
    for (const Particle* p = GlitterKind.first; p; p = p->next)
        ++glitters;
    EXPECT_GE(glitters, 40);
    // Row 8 of the animal table: -4, -8, +4, +40, 0, +20, +20, 0; stat 3 passes 99 and gains a
    // level and 3 x grade 0 + 11 + (0..4) points.
    const u8 progress[8] = {46, 42, 54, 10, 50, 70, 70, 50};
    EXPECT_EQ(std::vector<u8>(child->statProgress, child->statProgress + 8),
              std::vector<u8>(progress, progress + 8));
    EXPECT_EQ(child->statLevel[3], 1);
    EXPECT_GE(child->statPoints[3], 111);
    EXPECT_LE(child->statPoints[3], 115);
    // Tossed: let go, it rises and leaves the child.
    EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
    const f32 y0 = near->data1->pos.y;
    const f32 d0 = std::fabs(near->data1->pos.x - pemu->data1->pos.x);
    Frame();
    Frame();
    EXPECT_GT(near->data1->pos.y, y0);
    EXPECT_GT(std::fabs(near->data1->pos.x - pemu->data1->pos.x), d0);
}

} // namespace

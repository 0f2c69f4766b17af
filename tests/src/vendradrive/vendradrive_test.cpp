// Power drives in the stage frame loop: the direct start plays the synthetic stage 12 (whose init
// installs the trail hooks) and a drive is made as a defeated enemy makes it. It shoots up,
// settles, is collected by the test character's touch once it no longer rises, and fades out; a
// drive made while the stage has no trail hooks goes without trails. The drive's glow and the
// freed animal's bubble draw with the list of the session's archive "VENDRADRIVE_TEX".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/minimal/minimal.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/player.h"
#include "src/score.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vendradrive/vendradrive.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/object_stage.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

class Drives : public ObjectStage {};

TEST_F(Drives, RisesSettlesAndIsCollectedForItsKindsPopupLifeAndPoints) {
    Start({});
    EXPECT_EQ(TrailHookAlloc(), TrailBufAlloc);
    Task* drive = nullptr;
    {
        ScriptedRandom kind({0x5800}); // 0x5800 / 32768 x 3.9999 = 2.75: kind 2
        const KZS_VECTOR at = {0.0f, kObjectGround + 5.0f, 40.0f};
        drive = VendraDriveCreate(&at);
    }
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->data1->byte3, 2);
    Frame();
    ASSERT_EQ(drive->exec, VendraDriveExec);
    const VendraDriveWork* w = VendraDriveWorkOf(drive);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->trail[0], nullptr);
    EXPECT_NE(w->trail[1], nullptr);
    EXPECT_EQ(drive->data1->scale.x, kObjectGround);

    // The player stands under it while it rises: nothing until it stops rising.
    Put(0, {0.0f, kObjectGround, 40.0f});
    PlayerWorkTbl[0]->life = 0.5f;
    Score = 0;
    f32 top = drive->data1->pos.y;
    int rising = 0;
    while (drive->data1->scale.y > 0.0f && rising < 60) {
        EXPECT_EQ(drive->data1->action, VDRIVE_FLOATING) << rising;
        Frame();
        rising++;
        top = std::max(top, drive->data1->pos.y);
    }
    EXPECT_GT(top, kObjectGround + 10.0f);
    EXPECT_LT(rising, 60);
    ASSERT_GE(Until(200, [drive] { return drive->data1->action == VDRIVE_FADING; }), 0);
    EXPECT_EQ(Score, VDRIVE_POINTS);
    EXPECT_EQ(PlayerWorkTbl[0]->life, 0.5f); // walker life only for walkers: the hero keeps its
    const AnimalStrip* strip = AnimalStripOf(0);
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(strip->count, 1);
    EXPECT_EQ(strip->entries[10 + strip->count - 1].value, VDRIVE_POPUP_BASE + 2);
    // 1.0 by 0.06 a step: 17 steps to 0 or below, then it retires.
    const int fade = Until(30, [] { return TaskFindByName("VendraDrive") == nullptr; });
    EXPECT_GE(fade, 17);
    EXPECT_LE(fade, 19);
    EXPECT_EQ(Score, VDRIVE_POINTS);
}

TEST_F(Drives, WithoutTrailHooksADriveGoesWithoutTrails) {
    Start({});
    for (s32 slot = TRAIL_HOOK_ALLOC_SLOT; slot <= TRAIL_HOOK_FREE_SLOT; slot++)
        GardenHooks[slot] = nullptr;
    const KZS_VECTOR at = {0.0f, kObjectGround + 5.0f, 200.0f};
    Task* drive = VendraDriveCreate(&at);
    ASSERT_NE(drive, nullptr);
    for (int f = 0; f < 30; f++)
        Frame();
    const VendraDriveWork* w = VendraDriveWorkOf(drive);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->trail[0], nullptr);
    EXPECT_EQ(w->trail[1], nullptr);
    EXPECT_EQ(drive->data1->action, VDRIVE_FLOATING);
}

TEST_F(Drives, TheGlowAndTheAnimalsBubbleDrawWithTheSessionsDriveArchiveOnlyWhenItLoaded) {
    Start({});
    KZS_TEXTURE_LIST* archive = nullptr;
    for (const TexTableEntry* p = SessionTextureTable; p && p->list; p++)
        if (p->name && std::strcmp(p->name, "VENDRADRIVE_TEX") == 0) archive = p->list;
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->count, 8u);
    const KZS_VECTOR at = {0.0f, kObjectGround + 5.0f, 200.0f};
    Task* drive = VendraDriveCreate(&at);
    ASSERT_NE(drive, nullptr);
    Frame();
    GardenHooks[TRAIL_HOOK_DRAW_SLOT] = nullptr; // the glow is the display's last draw
    // The bubble, while the animal in it blinks (it draws nothing more then).
    Task* animal = MinimalSpawnFlying(&at);
    ASSERT_NE(animal, nullptr);
    ASSERT_EQ(MinimalWorkOf(animal)->mode, MINIMAL_FLYING);
    MinimalWorkOf(animal)->timer |= 1;
    GpuFixture gpu;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    drive->data1->pos = CameraViewPtr[0]->target; // the glow in sight
    // Draws (and the list left current) of the drive's display, then of the bubble's.
    const auto draws = [&](Task* task, TaskRoutine display) {
        kzSetTextureList(nullptr);
        const size_t first = gpu.gpu.draws.size();
        display(task);
        return std::make_pair(gpu.gpu.draws.size() - first, kzCurrentTexState->texList);
    };
    // The archive did not load here: no glow (the drive's model still draws), no bubble, no list
    // made current for them.
    const auto without = draws(drive, VendraDriveDisplay);
    EXPECT_EQ(without.second, nullptr);
    EXPECT_EQ(draws(animal, MinimalDisplay3).second, nullptr);
    {
        FakeTextureSlots slots;
        std::vector<uint8_t> image = TextureArchiveImage(8);
        ASSERT_EQ(kzLoadTextureArchive(image.data(), (u32)image.size(), archive, archive->count), 1);
        EXPECT_EQ(draws(drive, VendraDriveDisplay), std::make_pair(without.first + 1, archive));
        EXPECT_EQ(draws(animal, MinimalDisplay3).second, archive);
        kzReleaseTextureList(archive);
    }
}

} // namespace

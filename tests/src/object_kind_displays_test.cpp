// Objects whose kind (which model, which texture list, which turn) is fixed when they are made
// draw as that kind on every frame they draw, also on the frame their exec is already the
// release (culled far off, or retiring): each case makes the object through its own create
// routine, culls it through its own exec, and looks at what its display drew.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "src/BossGolem/o_golem_udreel.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/stg08_rendel/o_sh_cashbox.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg10_juvaro/o_mh_props.h"
#include "src/stg16_Koruna/o_wc_small.h"
#include "src/stg17_mission/o_ms_shakelane.h"
#include "src/stg18_Teskara/o_ts_cont.h"
#include "src/stg18_Teskara/o_ts_tsubo.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg22_Fennick/o_cg_ori.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg25_Yorrik/o_dc_warp.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg44_Zintar/o_ms_parts.h"
#include "src/stg22_Fennick/o_cg_contwood.h"
#include "src/stg22_Fennick/o_cg_shutter.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

class ObjectKindDisplays : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
        keptPlayer = PlayerData1Tbl[0];
        PlayerData1Tbl[0] = &player; // at the origin, beside the camera
    }
    void TearDown() override {
        PlayerData1Tbl[0] = keptPlayer;
        CameraViewPtr[0] = keptView;
        DataLibraryUnload();
    }
    // Makes the object at `at` through its create routine, and culls it through its exec when
    // asked (moved far from the camera and the player first); null when it was not made.
    static Task* Make(u8 records, TaskRoutine create, const char* name, KZS_VECTOR at, const KZS_ANGLE ang[3],
                      bool cull) {
        Task* task = TaskSpawn(records, 7, create, name);
        if (!task || !task->data1) return task;
        task->data1->pos = at;
        for (int i = 0; i < 3; i++) task->data1->ang[i] = ang[i];
        task->exec(task);
        if (cull) {
            task->data1->pos = {at.x + 20000.0f, at.y, at.z};
            if (task->exec) task->exec(task);
            task->data1->pos = at;
        }
        return task;
    }

    // The data module loaded again, whole or (lacking not null) without that export.
    void Reload(const char* lacking) {
        DataLibraryUnload();
        res.Put("DLL/Win32/Data_DLL.dll", lacking ? StageDataModuleWithout({lacking}) : StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    // The draws of the task's display, run with an empty matrix stack and another list current.
    size_t DrawsOf(Task* task) {
        kzInitMatrixStack();
        static KZS_TEXTURE_LIST other = {nullptr, 0};
        kzSetTextureList(&other);
        const size_t before = fx.gpu.draws.size();
        task->disp(task);
        return fx.gpu.draws.size() - before;
    }

    GpuFixture fx;
    DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    CameraView view{};
    CameraView* keptView = nullptr;
    TaskData1 player{};
    TaskData1* keptPlayer = nullptr;
};

// While alive: the road slab's plain and lit lists hold a texture slot in their first entry, as
// when the street's archives have bound them by name (the fixture loads no archive).
class SlabListsBound {
  public:
    SlabListsBound() {
        for (KZS_TEXTURE_LIST** l = Stg17ShakeLaneTextureLists; *l; l++)
            (*l)->entries[0].slot = &slot_;
    }
    ~SlabListsBound() {
        for (KZS_TEXTURE_LIST** l = Stg17ShakeLaneTextureLists; *l; l++)
            (*l)->entries[0].slot = nullptr;
    }
    SlabListsBound(const SlabListsBound&) = delete;
    SlabListsBound& operator=(const SlabListsBound&) = delete;

  private:
    KZS_TEXTURE_SLOT slot_ = {};
};

// The tilted road slab (SLANE2) is pitched by its rotation z on its culled frame too; the plain
// slab (SLANE, whose rotation z is its variant) never is.
TEST_F(ObjectKindDisplays, ARoadSlabKeepsItsPitchOnItsCulledFrame) {
    SlabListsBound bound;
    const struct Case {
        const char* name;
        TaskRoutine create;
        TaskRoutine liveExec;
        bool pitched;
    } cases[] = {{"SLANE2", Stg17ShakeLane2Create, Stg17ShakeLane2Exec, true},
                 {"SLANE", Stg17ShakeLaneCreate, Stg17ShakeLaneExec, false}};
    for (const Case& c : cases) {
        for (const bool cull : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cull ? " culled" : " live"));
            const KZS_ANGLE ang[3] = {0, 0, 0x4000}; // variant 0; SLANE2: pitched a quarter turn
            Task* task = Make(TASK_DATA1 | TASK_WORK56, c.create, c.name, {0.0f, 0.0f, -80.0f}, ang, cull);
            ASSERT_NE(task, nullptr);
            ASSERT_EQ(task->exec, cull ? TaskRelease : c.liveExec);
            ASSERT_NE(task->disp, nullptr);
            kzInitMatrixStack();
            const size_t before = fx.gpu.extras.size();
            task->disp(task);
            ASSERT_GT(fx.gpu.extras.size(), before);
            // The world registers in column-vector form: row 1 maps the model's y axis.
            const float* w = fx.gpu.extras[before].world;
            EXPECT_NEAR(std::fabs(w[5]), c.pitched ? 0.0f : 1.0f, 0.001f);
            EXPECT_NEAR(std::fabs(w[6]), c.pitched ? 1.0f : 0.0f, 0.001f);
            EXPECT_NEAR(w[11], -80.0f, 0.01f);
            TaskRelease(task);
        }
    }
}

// A road slab draws, solid in its display and fading in its third pass, only while its list
// holds its textures; without the street's archives neither pass draws, and the list another
// display left current stays.
TEST_F(ObjectKindDisplays, ARoadSlabDrawsNothingWithoutItsListsTextures) {
    const KZS_ANGLE ang[3] = {0, 0, 0};
    Task* task =
        Make(TASK_DATA1 | TASK_WORK56, Stg17ShakeLaneCreate, "SLANE", {0.0f, 0.0f, -80.0f}, ang, false);
    ASSERT_NE(task, nullptr);
    ShakeLaneWork* w = ShakeLaneWorkOf(task);
    ASSERT_NE(w, nullptr);
    for (const bool bound : {true, false}) {
        std::unique_ptr<SlabListsBound> lists(bound ? new SlabListsBound : nullptr);
        for (const f32 fade : {1.0f, 0.5f}) {
            SCOPED_TRACE(std::string(bound ? "bound" : "unbound") + (fade == 1.0f ? " solid" : " fading"));
            w->fade = fade;
            kzInitMatrixStack();
            static KZS_TEXTURE_LIST other = {nullptr, 0};
            kzSetTextureList(&other);
            const size_t before = fx.gpu.draws.size();
            (fade == 1.0f ? task->disp : task->disp3)(task);
            LateDrawFlush();
            const size_t drawn = fx.gpu.draws.size() - before;
            if (bound)
                EXPECT_GT(drawn, 0u);
            else
                EXPECT_EQ(drawn, 0u);
            EXPECT_EQ(kzCurrentTexState->texList == &other, !bound);
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        }
    }
    TaskRelease(task);
}

// Stage 22's gravity boxes draw with their own texture list, the containers' on their culled
// frame too (not the solid box's).
TEST_F(ObjectKindDisplays, AGravityBoxKeepsItsTextureListOnItsCulledFrame) {
    const struct Case {
        const char* name;
        TaskRoutine create;
        const char* list;
    } cases[] = {{"SGOLID", stg22::SolidBoxCreate, "texlist_stg22_gbox_solid"},
                 {"CGWOOD", stg22::ContWoodCreate, "texlist_stg22_gbox_wood"},
                 {"CGIRON", stg22::ContIronCreate, "texlist_stg22_gbox_iron"}};
    for (const Case& c : cases) {
        ASSERT_NE(GetDataExport(c.list), nullptr) << c.list;
        for (const bool cull : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cull ? " culled" : " live"));
            const KZS_ANGLE ang[3] = {0, 0, 0};
            Task* task = Make(TASK_DATA1, c.create, c.name, {0.0f, 0.0f, -60.0f}, ang, cull);
            ASSERT_NE(task, nullptr);
            ASSERT_EQ(task->exec == TaskRelease, cull);
            ASSERT_NE(task->disp, nullptr);
            kzInitMatrixStack();
            kzSetTextureList(nullptr);
            const size_t before = fx.gpu.extras.size();
            task->disp(task);
            EXPECT_GT(fx.gpu.extras.size(), before);
            EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(c.list));
            TaskRelease(task);
        }
    }
}

// An object whose own texture list the data module lacks draws nothing, where it would have drawn
// with the list an earlier display left current; with its list the same object draws.
TEST_F(ObjectKindDisplays, AnObjectWithoutItsTextureListDrawsNothing) {
    const struct Case {
        const char* name;
        TaskRoutine create;
        const char* list;
        u8 records = TASK_DATA1;
    } cases[] = {{"FAN", FanCreate, "texlist_stg08_fan"},
                 {"CASHBOX", CashBoxCreate, "texlist_stg08_cashbox0"},
                 {"PANELAREA", PanelAreaCreate, "texlist_stg08_cashbox0"},
                 {"MHSIGNAL", MhSignalCreate, "texlist_stg10_props"},
                 {"FAN16", Stg16FanCreate, "texlist_stg16_fan0"},
                 {"TSUBO", stg18::TsuboCreate, "texlist_stg18_tsubo"},
                 {"MINITSUBO", stg18::MiniTsuboCreate, "texlist_stg18_tsubo_small"},
                 {"TSCONT", stg18::ContCreate, "texlist_stg18_cont0"},
                 {"TSUBO21", Stg21TsuboCreate, "texlist_stg21_tsubo"},
                 {"ORI", stg22::CageCreate, "texlist_stg22_ori"},
                 {"SHUTTER22", Stg22ShutterCreate, "texlist_stg22_shutter"},
                 {"SHUTTER", stg34::ShutterCreate, "texlist_stg34_shutter"},
                 {"LAMPO", LampOrangeCreate, "texlist_stg24_lamp"},
                 {"WARP2", Warp2Create, "texlist_stg25_warp"},
                 {"WARP", WarpCreate, "texlist_stg25_warp"},
                 {"UDREEL", ReelCreate, "texlist_udreel"},
                 {"UGOKIDAI", UgokidaiCreate, "texlist_golem_ugokidai0", TASK_DATA1 | TASK_WORK16},
                 {"METEOBULLET", MeteoBulletInit, "texlist_stg43_meteobullet"},
                 {"LINE", stg44::LightLineInit, "texlist_stg44_lightline"},
                 {"LEVELUPDAI", UpgradeStandCreate, "texlist_levelupdai"},
                 {"BUNCHIN", BunchinCreate, "texlist_bunchin"},
                 {"3SPRING", ThreeSpringCreate, "texlist_3spring"},
                 {"SWITCH", SwitchExec, "texlist_switch"},
                 {"DYNAMITE", DynamiteCreate, "texlist_dynamite"},
                 {"TUBE ring",
                  [](Task* t) {
                      t->exec = TubeRingExec;
                      t->disp = TubeRingDraw;
                  },
                  "texlist_stg22_tube"}};
    for (const Case& c : cases) {
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (listed ? " with its list" : " without its list"));
            Reload(listed ? nullptr : c.list);
            ASSERT_EQ(GetDataExport(c.list) != nullptr, listed);
            const KZS_ANGLE ang[3] = {0, 0, 0};
            Task* task = Make(c.records, c.create, c.name, {0.0f, 0.0f, -60.0f}, ang, false);
            ASSERT_NE(task, nullptr);
            ASSERT_NE(task->disp, nullptr);
            const size_t draws = DrawsOf(task);
            if (listed)
                EXPECT_GT(draws, 0u);
            else
                EXPECT_EQ(draws, 0u);
            TaskRelease(task);
        }
    }
}

// Stage 18's crate breaks into its look's panels, which fly with the look's own texture list;
// without that list they fly unseen.
TEST_F(ObjectKindDisplays, ACrateWithoutItsListThrowsUnseenPanels) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "with its list" : "without its list");
        Reload(listed ? nullptr : "texlist_stg18_cont0");
        const KZS_ANGLE ang[3] = {0, 0, 0};
        Task* crate = Make(TASK_DATA1, stg18::ContCreate, "TSCONT", {0.0f, 0.0f, -60.0f}, ang, false);
        ASSERT_NE(crate, nullptr);
        crate->data1->index = CONT_BREAKING; // struck three frames ago: its panels are due
        crate->data1->timer = 3;
        crate->exec(crate);
        Task* pieces = TaskFindByName("EfCrash3DExec");
        ASSERT_NE(pieces, nullptr);
        ASSERT_NE(pieces->disp, nullptr);
        if (listed)
            EXPECT_GT(DrawsOf(pieces), 0u);
        else
            EXPECT_EQ(DrawsOf(pieces), 0u);
        TaskRelease(pieces);
        TaskRelease(crate);
    }
}

// Stage 22's shutter seen closed from afar, its back to the camera, shows its far face only with
// the face's own list (it drew it with no list at all where the module lacked it); its lamps, the
// door's own models, still light with the door's list.
TEST_F(ObjectKindDisplays, AFarShutterFaceDrawsOnlyWithItsOwnList) {
    size_t draws[2] = {0, 0};
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "with the far list" : "without the far list");
        Reload(listed ? nullptr : "texlist_stg22_shutter_far");
        const KZS_ANGLE ang[3] = {0, 0x8000, 0};
        Task* task = Make(TASK_DATA1, Stg22ShutterCreate, "SHUTTER22", {0.0f, 0.0f, -300.0f}, ang, false);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(task->disp, nullptr);
        draws[listed ? 0 : 1] = DrawsOf(task);
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport("texlist_stg22_shutter"));
        TaskRelease(task);
    }
    EXPECT_GT(draws[1], 0u);        // the lamps
    EXPECT_GT(draws[0], draws[1]); // and, with its list, the far face
}

} // namespace

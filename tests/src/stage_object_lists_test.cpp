// Named texture lists that stages take from other stages' objects (or keep for one object or a
// background of their own) bind by name, through each stage's own start, to the archives of its tables: a list entry
// whose name (letter case aside) the archive holds takes that texture's slot, an entry whose name
// it lacks stays unbound, and the stage's free unbinds them all. The common objects' own lists
// bind to the common archives of every stage the same way. Stage 32's 13-frame land list
// from the data module binds to its background archive the same way.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/Kzutil/kztexture.h"
#include "src/BossLast2/last2.h"
#include "src/OBJECT/common_textures.h"
#include "src/datalib.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/stg04_Quillmere/ef_fg_rain.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/stg06_mountain/stg06.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg09_pibboprison/o_tp_elv.h"
#include "src/stg09_pibboprison/stg09.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg10_juvaro/stg10.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/sea.h"
#include "src/stg11_prison/stg11.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg15/stg15.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "src/stg39_Mission2P/stg39.h"
#include "src/stg41_koruna_2p/stg41.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/stg49_belcor_2p/stg49.h"
#include "src/stg54_hobbrin_2p/stg54.h"
#include "src/stg57_Juvaro2P/stg57.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/stg59_yorrik_2p/stg59.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

struct Entry {
    KZS_TEXTURE_LIST* (*list)(); // the list (read once the stage runs)
    u32 index;                   // its entry
    const char* name;            // that entry's name, as the list holds it
    s32 archiveIndex;            // the archive texture it takes, or -1 when the archive lacks the name
};

struct Case {
    s32 stage;
    SetObjList* objects;
    const char* archive;
    std::vector<std::string> names; // the archive's textures, in order (ids 900 on)
    std::vector<Entry> entries;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << "stage " << c.stage << ", " << c.archive;
}

class StageObjectLists : public StageSessionTest, public ::testing::WithParamInterface<Case> {
  protected:
    void Prepare() override {
        stage.stage = GetParam().stage;
        stage.objectList = GetParam().objects;
        stage.setObjects = {};
        stage.commonArchive = false; // the case's archive is the only one that names these textures
        stage.stageArchives = false; // the stage's one archive is the case's
    }
    FakeTextureSlots slots; // the archive's textures get slots and surfaces of their own
};

TEST_P(StageObjectLists, ListsTakeTheArchivesSlotsByNameUntilTheFree) {
    const Case& c = GetParam();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed(c.names, 900));
    res.Put(c.archive, std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(StartAndPlay(c.stage, 0, 0));
    for (const Entry& e : c.entries) {
        KZS_TEXTURE_LIST* list = e.list();
        ASSERT_NE(list, nullptr) << e.name;
        ASSERT_LT(e.index, list->count) << e.name;
        ASSERT_STREQ(list->entries[e.index].name, e.name);
        const KZS_TEXTURE_SLOT* slot = list->entries[e.index].slot;
        if (e.archiveIndex < 0) {
            EXPECT_EQ(slot, nullptr) << e.name;
        } else {
            ASSERT_NE(slot, nullptr) << e.name;
            ASSERT_NE(slot->surface, nullptr) << e.name;
            EXPECT_EQ(slot->surface->id, 900 + e.archiveIndex) << e.name;
        }
    }
    StageLeave();
    for (const Entry& e : c.entries)
        EXPECT_EQ(e.list()->entries[e.index].slot, nullptr) << e.name;
}

KZS_TEXTURE_LIST* MineFrame() {
    return MineTextureLists[0];
}
KZS_TEXTURE_LIST* WaterDebris() {
    return SuimenTextureLists[0];
}
KZS_TEXTURE_LIST* WbContainer() {
    return WbContainerTextureLists[0];
}
KZS_TEXTURE_LIST* Sea() {
    return &Stage12SeaTextures;
}
KZS_TEXTURE_LIST* OpenSea() {
    return &MhSeaTextures;
}
KZS_TEXTURE_LIST* Stage12Sky() {
    return Stage12SkyTextureLists[0];
}
KZS_TEXTURE_LIST* Board() {
    return BoardTextureLists[0];
}
KZS_TEXTURE_LIST* Laser() {
    return Stage58LazerTextureLists[0];
}
KZS_TEXTURE_LIST* WoodPanels() {
    return stg28::ContainerTextureLists[0];
}
KZS_TEXTURE_LIST* IronPanels() {
    return stg28::ContainerTextureLists[1];
}
KZS_TEXTURE_LIST* JungleRock() {
    return JoTextureLists[0];
}
KZS_TEXTURE_LIST* JungleFence() {
    return SignTextureLists[1];
}
KZS_TEXTURE_LIST* RainDrops() {
    return FgRainTextureLists[0];
}
KZS_TEXTURE_LIST* Liftable() {
    return FgPicTextureLists[0];
}
KZS_TEXTURE_LIST* GraveStone() {
    return PumpkinGraveTextureLists[0];
}
KZS_TEXTURE_LIST* JungleVine() {
    return VineTextureLists[0];
}
KZS_TEXTURE_LIST* QuillmerePlants() {
    return FgJpTextureLists[0];
}
KZS_TEXTURE_LIST* FireStatue() {
    return PumpkinStatueTextureLists[0];
}
KZS_TEXTURE_LIST* StatueFlames() {
    return PumpkinStatueTextureLists[1];
}
KZS_TEXTURE_LIST* KorunaFar() {
    return Stg16FarTextureLists[0];
}
KZS_TEXTURE_LIST* PickPumpkin() {
    return PumpkinPickTextureLists[0];
}
KZS_TEXTURE_LIST* Elevator() {
    return &Stage09ElvTextures;
}
KZS_TEXTURE_LIST* PrisonPanel() {
    return PrisonPropTextureLists[3];
}
KZS_TEXTURE_LIST* Wind() {
    return Stg16WindTextureLists[0];
}
KZS_TEXTURE_LIST* StreetRoadObj() {
    return Stg17RoadObjTextureLists[0];
}
KZS_TEXTURE_LIST* StreetPaper() {
    return Stg17RoadObjTextureLists[1];
}
KZS_TEXTURE_LIST* StreetCar() {
    return Stg17CarTextureLists[0];
}
KZS_TEXTURE_LIST* CurrentBubbles() {
    return Stg18DebrisTextureLists[0];
}
KZS_TEXTURE_LIST* SpaceStars() {
    return LastBoss2HosiTextureLists[0];
}
KZS_TEXTURE_LIST* TaniFrames() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_landtx32_tani"));
}

// The common objects' and effects' own lists (made by the program, loaded into by no archive).
KZS_TEXTURE_LIST* Ring() {
    return CommonRingTextureLists[0];
}
KZS_TEXTURE_LIST* RingShadow() {
    return CommonRingTextureLists[1];
}
KZS_TEXTURE_LIST* GoalRing() {
    return CommonGoalRingTextureLists[0];
}
KZS_TEXTURE_LIST* GoalEmblem() {
    return CommonGoalRingTextureLists[4];
}
KZS_TEXTURE_LIST* Dust() {
    return CommonSparkTextureLists[1];
}

// The stage containers' panels, as stages 47, 48, 54 and 59 take them from their siblings.
Case Panels(s32 stage, SetObjList* objects, const char* archive) {
    return Case{stage,
                objects,
                archive,
                {"crate", "SIKAKE_20_128E", "sikake_18_128e"},
                {{WoodPanels, 0, "sikake_18_128e", 2}, {IronPanels, 0, "sikake_20_128e", 1}}};
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageObjectLists,
    ::testing::Values(
        // Stage 32: the data module's land frames (one entry, named after the list).
        Case{32,
             &Stage32Objects,
             "bgtex32.PRS",
             {"sky", "LANDTX32_TANI"},
             {{TaniFrames, 0, "landtx32_tani", 1}}},
        // Stage 49: stage 7's mine frame, the water debris and stage 5's fire statue.
        Case{49,
             &Stage49Objects,
             "objtex_stg07.PRS",
             {"crate", "ZUD64_MI006", "zud64_mi005", "Zud32_Mi001", "zud64_mo001", "FLAME01"},
             {{MineFrame, 0, "zud64_mi005", 2},
              {MineFrame, 1, "zud64_mi006", 1},
              {MineFrame, 2, "pum128_22", -1},
              {WaterDebris, 0, "zud32_mi001", 3},
              {FireStatue, 1, "zud64_mo001", 4},
              {StatueFlames, 0, "flame01", 5},
              {StatueFlames, 1, "flame02", -1}}},
        // Stage 51: stage 12's containers, through the object archive.
        Case{51,
             &Stage12Objects,
             "objtex_stg12.PRS",
             {"x", "zud128_mh001"},
             {{WbContainer, 0, "zud128_mh001", 1}, {WbContainer, 1, "zud128_wb003", -1}}},
        // Stage 51: stage 12's sky and sea, through the background archive.
        Case{51,
             &Stage12Objects,
             "bgtex12.PRS",
             {"NEOWEPONNBG2", "prnbg8_1", "tx_sea001"},
             {{Stage12Sky, 0, "neoweponnbg", -1},
              {Stage12Sky, 1, "neoweponnbg2", 0},
              {Stage12Sky, 2, "prnbg8_1", 1},
              {Sea, 0, "tx_sea001", 2}}},
        // Stage 12's sea, in every stage that draws it, through the archive that holds it.
        Case{12, &Stage12Objects, "bgtex12.PRS", {"TX_SEA002", "tx_sea001"},
             {{Sea, 0, "tx_sea001", 1}, {Sea, 1, "tx_sea002", 0}, {Sea, 2, "tx_sea003", -1}}},
        Case{15, &Stage15Objects, "bgtex15.PRS", {"tx_sea001"}, {{Sea, 0, "tx_sea001", 0}}},
        Case{20, &Stage20Objects, "bgtex12.PRS", {"tx_sea001"}, {{Sea, 0, "tx_sea001", 0}}},
        // Stages 15 and 20: stage 12's containers, through their harbour archive.
        Case{15,
             &Stage15Objects,
             "objtex_stg15p.PRS",
             {"x", "zud128_mh001"},
             {{WbContainer, 0, "zud128_mh001", 1}, {WbContainer, 1, "zud128_wb003", -1}}},
        Case{20, &Stage20Objects, "objtex_stg15p.PRS", {"zud128_mh001"}, {{WbContainer, 0, "zud128_mh001", 0}}},
        // Stage 10's open sea, there and in stage 57 (with stage 10's boards), through the background
        // archive.
        Case{10, &Stage10Objects, "bgtex10.PRS", {"tx_sea002", "TX_SEA001"},
             {{OpenSea, 0, "tx_sea001", 1}, {OpenSea, 1, "tx_sea002", 0}, {OpenSea, 2, "tx_sea003", -1}}},
        Case{57,
             &Stage57Objects,
             "bgtex10.PRS",
             {"ZUD32_MHBOARD", "tx_sea001"},
             {{Board, 0, "zud32_mhboard", 0}, {OpenSea, 0, "tx_sea001", 1}}},
        // Stage 58: the laser's own list.
        Case{58,
             &Stage58Objects,
             "objtex_stg58.PRS",
             {"zud64_ig017", "zud32_sh001"},
             {{Laser, 0, "zud32_sh001", 1}, {Laser, 1, "zud64_ig015", -1}, {Laser, 2, "zud64_ig017", 0}}},
        // The common objects' lists, through the common archives of the stage's land table (a
        // stage of the frame, and stage 42 with tables of its own start).
        Case{12,
             &Stage12Objects,
             "objtex_common.PRS",
             {"x", "SIKAKE_05_64", "kyotu32_marukage", "sikake_10_128"},
             {{Ring, 0, "sikake_05_64", 1},
              {RingShadow, 0, "kyotu32_marukage", 2},
              {GoalEmblem, 0, "sikake_10_128", 3},
              {GoalRing, 0, "sikake_43_32", -1}}},
        Case{42, &Stage42Objects, "efftex_common.PRS", {"DUST02", "dust01"},
             {{Dust, 0, "dust01", 1}, {Dust, 1, "dust02", 0}, {Dust, 2, "dust03", -1}}},
        Case{42, &Stage42Objects, "objtex_common.PRS", {"sikake_05_64"}, {{Ring, 0, "sikake_05_64", 0}}},
        // Stage 3's fence, there, in stage 4 (with its own props, plants and rain, and stage 3's
        // vine that its forward swing vine hangs from) and in stage 19 (with stage 3's rocks and
        // vines), through the object archive.
        Case{3, &Stage3Objects, "objtex_stg03.PRS", {"x", "JUNGLE128_9"}, {{JungleFence, 0, "jungle128_9", 1}}},
        Case{4,
             &Stage4Objects,
             "objtex_stg04.PRS",
             {"jungle128_9", "zud64_green008", "zud32_wj002_x", "ZUD64_GREEN006"},
             {{JungleFence, 0, "jungle128_9", 0},
              {Liftable, 0, "zud32_wj001", -1},
              {Liftable, 1, "zud64_green008", 1},
              {RainDrops, 0, "zud32_wj002_x", 2},
              {JungleVine, 0, "zud64_green006", 3},
              {QuillmerePlants, 0, "zud128_green007", -1},
              {QuillmerePlants, 1, "zud64_green006", 3}}},
        Case{19,
             &Stage19Objects,
             "objtex_stg19.PRS",
             {"zud128_green005", "jungle128_9", "zud64_green006"},
             {{JungleRock, 0, "zud128_green005", 0},
              {JungleFence, 0, "jungle128_9", 1},
              {JungleVine, 0, "zud64_green006", 2}}},
        // Stage 5's fire statue: its fireballs in stage 6, and the statue itself in stage 7 (and
        // through stage 7's rows in stage 49, above).
        Case{6,
             &Stage6Objects,
             "objtex_stg06.PRS",
             {"flame02", "FLAME01"},
             {{StatueFlames, 0, "flame01", 1}, {StatueFlames, 1, "flame02", 0}, {StatueFlames, 2, "flame03", -1}}},
        Case{7,
             &Stage07Objects,
             "objtex_stg07.PRS",
             {"zud64_loco002", "flame01"},
             {{FireStatue, 0, "zud64_loco002", 0},
              {FireStatue, 1, "zud64_mo001", -1},
              {StatueFlames, 0, "flame01", 1}}},
        // Stage 5's grave stone and liftable pumpkin.
        Case{5,
             &Stage05Objects,
             "objtex_stg05.PRS",
             {"zud64_mo007", "zud128_mo001"},
             {{GraveStone, 0, "zud128_mo001", 1}, {PickPumpkin, 0, "zud64_mo007", 0}}},
        // Stage 9's elevators, and stage 9's panels in stage 11.
        Case{9, &Stg09Objects, "objtex_stg09.PRS", {"zud128_ig001"}, {{Elevator, 0, "zud128_ig001", 0}}},
        Case{11, &Stg11Objects, "objtex_stg11.PRS", {"x", "pr128_26"}, {{PrisonPanel, 1, "pr128_26", 1}}},
        // Stage 58 places stage 11's rows, among them stage 9's panel, over stage 11's archive.
        Case{58, &Stage58Objects, "objtex_stg11.PRS", {"x", "pr128_26"}, {{PrisonPanel, 1, "pr128_26", 1}}},
        // The second final boss's star field (stage 66, no object list of its own), through the
        // common table.
        Case{66, nullptr, "efftex_common.PRS", {"x", "HIKARI"}, {{SpaceStars, 0, "hikari", 1}}},
        // Stage 16's wind in stage 41.
        Case{41, &Stage41Objects, "objtex_stg16.PRS", {"DZ_ISI"}, {{Wind, 0, "dz_isi", 0}}},
        // Stage 16's far piece, which stage 41's first frame sets up, through stage 41's background.
        Case{41, &Stage41Objects, "bgtex41.PRS", {"x", "KD_NDE_HIKARI1"},
             {{KorunaFar, 0, "kd_nde_hikari1", 1}}},
        // Stage 18's current bubbles in stage 46.
        Case{46, &Stage46Objects, "objtex_stg18.PRS", {"TS_AWA"}, {{CurrentBubbles, 0, "ts_awa", 0}}},
        // Stage 17's street objects in stage 39.
        Case{39,
             &Stage39Objects,
             "objtex_stg39.PRS",
             {"nox128_ce007", "nox64_ms_car", "nox128_ce002"},
             {{StreetRoadObj, 0, "nox128_ce002", 2}, {StreetPaper, 0, "nox128_ce007", 0}, {StreetCar, 0, "nox64_ms_car", 1}}},
        Panels(47, &Stage47Objects, "objtex_stg47.PRS"), Panels(48, &Stage48Objects, "objtex_stg23.PRS"),
        Panels(54, &Stage54Objects, "objtex_stg28.PRS"), Panels(59, &Stage59Objects, "objtex_stg25.PRS")),
    [](const ::testing::TestParamInfo<Case>& info) {
        const std::string archive = info.param.archive;
        return "Stage" + std::to_string(info.param.stage) + "_" + archive.substr(0, archive.find('.'));
    });

} // namespace

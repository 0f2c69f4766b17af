// Sound banks: cue sheets of a bank folder by slot, the event bank with its sequence file, the
// character and voice bank choice, the tables each switch installs, and the line a missing folder gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/system.h"
#include "src/adx.h"
#include "src/event_sound.h"
#include "src/player.h"
#include "src/sound_bank.h"
#include "src/sound_mgr.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/sound_probe.h"
#include "tests/support/resource_folder.h"

namespace {

// Starts the sound system afresh for each test over a private resource folder, with a probe
// recording the sheet loads and player calls. The tests put small files in bank folders, call a
// loader, then look at the probe and at the tables installed in SeTable.
class SoundBankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SoundStartup();
        // The tests read and write through SeTable, so a failed startup has to end here.
        ASSERT_NE(SeTable, nullptr);
        StageNumber = 1;
        TwoPlayerMode = 0;
        Player1Char = 0;
        VoiceLanguage = 0;
    }
    // Shutdown runs while the probe and the folder still exist, as members are destroyed after
    // TearDown. The second player's pointers are cleared because the battle voice test aims them
    // at its own locals.
    void TearDown() override {
        SoundShutdown();
        TwoPlayerMode = 0;
        PlayerData1Tbl[1] = nullptr;
        PlayerWorkTbl[1] = nullptr;
    }
    void Put(const std::string& name) { res_.Put(name, "sheet image"); }
    bool Loaded(int slot) {
        // The probe notes slot and size. "sheet image" is 11 bytes long, so a sheet in slot 12
        // gives "slot 12 11", and an empty or cut read would not match.
        const std::string line = "slot " + std::to_string(slot) + " 11"; // the bytes actually read
        return std::find(probe_.sheetLoads.begin(), probe_.sheetLoads.end(), line) != probe_.sheetLoads.end();
    }

    SoundProbe probe_;
    ResourceFolder res_;
};

TEST_F(SoundBankTest, StageBankLoadsSheetsBySlotAndInstallsTables) {
    Put("MLT/se_ac_egl/12_x.csb");
    Put("MLT/se_ac_egl/x.csb");
    Put("MLT/se_ac_egl/5.CSB");
    Put("MLT/se_ac_egl/7.txt");
    const SeParamTable own = {0, nullptr};
    SeBankLoad("se_ac_egl.mlt", &own);
    // Two loads out of four files: leading digits give the slot, a name without them goes to slot
    // 0, and "5.CSB" and "7.txt" are passed over for their extensions.
    EXPECT_EQ(probe_.sheetLoads.size(), 2u);
    EXPECT_TRUE(Loaded(12));
    EXPECT_TRUE(Loaded(0));
    EXPECT_EQ(SeTable->tables[4], &SeCommonActionTable);
    EXPECT_EQ(SeTable->tables[7], &SeTable7);
    EXPECT_EQ(SeTable->tables[5], &own);
    EXPECT_EQ(SoundManagerPtr->enabled, 1);

    // No name: slots and tables 4-7 cleared, no kit player stopped.
    SeUpdate(); // applies the stops of the load above
    // Plants a value so that the clearing shows, then empties the probe's log so that just the
    // lines of the next load are searched for stops.
    SeTable->slots[3].id = 0x1003;
    probe_.Take();
    SeBankLoad(nullptr, &own);
    SeUpdate();
    EXPECT_EQ(SeTable->slots[3].id, -1);
    EXPECT_EQ(SeTable->tables[4], nullptr);
    EXPECT_EQ(SeTable->tables[5], nullptr);
    for (const std::string& l : probe_.Take())
        EXPECT_EQ(l.find("stop"), std::string::npos) << l;
}

TEST_F(SoundBankTest, AMissingBankFolderIsNamedOnceWithWhatIsSilent) {
    const SeParamTable own = {0, nullptr};
    const struct {
        std::function<void()> load;
        const char* line;
    } cases[] = {
        {[&] { SeBankLoad("se_none.mlt", &own); },
         "Open CSB files error. ./resource/gd_PC/MLT/se_none/: its sound effects stay silent"},
        {[&] { GardenSeBankLoad("v_none.mpb", &own); },
         "Open CSB files error. ./resource/gd_PC/MPB/v_none/: its voices stay silent"},
    };
    for (const auto& c : cases) {
        plat::DebugCaptureStart();
        c.load();
        const std::string log = plat::DebugCaptureTake();
        // The full line must occur once, and the next check counts its opening words alone, so a
        // second error with a different ending would fail too.
        EXPECT_EQ(Occurrences(log, c.line), 1u) << log;
        EXPECT_EQ(Occurrences(log, "Open CSB files error."), 1u) << log;
        EXPECT_TRUE(probe_.sheetLoads.empty());
    }
}

TEST_F(SoundBankTest, EventBankWithSequenceFile) {
    Put("MLT/e_test/1.csb");
    Put("MLT/e0123/2.csb");
    res_.Put("MLT/e0123/e0123004000.mid", std::string(40, 'm'));
    SeEventBankLoad("e0123.mlt");
    // Slot 1 comes from the e_test folder and slot 2 from the named bank, so one call loads both.
    EXPECT_TRUE(Loaded(1));
    EXPECT_TRUE(Loaded(2));
    EXPECT_EQ(SeqFileSize, 40);
    EXPECT_EQ(SeTable->tables[0], &SeCommonPlayerTable);
    EXPECT_EQ(SeTable->tables[5], &SeEventTable);

    // Earlier loads would otherwise still count as loaded in the checks that follow.
    probe_.sheetLoads.clear();
    res_.Put("MLT/E0123/E0123004000.mid", std::string(30, 'm'));
    SeEventBankLoad("E0123.mlt");
    EXPECT_FALSE(Loaded(1)); // no "e_test.mlt" for a capital E
    EXPECT_EQ(SeqFileSize, 30);

    // A missing folder loads nothing but installs the table.
    probe_.sheetLoads.clear();
    SeEventBankLoad("e0999.mlt");
    EXPECT_EQ(SeTable->tables[5], &SeEventTable);
    // Back to 0, not left at the 30 bytes of the bank before.
    EXPECT_EQ(SeqFileSize, 0);
}

TEST_F(SoundBankTest, CharacterBanksByStageCharacterAndLanguage) {
    Put("MLT/se_ch_gv/2.csb");
    Put("MPB/b03_kn/3.csb");
    Put("MPB/b03_kne/4.csb");
    struct Case {
        s16 stage;
        bool loads;
    } stages[] = {{75, false}, {90, false}, {69, true}, {80, true}};
    for (const Case& c : stages) {
        // Cleared each round, or a table installed for an earlier stage would pass for one
        // installed now.
        SeTable->tables[2] = nullptr;
        StageNumber = c.stage;
        Player1Char = 4;
        SeCharBankLoad();
        EXPECT_EQ(SeTable->tables[2] != nullptr, c.loads) << c.stage;
    }
    EXPECT_TRUE(Loaded(2));
    EXPECT_TRUE(Loaded(3));
    // With language 0 character 4 takes its voices from b03_kn. Slot 4 lies in b03_kne, which is
    // loaded once the language is 1.
    EXPECT_FALSE(Loaded(4));
    EXPECT_EQ(SeTable->tables[3]->count, 41);
    EXPECT_EQ(SeTable->tables[0], &SeCommonPlayerTable);
    EXPECT_EQ(SeTable->tables[1], &SeCommonTable);

    VoiceLanguage = 1;
    SeCharBankLoad();
    EXPECT_TRUE(Loaded(4));
}

// The first player is character 6 and the second character 4. The sheet comes from b03_kn_btl_j,
// and the voice table has the same 41 entries as for character 4 alone, so the second player's
// character can decide the row.
TEST_F(SoundBankTest, BattleVoiceRowMatchesEitherPlayer) {
    Put("MPB/b03_kn_btl_j/6.csb");
    Put("MPB/b03_wk_btl_j/7.csb");
    TaskData1 other{};
    other.kind = 1;
    PlayerWork work{};
    work.charId = 4;
    PlayerData1Tbl[1] = &other;
    PlayerWorkTbl[1] = &work;
    TwoPlayerMode = 1;
    Player1Char = 6;
    SeCharBankLoad();
    EXPECT_TRUE(Loaded(6));
    EXPECT_FALSE(Loaded(7));
    EXPECT_EQ(SeTable->tables[3]->count, 41);
}

} // namespace

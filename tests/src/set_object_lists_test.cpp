// Every object list of the program against the set manager's spawn: the sub-records its list entry
// makes the spawn allocate are all freed again once the object is released. An object that puts
// a record of its own in such a slot without freeing the spawn's leaves one behind on every spawn.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolemE/golem_e.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossLast1/last1.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/stg00_test/stg00.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/stg06_mountain/stg06.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg08_rendel/stg08.h"
#include "src/stg09_pibboprison/stg09.h"
#include "src/stg10_juvaro/stg10.h"
#include "src/stg11_prison/stg11.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg15/stg15.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg17_mission/stg17.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "src/stg30_Drevan/stg30.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/stg39_Mission2P/stg39.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg41_koruna_2p/stg41.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/stg45_Mirradun2P/stg45.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/stg49_belcor_2p/stg49.h"
#include "src/stg50_zintar_2p/stg50.h"
#include "src/stg52_Brisvale2P/stg52.h"
#include "src/stg53_Ferrun2P/stg53.h"
#include "src/stg54_hobbrin_2p/stg54.h"
#include "src/stg55_nimbrel_2p/stg55.h"
#include "src/stg57_Juvaro2P/stg57.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/stg59_yorrik_2p/stg59.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/stage_standins.h"

namespace {
// Pairs a list with its name as text, so that a failure can say which list an entry came from.
struct ListRef {
    const char* name;
    // Not owned. It points at the program's own global list, so count and entries are read while
    // the test runs, not copied when this table is built.
    SetObjList* list;
};
// Filled in by hand: a list without a row here is not checked, so a new object list needs its own
// row. The order of rows sets just the order of spawning and of the lines in the failure text.
const ListRef kLists[] = {
    {"Stg00Objects", &Stg00Objects},
    {"Stage3Objects", &Stage3Objects},
    {"Stage4Objects", &Stage4Objects},
    {"Stage05Objects", &Stage05Objects},
    {"Stage6Objects", &Stage6Objects},
    {"Stage07Objects", &Stage07Objects},
    {"Stage8Objects", &Stage8Objects},
    {"Stg09Objects", &Stg09Objects},
    {"Stage10Objects", &Stage10Objects},
    {"Stg11Objects", &Stg11Objects},
    {"Stage12Objects", &Stage12Objects},
    {"Stage13Objects", &Stage13Objects},
    {"Stage14Objects", &Stage14Objects},
    {"Stage15Objects", &Stage15Objects},
    {"Stage16Objects", &Stage16Objects},
    {"Stage17Objects", &Stage17Objects},
    {"Stage18Objects", &Stage18Objects},
    {"Stage19Objects", &Stage19Objects},
    {"Stage20Objects", &Stage20Objects},
    {"Stage21Objects", &Stage21Objects},
    {"Stage22Objects", &Stage22Objects},
    {"Stage23Objects", &Stage23Objects},
    {"Stage24Objects", &Stage24Objects},
    {"Stage25Objects", &Stage25Objects},
    {"Stage26Objects", &Stage26Objects},
    {"Stage27Objects", &Stage27Objects},
    {"Stage28Objects", &Stage28Objects},
    {"Stage29Objects", &Stage29Objects},
    {"Stage30Objects", &Stage30Objects},
    {"Stage31Objects", &Stage31Objects},
    {"Stage32Objects", &Stage32Objects},
    {"Stage33Objects", &Stage33Objects},
    {"Stage34Objects", &Stage34Objects},
    {"Stage35Objects", &Stage35Objects},
    {"Stage36Objects", &Stage36Objects},
    {"Stage37Objects", &Stage37Objects},
    {"Stage38Objects", &Stage38Objects},
    {"Stage39Objects", &Stage39Objects},
    {"Stage40Objects", &Stage40Objects},
    {"Stage41Objects", &Stage41Objects},
    {"Stage42Objects", &Stage42Objects},
    {"Stage43Objects", &Stage43Objects},
    {"Stage44Objects", &Stage44Objects},
    {"Stage45Objects", &Stage45Objects},
    {"Stage46Objects", &Stage46Objects},
    {"Stage47Objects", &Stage47Objects},
    {"Stage48Objects", &Stage48Objects},
    {"Stage49Objects", &Stage49Objects},
    {"Stage50Objects", &Stage50Objects},
    {"Stage52Objects", &Stage52Objects},
    {"Stage53Objects", &Stage53Objects},
    {"Stage54Objects", &Stage54Objects},
    {"Stage55Objects", &Stage55Objects},
    {"Stage57Objects", &Stage57Objects},
    {"Stage58Objects", &Stage58Objects},
    {"Stage59Objects", &Stage59Objects},
    {"BigBogyObjects", &BigBogyObjects},
    {"BrommikObjects", &BrommikObjects},
    {"GardenDarkObjects", &GardenDarkObjects},
    {"GardenHeroObjects", &GardenHeroObjects},
    {"GardenNeutObjects", &GardenNeutObjects},
    {"GolemEObjects", &GolemEObjects},
    {"GolemObjects", &GolemObjects},
    {"KartObjectList", &KartObjectList},
    {"LastBoss1Objects", &LastBoss1Objects},
    {"RaceObjects", &RaceObjects},
    {"SkavverObjects", &SkavverObjects},
    {"StageStandInObjectsDefault", &StageStandInObjectsDefault},
    {"VarkelObjects", &VarkelObjects},
};

// Goes through the lists entry by entry. For an entry that asks for work records it spawns one
// task, notes the record addresses, runs the create function once, releases the task and asks the
// probe whether the noted addresses were freed. Leaks are gathered rather than reported one at a
// time, so a single run names them all.
TEST(ObjectLists, EverySubRecordASpawnMadeIsFreedWithTheObject) {
    MemoryProbe probe;
    std::vector<std::string> leaked;
    int created = 0;
    for (const ListRef& ref : kLists) {
        for (u32 i = 0; i < ref.list->count; ++i) {
            const SetObjListEntry& e = ref.list->entries[i];
            // Entries without a create function cannot be spawned, and those asking for none of
            // the three work records have nothing to leak here. One of the three bits is enough to
            // be tested.
            if (!e.create || !(e.subRecords & (TASK_WORK64 | TASK_WORK56 | TASK_WORK16))) continue;
            SetFileEntry placed{};
            // The id of a placed record is its index in the object list, so the create function
            // sees the id that a SET file would carry for this entry. The rest of the record stays
            // zero, which places it at the origin with zero rotation and parameters.
            placed.id = static_cast<u16>(i);
            SetStatus status{};
            // Stands in for the status the set manager keeps for a placed object: alive, and with
            // the bit that stops the distance cull from retiring it.
            status.flags = SET_STATUS_ALIVE | SET_STATUS_NOCULL;
            status.entry = &placed;
            // The clip is compared with a squared distance, so 1000000 reaches 1000 units.
            status.clip = 1000000.0f;
            Task* t = TaskSpawn(e.subRecords, e.level, e.create, e.name);
            // A failed assertion leaves the whole test, not just this entry, because the lines
            // below write through the task.
            ASSERT_NE(t, nullptr) << ref.name << " " << i;
            // Task and status point at each other, as they do after a real spawn. Both locals
            // belong to this pass of the loop, so the task has to be released before the pass
            // ends.
            t->setStatus = &status;
            status.task = t;
            // Must be read before the create function runs. That function may put its own record
            // in a slot, and afterwards the address of the spawned one could no longer be found
            // through the task. The addresses are just handed to the probe; nothing is read
            // through them here.
            const void* made[3] = {t->work64, t->work56, t->work16};
            // Called by hand because no TaskRunLevel pass takes place in this test. One call is
            // all the object gets, so what it would do in later frames is not covered.
            e.create(t);
            ++created;
            TaskReleaseAll();
            // Comes after the release and before the questions below, so that the probe answers
            // for the finished release.
            probe.flushAll();
            // Same order as made, since one index serves both arrays.
            static const char* const kSlot[3] = {"64-byte", "56-byte", "16-byte"};
            // A null address means there was no record in that slot, so it is passed over. An
            // unreleased 56-byte record of a nameless entry 7 in Stage12Objects would read
            // "Stage12Objects entry 7 (?): 56-byte record".
            for (int s = 0; s < 3; ++s)
                if (made[s] && !probe.released(made[s]))
                    leaked.push_back(std::string(ref.name) + " entry " + std::to_string(i) + " (" +
                                     (e.name ? e.name : "?") + "): " + kSlot[s] + " record");
        }
    }
    // Without this the test would also pass if the lists were empty or the filter skipped
    // everything, as nothing spawned means nothing leaked. At least 901 entries must have been
    // spawned.
    EXPECT_GT(created, 900);
    std::string list;
    for (const std::string& r : leaked)
        list += r + "\n";
    EXPECT_TRUE(leaked.empty()) << list;
}
} // namespace

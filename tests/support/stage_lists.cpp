// The stage modules' own texture lists for tests (see stage_lists.h).
#include "tests/support/stage_lists.h"

#include <algorithm>

#include "src/stage_frame.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/stg06_mountain/stg06.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg09_pibboprison/stg09.h"
#include "src/stg10_juvaro/stg10.h"
#include "src/stg57_Juvaro2P/stg57.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg15/stg15.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/stg14_highway/stg14.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg19_tarvovsdravik/stg19.h"
// Stages 39 and 52: their two-player skies.
#include "src/stg39_Mission2P/stg39.h"
#include "src/stg52_Brisvale2P/stg52.h"
#include "src/texture.h"
// Stages 29 to 34, 42, 47, 48, 54, 55 and 58.
#include "src/stg29_ewvstw2/stg29.h"
#include "src/stg30_Drevan/stg30.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/stg54_hobbrin_2p/stg54.h"
#include "src/stg55_nimbrel_2p/stg55.h"
#include "src/stg58_garmish_2p/stg58.h"
// Stages 17 and 21 to 28.
#include "src/stg17_mission/stg17.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/stg23_Ulmaro/stg23.h"
#include "src/stg24_Quessar/stg24.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/stg28_Hobbrin/stg28.h"

namespace {
struct KnownStage {
    s32 stage;
    const StageFrame* const* frame;
};
// One block of rows for each set of stages (kept as written, so that blocks merge).
// clang-format off
const KnownStage kStages[] = {
    // Stages 3 to 16, 18 to 20 and 57.
    {3, &Stage3Frame},   {4, &Stage4Frame},   {5, &Stage05Frame},  {6, &Stage6Frame},
    {7, &Stage07Frame},  {9, &Stage09Frame},  {10, &Stage10Frame}, {57, &Stage57Frame},
    {12, &Stage12Frame}, {15, &Stage15Frame}, {20, &Stage20Frame}, {13, &Stage13Frame},
    {14, &Stage14Frame}, {16, &Stage16Frame}, {18, &Stage18Frame}, {19, &Stage19Frame},
    // Stages 17 and 21 to 28.
    {17, &Stage17Frame}, {21, &Stage21Frame}, {22, &Stage22Frame}, {23, &Stage23Frame},
    {24, &Stage24Frame}, {25, &Stage25Frame}, {26, &Stage26Frame}, {27, &Stage27Frame},
    {28, &Stage28Frame},
    // Stages 29 to 34, 42, 47, 48, 54, 55 and 58.
    {29, &Stage29Frame}, {30, &Stage30Frame}, {31, &Stage31Frame}, {32, &Stage32Frame},
    {33, &Stage33Frame}, {34, &Stage34Frame}, {42, &Stage42Frame}, {47, &Stage47Frame},
    {48, &Stage48Frame}, {54, &Stage54Frame}, {55, &Stage55Frame}, {58, &Stage58Frame},
    // Stages 39 and 52: their two-player skies.
    {39, &Stage39Frame}, {52, &Stage52Frame},
};
// clang-format on

// Stages 22, 24, 27 (31, 32, 34): each init adds lists of the data module to the group its background
// archive binds by name (the second groups), after `own` lists of its own; those words may name a
// module since unloaded and are not read here. The land lists among them are given by their
// entries' names (the synthetic module names a list's one entry after the list, without its
// "texlist_" prefix); the others are the module's stage lists (DataListArchives).
struct ModuleBound {
    s32 stage;
    u32 own;
    std::vector<const char*> names;
};
const ModuleBound kModuleBound[] = {
    {22, 0, {"landtx22_uv", "landtx22_x"}},
    {24, 0, {"landtx24_uv", "landtx24_Poison"}},
    {27, 1, {"landtx27_poison", "landtx27_uv", "landtx27_light"}},
    // Stages 31, 32 and 34 fill the whole second group from the data module.
    {31, 0, {}},
    {32, 0, {}},
    {34, 0, {}},
};
const ModuleBound* ModuleBoundOf(s32 stage) {
    for (const ModuleBound& b : kModuleBound)
        if (b.stage == stage) return &b;
    return nullptr;
}

// The least number of pictures an archive holds: more than any list a row loads one into has
// entries.
constexpr size_t kArchiveLeast = 64;

void Add(std::vector<KZS_TEXTURE_LIST*>& lists, KZS_TEXTURE_LIST* list) {
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
}

template <typename F> void GroupListsEach(KZS_TEXTURE_LIST*** groups, F f, u32 most = ~0u) {
    for (KZS_TEXTURE_LIST*** g = groups; g && *g; g++)
        for (KZS_TEXTURE_LIST** l = *g; (u32)(l - *g) < most && *l; l++)
            f(*l);
}

// Every list of a stage's two group sets that is its own (see kModuleBound).
template <typename F> void StageGroupListsEach(s32 stage, const StageFrame& frame, F f) {
    const ModuleBound* bound = ModuleBoundOf(stage);
    GroupListsEach(frame.textureGroups, f);
    // A stage that fills its whole second group from the module may name the module's own group
    // there: not read at all.
    if (!bound || bound->own > 0) GroupListsEach(frame.textureGroups2, f, bound ? bound->own : ~0u);
}

template <typename F> void TableRowsEach(const TexTableEntry* table, F f) {
    for (const TexTableEntry* p = table; p && (p->name || p->list); p++)
        f(*p);
}

// A row whose list the stage takes from the data module at its init (the list word may still
// name a module since unloaded).
bool ModuleRow(const StageFrame& f, const TexTableEntry* row) {
    if (row == f.bgLandSlot) return true;
    for (u32 i = 0; f.textureExports && f.textureExportTable && f.textureExports[i]; i++)
        if (row == &f.textureExportTable[f.textureExportRows ? f.textureExportRows[i] : (s32)i]) return true;
    return false;
}
} // namespace

const StageFrame* StageOwnFrame(s32 stage) {
    for (const KnownStage& k : kStages)
        if (k.stage == stage) return *k.frame;
    return nullptr;
}

std::vector<KZS_TEXTURE_LIST*> StageOwnTextureLists() {
    return StageOwnTextureLists(StageOwnStages());
}

std::vector<KZS_TEXTURE_LIST*> StageOwnTextureLists(const std::vector<s32>& stages) {
    std::vector<KZS_TEXTURE_LIST*> lists;
    for (const KnownStage& k : kStages) {
        if (std::find(stages.begin(), stages.end(), k.stage) == stages.end()) continue;
        const StageFrame& f = **k.frame;
        for (const TexTableEntry* table : {f.textures, f.textures2})
            TableRowsEach(table, [&](const TexTableEntry& row) {
                if (row.name && !ModuleRow(f, &row)) Add(lists, row.list);
            });
        StageGroupListsEach(k.stage, f, [&](KZS_TEXTURE_LIST* l) { Add(lists, l); });
    }
    return lists;
}

std::vector<std::pair<std::string, std::vector<std::string>>> StageOwnArchives(s32 stage) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const StageFrame* f = StageOwnFrame(stage);
    if (!f) return out;
    std::vector<std::string> names;
    const auto known = [&](const char* name) {
        for (const std::string& n : names)
            if (TexNameEqualNoCase(n.c_str(), name)) return true;
        return false;
    };
    StageGroupListsEach(stage, *f, [&](KZS_TEXTURE_LIST* l) {
        for (u32 i = 0; l->entries && i < l->count; i++)
            if (l->entries[i].name && !known(l->entries[i].name)) names.push_back(l->entries[i].name);
    });
    if (const ModuleBound* bound = ModuleBoundOf(stage))
        for (const char* name : bound->names)
            if (!known(name)) names.push_back(name);
    for (const TexTableEntry* table : {f->textures, f->textures2})
        TableRowsEach(table, [&](const TexTableEntry& row) {
            // The archives the stages share ("objtex_common", "efftex_common") are not theirs.
            if (!row.name) return;
            const std::string name = row.name;
            if (name.size() < 7 || name.compare(name.size() - 7, 7, "_common") == 0) return;
            std::vector<std::string> archive = names;
            while (archive.size() < kArchiveLeast)
                archive.push_back(name + "_" + std::to_string(archive.size()));
            out.push_back({name, archive});
        });
    return out;
}

std::vector<s32> StageOwnStages() {
    std::vector<s32> stages;
    for (const KnownStage& k : kStages)
        stages.push_back(k.stage);
    return stages;
}

StageListsLoaded::StageListsLoaded() : StageListsLoaded(StageOwnStages()) {}

StageListsLoaded::StageListsLoaded(const std::vector<s32>& stages)
    : loaded_(StageOwnTextureLists(stages), 8, 4, true) {}

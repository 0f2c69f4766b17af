// The stage modules' own texture lists for tests (see stage_lists.h).
#include "tests/support/stage_lists.h"

#include <algorithm>
#include <iterator>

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
#include "src/texture.h"

namespace {
struct KnownStage {
    s32 stage;
    const StageFrame* const* frame;
    // The background groups hold the data module's lists, bound at the stage's start (the words
    // may still name a module since unloaded): not the stage's own.
    bool moduleGroups2 = false;
};
const KnownStage kStages[] = {
    {3, &Stage3Frame},
    {4, &Stage4Frame},
    {5, &Stage05Frame},
    {6, &Stage6Frame},
    {7, &Stage07Frame},
    {9, &Stage09Frame},
    {10, &Stage10Frame},
    {57, &Stage57Frame},
    {12, &Stage12Frame},
    {15, &Stage15Frame},
    {20, &Stage20Frame},
    {13, &Stage13Frame},
    {14, &Stage14Frame},
    {16, &Stage16Frame},
    {18, &Stage18Frame},
    {19, &Stage19Frame},
    // Stages 29 to 34, 42, 47, 48, 54, 55 and 58.
    {29, &Stage29Frame},
    {30, &Stage30Frame},
    {31, &Stage31Frame, true},
    {32, &Stage32Frame, true},
    {33, &Stage33Frame},
    {34, &Stage34Frame, true},
    {42, &Stage42Frame},
    {47, &Stage47Frame},
    {48, &Stage48Frame},
    {54, &Stage54Frame},
    {55, &Stage55Frame},
    {58, &Stage58Frame},
};

// The stages whose lists StageListsLoaded() loads: those whose displays the stage display tests
// draw.
const s32 kDisplayStages[] = {
    3,
    4,
    5,
    6,
    7,
    9,
    10,
    12,
    13,
    14,
    15,
    16,
    18,
    19,
    20,
    57,
    // Stages 29, 30 and 58.
    29,
    30,
    58,
};

// The least number of pictures an archive holds: more than any list a row loads one into has
// entries.
constexpr size_t kArchiveLeast = 64;

void Add(std::vector<KZS_TEXTURE_LIST*>& lists, KZS_TEXTURE_LIST* list) {
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
}

template <typename F> void GroupListsEach(KZS_TEXTURE_LIST*** groups, F f) {
    for (KZS_TEXTURE_LIST*** g = groups; g && *g; g++)
        for (KZS_TEXTURE_LIST** l = *g; *l; l++)
            f(*l);
}

template <typename F> void TableRowsEach(const TexTableEntry* table, F f) {
    for (const TexTableEntry* p = table; p && (p->name || p->list); p++)
        f(*p);
}

const KnownStage* Known(s32 stage) {
    for (const KnownStage& k : kStages)
        if (k.stage == stage) return &k;
    return nullptr;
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
    const KnownStage* k = Known(stage);
    return k ? *k->frame : nullptr;
}

std::vector<KZS_TEXTURE_LIST*> StageOwnTextureLists(const std::vector<s32>& stages) {
    std::vector<KZS_TEXTURE_LIST*> lists;
    for (const KnownStage& k : kStages) {
        if (!stages.empty() && std::find(stages.begin(), stages.end(), k.stage) == stages.end()) continue;
        const StageFrame& f = **k.frame;
        for (const TexTableEntry* table : {f.textures, f.textures2})
            TableRowsEach(table, [&](const TexTableEntry& row) {
                if (row.name && !ModuleRow(f, &row)) Add(lists, row.list);
            });
        for (KZS_TEXTURE_LIST*** groups : {f.textureGroups, k.moduleGroups2 ? nullptr : f.textureGroups2})
            GroupListsEach(groups, [&](KZS_TEXTURE_LIST* l) { Add(lists, l); });
    }
    return lists;
}

std::vector<std::pair<std::string, std::vector<std::string>>> StageOwnArchives(s32 stage) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const KnownStage* k = Known(stage);
    const StageFrame* f = k ? *k->frame : nullptr;
    if (!f) return out;
    std::vector<std::string> names;
    const auto known = [&](const char* name) {
        for (const std::string& n : names)
            if (TexNameEqualNoCase(n.c_str(), name)) return true;
        return false;
    };
    for (KZS_TEXTURE_LIST*** groups : {f->textureGroups, k->moduleGroups2 ? nullptr : f->textureGroups2})
        GroupListsEach(groups, [&](KZS_TEXTURE_LIST* l) {
            for (u32 i = 0; l->entries && i < l->count; i++)
                if (l->entries[i].name && !known(l->entries[i].name)) names.push_back(l->entries[i].name);
        });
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

StageListsLoaded::StageListsLoaded()
    : StageListsLoaded(std::vector<s32>(std::begin(kDisplayStages), std::end(kDisplayStages))) {}

StageListsLoaded::StageListsLoaded(const std::vector<s32>& stages)
    : loaded_(StageOwnTextureLists(stages), 8, 4) {}

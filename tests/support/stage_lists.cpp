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

namespace {
struct KnownStage {
    s32 stage;
    const StageFrame* const* frame;
};
// One block of rows for each set of stages (kept as written, so that blocks merge).
// clang-format off
const KnownStage kStages[] = {
    {3, &Stage3Frame},   {4, &Stage4Frame},   {5, &Stage05Frame},  {6, &Stage6Frame},
    {7, &Stage07Frame},  {9, &Stage09Frame},  {10, &Stage10Frame}, {57, &Stage57Frame},
    {12, &Stage12Frame}, {15, &Stage15Frame}, {20, &Stage20Frame}, {13, &Stage13Frame},
    {14, &Stage14Frame}, {16, &Stage16Frame}, {18, &Stage18Frame}, {19, &Stage19Frame},
    // Stages 39 and 52: their two-player skies.
    {39, &Stage39Frame}, {52, &Stage52Frame},
};
// clang-format on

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
    std::vector<KZS_TEXTURE_LIST*> lists;
    for (const KnownStage& k : kStages) {
        const StageFrame& f = **k.frame;
        for (const TexTableEntry* table : {f.textures, f.textures2})
            TableRowsEach(table, [&](const TexTableEntry& row) {
                if (row.name && !ModuleRow(f, &row)) Add(lists, row.list);
            });
        for (KZS_TEXTURE_LIST*** groups : {f.textureGroups, f.textureGroups2})
            GroupListsEach(groups, [&](KZS_TEXTURE_LIST* l) { Add(lists, l); });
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
    for (KZS_TEXTURE_LIST*** groups : {f->textureGroups, f->textureGroups2})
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

StageListsLoaded::StageListsLoaded() : loaded_(StageOwnTextureLists(), 8, 4) {}

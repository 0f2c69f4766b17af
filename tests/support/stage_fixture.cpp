// The shared synthetic stage (see stage_fixture.h).
#include "tests/support/stage_fixture.h"

#include "src/Pemu/stg_race/race_course.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss.h"
#include "src/BossLast2/last2.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Text.h"
#include "src/module_table.h"
#include "src/player_miss.h"
#include "src/texture.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/fog_writer.h"
#include "tests/support/message_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_standins.h"
#include "tests/support/temp_folder.h"
#include "tests/support/stage_lists.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"
#include "tools/stage_data/flat_floor.h"

namespace {
void PutBE32(std::string& out, u32 v) {
    out.push_back((char)(v >> 24));
    out.push_back((char)(v >> 16));
    out.push_back((char)(v >> 8));
    out.push_back((char)v);
}
void PutBE16(std::string& out, u16 v) {
    out.push_back((char)(v >> 8));
    out.push_back((char)v);
}
void PutBEF(std::string& out, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    PutBE32(out, v);
}
// A host record written as big-endian 32-bit words.
template <class T> void PutWords(std::string& out, const T& record) {
    static_assert(sizeof(T) % 4 == 0);
    u32 words[sizeof(T) / 4];
    std::memcpy(words, &record, sizeof(T));
    for (u32 w : words)
        PutBE32(out, w);
}
std::string Name(const char* format, s32 stage) {
    char name[64];
    std::snprintf(name, sizeof(name), format, (int)stage);
    return name;
}
void PutLE32(std::string& out, u32 v) {
    for (int i = 0; i < 4; i++)
        out.push_back((char)(v >> (8 * i)));
}
void PutLE16(std::string& out, u16 v) {
    out.push_back((char)v);
    out.push_back((char)(v >> 8));
}
// An 8-bit BMP whose pixel i is palette entry i % palette size (rows padded to 4 bytes).
std::string AttrPicture(const StageFixture& stage) {
    const u32 w = (u32)stage.attrWidth, h = (u32)stage.attrHeight;
    const u32 colours = (u32)stage.attrColours.size();
    const u32 row = (w + 3) & ~3u;
    const u32 offset = 54 + colours * 4;
    std::string b = "BM";
    PutLE32(b, offset + row * h);
    PutLE32(b, 0);
    PutLE32(b, offset);
    PutLE32(b, 40);
    PutLE32(b, w);
    PutLE32(b, h);
    PutLE16(b, 1);
    PutLE16(b, 8);
    PutLE32(b, 0);
    PutLE32(b, row * h);
    PutLE32(b, 2835);
    PutLE32(b, 2835);
    PutLE32(b, colours);
    PutLE32(b, colours);
    for (u32 c : stage.attrColours)
        PutLE32(b, c & 0xFFFFFFu);
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < row; x++)
            b.push_back(x < w && colours ? (char)((y * w + x) % colours) : '\0');
    return b;
}
// A text file in every language letter (in both message folders when folder is set).
void PutTexts(const std::function<void(const std::string&, const std::string&)>& put, const std::string& base,
              const std::vector<std::string>& texts, bool folder) {
    if (texts.empty()) return;
    std::vector<std::optional<std::string>> entries(texts.begin(), texts.end());
    const std::string bytes = MessageTablePrs(entries);
    for (s32 i = 0; i < (s32)TEXT_LANGUAGE_COUNT; i++) {
        const std::string file = base + TextLanguageLetters[i] + ".prs";
        if (folder) {
            put("Message/" + file, bytes);
            put("MessageK/" + file, bytes);
        } else {
            put(file, bytes);
        }
    }
}
} // namespace

std::string StageFixtureSetBytes(const std::vector<StageFixtureSetObject>& objects, const SetObjList* list) {
    std::string s;
    PutBE32(s, (u32)objects.size());
    s.append(28, '\0');
    for (const StageFixtureSetObject& o : objects) {
        PutBE16(s, o.name ? StageFixtureObjectType(list, o.name) : o.type);
        for (s16 r : o.rot)
            PutBE16(s, (u16)r);
        for (f32 p : o.pos)
            PutBEF(s, p);
        for (f32 p : o.param)
            PutBEF(s, p);
    }
    return s;
}

std::string RaceCameraFileBytes(const std::vector<StageFixtureRaceCameraCell>& cells) {
    std::string c;
    for (const StageFixtureRaceCameraCell& cell : cells) {
        c += static_cast<char>(1);
        c += static_cast<char>(cell.lookMode);
        c += static_cast<char>(cell.posMode);
        c.append(5, '\0');
        for (f32 v : cell.look)
            PutBEF(c, v);
        c.append(20, '\0');
        for (f32 v : cell.pos)
            PutBEF(c, v);
        for (f32 v : cell.vel)
            PutBEF(c, v);
        PutBE32(c, static_cast<u32>(cell.frames));
        c.append(24, '\0');
        PutBEF(c, cell.trigger);
    }
    return c;
}

StageLightRecord StageFixtureDefaultLight() {
    return StageLightRecord{{0.0f, -1.0f, 0.0f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
}

const std::string& StageDataModuleBytes() {
#ifdef ZEL_STAGE_DATA_MODULE
    // Read once per process: every fixture that writes the module writes these bytes.
    static const std::string bytes = FileText(ZEL_STAGE_DATA_MODULE);
#else
    static const std::string bytes;
#endif
    return bytes;
}

std::string StageDataModuleWithout(const std::vector<const char*>& names) {
    std::string bytes = StageDataModuleBytes();
    for (const char* name : names) {
        const std::string key = std::string(name) + '\0';
        for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
            bytes[at + key.size() - 2] ^= 0x20;
    }
    return bytes;
}

std::string StageDataModuleWithoutPrefixed(const std::vector<const char*>& prefixes) {
    std::string bytes = StageDataModuleBytes();
    for (const char* prefix : prefixes)
        for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
            if (at > 0 && bytes[at - 1] != '\0') continue; // within another name
            const size_t end = bytes.find('\0', at);
            if (end != std::string::npos && end > at) bytes[end - 1] ^= 0x20;
        }
    return bytes;
}

// The bosses' archives (the boss stages 63 to 67; the gauge's of every stage, the rival battles
// load it too): the archives their stage modules load into lists of their own, each with the names
// of the lists that bind to it by name (the gauge's, the big boss's doors', the space sky's stars)
// and as many more as the lists' draws take (16: the water's frames).
namespace {
struct BossArchive {
    s32 stage; // -1: every stage's
    const char* name;
    std::vector<KZS_TEXTURE_LIST*> named; // the lists whose names it holds
};
std::vector<std::pair<std::string, std::vector<std::string>>> BossArchives(s32 stage) {
    static const BossArchive kArchives[] = {
        {-1, "boss_pwguage_tex", {&BossGaugeTexList}},
        {63, "objtex_bossbogy", {bogy::DoorTextureLists[0]}},
        {63, "modeltex_bossbogy", {}},
        {63, "efftex_bossbogy", {}},
        {63, "titletex_bossbogy", {}},
        {64, "objtex_golem", {}},
        {64, "titletex_golem", {}},
        {64, "bgbossgolem", {}},
        {67, "objtex_golem_e", {}},
        {67, "titletex_golem", {}},
        {67, "bgbossgolem", {}},
        {65, "efftex_bosslast1", {}},
        {65, "efftex2_bosslast1", {}},
        {65, "modeltex_bosslast1", {}},
        {65, "watertex_bosslast1", {}},
        {65, "titletex_bosslast1", {}},
        {66, "modeltex_bosslast2", {}},
        {66, "efftex_bosslast2", {}},
        {66, "efftex2_bosslast1", {}},
        {66, "titletex_bosslast2", {}},
        {66, "bgtex_space0", {LastBoss2HosiTextureLists[0]}},
        {66, "STAREFFTEX", {}},
        {66, "STARVOTEX", {}},
        {66, "SDRAVIKTEX", {}},
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const BossArchive& a : kArchives) {
        if (stage >= 0 && a.stage != stage && a.stage != -1) continue;
        std::vector<std::string> names;
        for (const KZS_TEXTURE_LIST* l : a.named)
            for (u32 i = 0; i < l->count; i++)
                names.push_back(l->entries[i].name);
        while (names.size() < 16)
            names.push_back(std::string(a.name) + "_" + std::to_string(names.size()));
        out.push_back({a.name, names});
    }
    return out;
}
} // namespace

// The archives the stages' texture tables name, each written once with every texture name that
// binds to it: the data module's lists' (DataListArchives, and the synthetic land tables' own
// archive, FLAT_FLOOR_ARCHIVE, that the land manager loads their list from), the stages' own model lists'
// (StageOwnArchives, for the stages known there) and, in "objtex_common" and stage 6's
// "objtex_stg06" (the only archive of stage 6's table), the common objects'. Without the stage's
// own archives, no archive its own tables name is written (the test writes its own); without the
// data lists' or the common archives, their names are left out. Packed once for each mix.
void StageArchivesWrite(const StageFixture& stage,
                        const std::function<void(const std::string&, const std::string&)>& put) {
    if (!stage.dataListArchives && !stage.stageArchives && !stage.commonArchive) return;
    std::vector<std::string> ownOfThis;
    for (const auto& [archive, names] : StageOwnArchives(stage.stage))
        ownOfThis.push_back(archive);
    // The bosses' (stages 63 to 67).
    for (const auto& [archive, names] : BossArchives(stage.stage))
        ownOfThis.push_back(archive);
    const auto listed = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> archives; // in a fixed order
    const auto add = [&](const std::string& archive, const std::vector<std::string>& names) {
        if (!stage.stageArchives && listed(ownOfThis, archive)) return;
        if (listed(stage.dataListArchivesWithout, archive)) return;
        auto at =
            std::find_if(archives.begin(), archives.end(), [&](const auto& a) { return a.first == archive; });
        if (at == archives.end()) at = archives.insert(archives.end(), {archive, {}});
        for (const std::string& n : names)
            if (std::none_of(at->second.begin(), at->second.end(),
                             [&](const std::string& m) { return TexNameEqualNoCase(m.c_str(), n.c_str()); }))
                at->second.push_back(n);
    };
    if (stage.dataListArchives) {
        for (const DataListArchive& a : DataListArchives())
            add(a.name, a.names);
        add(FLAT_FLOOR_ARCHIVE, {"floor"}); // the synthetic land tables' own archive
        // The stages' land lists a stage's table loads an archive of the list's name into
        // ("landtx30_uv" into "texlist_landtx30_uv"): one picture of the list's one entry's name.
        static const std::vector<std::string> lands = [] {
            std::vector<std::string> v;
            for (const std::string& list : DataModuleListNames(StageDataModuleBytes()))
                if (list.rfind("texlist_landtx", 0) == 0) v.push_back(list.substr(8));
            return v;
        }();
        for (const std::string& land : lands)
            add(land, {land});
    }
    if (stage.stageArchives)
        for (const s32 n : StageOwnStages())
            for (const auto& [archive, names] : StageOwnArchives(n))
                add(archive, names);
    if (stage.commonArchive)
        for (const char* archive : {"objtex_common", "objtex_stg06"})
            add(archive, CommonObjectTextureNames());
    // The bosses' (stages 63 to 67), last: the archives before them keep their global indexes.
    if (stage.stageArchives)
        for (const auto& [archive, names] : BossArchives(-1))
            add(archive, names);
    static std::map<std::string, std::string> packed; // archive and its names -> its file's bytes
    u32 first = 20000;
    for (const auto& [archive, names] : archives) {
        std::string key = archive;
        for (const std::string& n : names)
            key += "\n" + n;
        auto at = packed.find(key);
        if (at == packed.end()) {
            const std::vector<uint8_t> bytes = PrsEncode(TextureArchiveNamedChunks(names, first, [](int i) {
                return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, (uint8_t)(0x20 + i % 0xC0)));
            }));
            at = packed.emplace(key, std::string(bytes.begin(), bytes.end())).first;
        }
        first += (u32)names.size();
        put(archive + ".PRS", at->second);
    }
}

void StageFixtureWrite(const StageFixture& stage,
                       const std::function<void(const std::string&, const std::string&)>& put) {
    const s32 n = stage.stage;
    if (stage.moduleFile) {
        std::string rel(32, '\0');
        PutBE32(rel, stage.moduleDataSize);
        char buf[8], file[32];
        const char* module = StageModuleName((u16)n, buf, sizeof(buf));
        if (module && ModuleFileNameBuild(module, file, sizeof(file))) put(file, rel);
        if (n == 90) {
            // The garden module is read packed; its data-area size is a little-endian word.
            std::vector<uint8_t> garden(36, 0);
            garden[32] = 0x40;
            const std::vector<uint8_t> packed = PrsEncode(garden);
            put("PEMUMAIN.prs", std::string(packed.begin(), packed.end()));
            // The garden's common sheets (its frames, digits, icons and name glyphs) and the race
            // entrance's sheets, in both languages: tiny pictures of our own.
            static const char* const kSheets[] = {
                "AL_TEX_COMMON",        "AL_ENTRANCE_OBJ",   "AL_ENT_RIVAL_TEX",   "AL_RACE_MAP_TEX",
                "AL_TEX_ENT_COMMON_JP", "AL_ENT_CHAR_J_TEX", "AL_ENT_TITLE_J_TEX", "AL_TEX_ENT_COMMON_EN",
                "AL_ENT_CHAR_E_TEX",    "AL_ENT_TITLE_E_TEX"};
            u32 first = 1000;
            for (const char* sheet : kSheets) {
                const std::vector<uint8_t> a = PrsEncode(PlainArchiveImage(8, first));
                put(std::string(sheet) + ".PRS", std::string(a.begin(), a.end()));
                first += 8;
            }
        }
    }
    if (stage.dataModule)
        put("DLL/Win32/Data_DLL.dll", stage.dataModuleWithout.empty() ? StageDataModuleBytes()
                                                                       : StageDataModuleWithout(stage.dataModuleWithout));
    if (stage.enemyArchives) EnemyArchivesWrite(put, 4000, stage.enemyArchivesWithout);
    StageArchivesWrite(stage, put);
    if (stage.hudArchive) {
        const std::vector<uint8_t> hud = PrsEncode(HudArchiveImage());
        put("CONSOLE.PRS", std::string(hud.begin(), hud.end()));
    }
    const auto setBytes = StageFixtureSetBytes;
    if (n == 90 && stage.raceSetFiles) {
        put("PemuSetRace" + stage.raceStem + ".bin", setBytes(stage.raceSetObjects, &RaceObjects));
        put("PemuSetRaceLandNeut.bin", setBytes(stage.raceLandObjects, &RaceObjects));
    }
    if (n == 90 && stage.raceCameraFile)
        put("PemuRaceCam" + stage.raceStem + ".bin", RaceCameraFileBytes(stage.raceCameraCells));
    if (stage.setFiles) {
        const std::string s = setBytes(stage.setObjects, stage.objectList);
        // The garden's placements are its neutral garden's SET files.
        const std::string first = n == 90 ? "set_pemu_neut_s.bin" : Name("set%04d_s.bin", n);
        const std::string second = n == 90 ? "set_pemu_neut_u.bin" : Name("set%04d_u.bin", n);
        put(stage.setFirst.empty() ? first : stage.setFirst, s);
        std::string u;
        PutBE32(u, 0);
        u.append(28, '\0');
        put(stage.setSecond.empty() ? second : stage.setSecond, u);
    }
    if (stage.camsetFile) {
        std::string c;
        if (stage.camset.empty()) {
            PutWords(c, CameraSetRecord{});
        } else {
            for (const CameraSetRecord& r : stage.camset)
                PutWords(c, r);
        }
        put(Name("camset%04d.bin", n), c);
    }
    if (stage.lightFile) {
        std::string l;
        for (s32 i = 0; i < STAGE_LIGHT_COUNT; i++) {
            StageLightRecord r{};
            if (i < (s32)stage.lights.size()) {
                r = stage.lights[(size_t)i];
            } else if (i == 0 && stage.lights.empty()) {
                r = StageFixtureDefaultLight();
            }
            PutWords(l, r);
        }
        if (stage.lightFileBytes >= 0) l.resize((size_t)stage.lightFileBytes, '\0');
        put(Name("stg%02d_light.bin", n), l);
        if (!stage.lightEntries.empty()) {
            std::string g;
            for (s32 i = 0; i < STAGE_LIGHT_COUNT; i++)
                PutWords(g, i < (s32)stage.lightEntries.size() ? stage.lightEntries[(size_t)i]
                                                               : StageLightEntry{});
            put(Name("stg%02d_light_gc.bin", n), g);
        }
    }
    if (stage.fogFiles) {
        const std::string fog = FogFileBytes(2, stage.fogColour, stage.fogFar, stage.fogNear);
        put(Name("stg%02d_fog.bin", n), fog);
        put(Name("stg%02d_fogB.bin", n), fog);
    }
    PutTexts(put, Name("mh%04d", n), stage.messengerTexts, true);
    PutTexts(put, "mhsys", stage.messengerTexts, true); // the messenger's system lines
    PutTexts(put, Name("bh%04d", n), stage.hintTexts, false);
    PutTexts(put, Name("eh%04d", n), stage.huntTexts, true);
    if (!stage.attrPicture.empty()) put(stage.attrPicture, AttrPicture(stage));
}

void StageFixtureWrite(const ResourceFolder& res, const StageFixture& stage) {
    StageFixture rest = stage;
    rest.dataListArchives = rest.stageArchives = rest.commonArchive = false;
    StageFixtureWrite(rest, [&](const std::string& name, const std::string& bytes) { res.Put(name, bytes); });
    // A test's own archive of a stage archive's name, put before, stays.
    StageArchivesWrite(stage, [&](const std::string& name, const std::string& bytes) {
        if (!PathExists(res.Folder() / ("resource/gd_PC/" + name))) res.Put(name, bytes);
    });
}

void StageFixtureObjects(SetObjList* list) {
    StageStandInObjects = list ? list : &StageStandInObjectsDefault;
}

void StageFixturePaths(PathData** list) {
    static PathData* none[1] = {nullptr};
    StageStandInPaths = list ? list : none;
}

void StageFixtureZones(const FallZone* zones) {
    static const FallZone none[1] = {{0, nullptr}};
    StageStandInZones = zones ? zones : none;
}

void StageFixtureLand(const LandTable* table) {
    StageStandInLand = table;
}

void StageFixtureWaterLevel(const f32* level) {
    StageStandInWaterLevel = level;
}

void StageFixtureStandInFor(const StageFixture& stage) {
    static SetObjList seamList;
    if (stage.stage != 12 || stage.objectList || StageStandInObjects != &StageStandInObjectsDefault) return;
    seamList = StageStandInObjectsDefault;
    StageFixtureObjects(&seamList);
}

void StageFixtureReset() {
    StageFixtureObjects(nullptr);
    StageFixturePaths(nullptr);
    StageFixtureZones(nullptr);
    StageFixtureLand(nullptr);
    StageFixtureWaterLevel(nullptr);
}

u16 StageFixtureObjectType(const char* name) {
    return StageFixtureObjectType(StageStandInObjects, name);
}

u16 StageFixtureObjectType(const SetObjList* list, const char* name) {
    for (u32 i = 0; list && i < list->count; i++)
        if (list->entries[i].name && std::strcmp(list->entries[i].name, name) == 0) return (u16)i;
    return 0xFFFF;
}

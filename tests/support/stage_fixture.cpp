// The shared synthetic stage (see stage_fixture.h).
#include "tests/support/stage_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "src/player_miss.h"
#include "src/stage_standins.h"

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
} // namespace

StageLightRecord StageFixtureDefaultLight() {
    return StageLightRecord{{0.0f, -1.0f, 0.0f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
}

std::string StageDataModuleBytes() {
#ifdef ZEL_STAGE_DATA_MODULE
    std::ifstream in(ZEL_STAGE_DATA_MODULE, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
#else
    return "";
#endif
}

void StageFixtureWrite(const StageFixture& stage,
                       const std::function<void(const std::string&, const std::string&)>& put) {
    const s32 n = stage.stage;
    if (stage.moduleFile) {
        std::string rel(32, '\0');
        PutBE32(rel, stage.moduleDataSize);
        put(Name("stg%02dD.REL", n), rel);
    }
    if (stage.dataModule) put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    if (stage.setFiles) {
        std::string s;
        PutBE32(s, (u32)stage.setObjects.size());
        s.append(28, '\0');
        for (const StageFixtureSetObject& o : stage.setObjects) {
            PutBE16(s, o.type);
            for (s16 r : o.rot)
                PutBE16(s, (u16)r);
            for (f32 p : o.pos)
                PutBEF(s, p);
            for (f32 p : o.param)
                PutBEF(s, p);
        }
        put(Name("set%04d_s.bin", n), s);
        std::string u;
        PutBE32(u, 0);
        u.append(28, '\0');
        put(Name("set%04d_u.bin", n), u);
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
}

void StageFixtureWrite(const ResourceFolder& res, const StageFixture& stage) {
    StageFixtureWrite(stage,
                      [&](const std::string& name, const std::string& bytes) { res.Put(name, bytes); });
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

void StageFixtureReset() {
    StageFixtureObjects(nullptr);
    StageFixturePaths(nullptr);
    StageFixtureZones(nullptr);
    StageFixtureLand(nullptr);
    StageFixtureWaterLevel(nullptr);
}

u16 StageFixtureObjectType(const char* name) {
    const SetObjList* list = StageStandInObjects;
    for (u32 i = 0; list && i < list->count; i++)
        if (list->entries[i].name && std::strcmp(list->entries[i].name, name) == 0) return (u16)i;
    return 0xFFFF;
}

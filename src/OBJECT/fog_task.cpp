// Stage fog files, the fog manager and its fog task, and the default fog.
#include "src/OBJECT/fog_task.h"

#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/particlecore.h"

FogRecord* FogRecordA = nullptr;
FogRecord* FogRecordB = nullptr;
f32 FogBlend = 0.0f;
FogRecord** FogControl = nullptr;
Task* FogTaskCurrent = nullptr;
Task* FogManCurrent = nullptr;
s32 FogBusy = 0;

namespace {
constexpr f32 kNoFog = 100000.0f;
const s32 kModeTable[6] = {0, 2, 4, 5, 6, 7};

// The library's fog mode of a record's flags: its own mode index with bit 1, else 5.
//! indexes 6 to 15 lie past the six-entry table: they take mode 5 as well
s32 ModeOf(u32 flags) {
    if (!(flags & 2)) return 5;
    const u32 index = (flags >> 16) & 15;
    return index < 6 ? kModeTable[index] : 5;
}

// The blended far as a whole number of the 32-bit far the renderer takes: a far beyond it (a
// "no fog" record with a huge far) keeps the largest one rather than wrapping round to a near
// fog; a negative one wraps as a 32-bit word does, and a value that is no number gives 0.
f32 FarWhole(f32 far) {
    if (!(far == far)) return 0.0f;
    if (far >= 4294967296.0f) return (f32)0xFFFFFFFFu;
    if (far <= -9.2233720e18f) return 0.0f;
    return (f32)(u32)(s64)far;
}

u32 Colour(const FogRecord* r) {
    return 0xFF000000u | (r->colour & 0xFFFFFF);
}

void NoFog(const FogRecord* r) {
    KzFogNear = -10.0f;
    KzFogFar = r->farDist;
    KzFogMode = 0;
    KzFogColour = Colour(r);
    KzFogEnable = 0;
}

void DefaultFog() {
    KzFogNear = -10.0f;
    KzFogMode = 0;
    KzFogColour = 0xFFFFFFFF;
    KzFogFar = -100000.0f;
    KzFogEnable = 0;
}

void FogTaskDestroy(Task* task) {
    if (FogTaskCurrent == task) FogTaskCurrent = nullptr;
}

void FogManDestroy(Task* task) {
    if (FogTaskCurrent) TaskRelease(FogTaskCurrent);
    FogTaskCurrent = nullptr;
    if (FogManCurrent == task) {
        DefaultFog();
        kzUpdateFog();
        FogControl = nullptr;
        FogManCurrent = nullptr;
    }
}

// The record of a fog file that could not be used: zero, with the far of no fog.
s32 NoFogRecord(FogRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->farDist = kNoFog;
    return 0;
}

void ManagerCreate() {
    FogControl = &FogRecordA;
    KzFogEnable = 0;
    kzUpdateFog();
    FogManCurrent = TaskNewLinked(1, FogtaskManExec, "FogtaskManExec");
    if (FogManCurrent) FogManCurrent->dest = FogManDestroy;
}
} // namespace

s32 FogFileLoad(const char* name, FogRecord* record) {
    if (!record) return 0;
    s32 size = 0;
    if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0 ||
        size < (s32)FOG_FILE_BYTES) {
        if (size > 0) GameLogWarn("FogFileLoad: %s has %d bytes, not a fog record; no fog", name, (int)size);
        return NoFogRecord(record);
    }
    std::memcpy(record, FileWorkBuffer, FOG_FILE_BYTES);
    u32* words = reinterpret_cast<u32*>(record);
    for (u32 i = 0; i < FOG_FILE_BYTES / 4; ++i)
        if (!ByteSwapSeen(&words[i]))
            words[i] = (words[i] >> 24) | ((words[i] >> 8) & 0xFF00) | ((words[i] << 8) & 0xFF0000) |
                       (words[i] << 24);
    // A far or near that is no number or infinite would reach the renderer's fog as it is (the fog
    // task applies the record every frame): the stage plays without fog, as for a missing file.
    if (!std::isfinite(record->farDist) || !std::isfinite(record->nearDist)) {
        GameLogWarn("FogFileLoad: %s has a far or near that is no finite number; no fog", name);
        return NoFogRecord(record);
    }
    return 1;
}

void FogParamsApply(const FogRecord* r) {
    if (!r) return;
    if (r->farDist >= kNoFog) {
        NoFog(r);
        return;
    }
    KzFogEnable = 1;
    KzFogNear = (r->flags & 2) ? r->nearDist : -10.0f;
    KzFogMode = ModeOf(r->flags);
    KzFogFar = r->farDist;
    KzFogColour = Colour(r);
    kzUpdateFog();
}

void FogParamsBlend() {
    const FogRecord* a = FogRecordA;
    const FogRecord* b = FogRecordB;
    if (!a || !b) return;
    f32 t = FogBlend;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    if (a->farDist >= kNoFog && b->farDist >= kNoFog) {
        NoFog(a);
        return;
    }
    KzFogColour = ArgbLerp(Colour(a), Colour(b), t);
    KzFogFar = FarWhole(a->farDist + t * (b->farDist - a->farDist));
    if (a->flags & 2) {
        KzFogMode = ModeOf(a->flags);
        KzFogNear = a->nearDist + t * (b->nearDist - a->nearDist);
    } else {
        KzFogMode = 5;
        KzFogNear = -50.0f;
    }
    KzFogEnable = 1;
    kzUpdateFog();
}

void FogTaskManCreate(const char* name, FogRecord* record) {
    if (FogManCurrent) return;
    FogRecordA = record;
    FogRecordB = nullptr;
    FogFileLoad(name, record);
    ManagerCreate();
}

void FogTaskManCreateEmpty() {
    if (FogManCurrent) return;
    FogRecordA = FogRecordB = nullptr;
    ManagerCreate();
}

void FogReset() {
    if (FogManCurrent) TaskRelease(FogManCurrent);
    FogManCurrent = nullptr;
    FogControl = nullptr;
    DefaultFog();
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
}

void FogTaskExec(Task* task) {
    if (task != FogTaskCurrent || FogBusy) return;
    FogBusy = 1;
    if (FogRecordA) {
        if (FogRecordB)
            FogParamsBlend();
        else
            FogParamsApply(FogRecordA);
    }
    FogBusy = 0;
}

void FogtaskManExec(Task*) {
    if (FogTaskCurrent) return;
    FogBusy = 1;
    FogTaskCurrent = TaskNewLinked(1, FogTaskExec, "FogTaskExec");
    if (FogTaskCurrent) FogTaskCurrent->dest = FogTaskDestroy;
    FogBusy = 0;
}

void StageExecFogStart(Task*) {
    FogTaskManCreateEmpty();
}

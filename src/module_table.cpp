// Module table and module loader. All module code is part of the program; a module file is read
// only for its header (the size of the module's zeroed data area) and held while the module runs.
#include "src/module_table.h"

#include <cstdio>
#include <cstring>

#include "engine/resource_file.h"
#include "src/demo.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/menu/frontend.h"
#include "src/stage_loop.h"

// Starts and ends the program's modules by name. StageModuleStart turns the stage number into a
// table name, and a loader reads the module's file, takes the size of its data area from the
// header, clears that area and calls the entry's begin routine. ModuleEnd undoes this: it runs the
// mode's free routine and the entry's end routine, then releases heap blocks. The image and data
// pointers, the found entry and the running flag are shared state for one module at a time, so a
// running module has to be ended before another is loaded. File access goes through the
// ModuleFiles table, whose members can be exchanged.
void NullRoutine() {}

// The record whose free routine ModuleEnd calls; set through CurrentModeSet.
ModeRecord* CurrentMode = nullptr;
// Shared by load flag 0 and the compressed loader. Its alignment lets an offset rounded up to 32
// give a pointer aligned to 32.
alignas(32) u8 ModuleArea[MODULE_AREA_SIZE];

// Set when a module begins and cleared when it ends.
const ModuleEntry* ModuleFoundEntry = nullptr;
s32 ModuleLoadFlag = 0;
u8* ModuleImage = nullptr;
u8* ModuleData = nullptr;
// Set by ModuleLoadPrs alone; the other loader leaves it as it was.
u8* ModuleDataEnd = nullptr;
s32 ModuleRunning = 0;
// Optional; called with the table index after the entry's begin routine.
void (*ModuleBeginHook)(s32 index) = nullptr;

namespace {
const char* const kFileCtl = "..\\..\\src\\file_ctl.c";
void* g_imageBlock = nullptr; // block holding the image under load flag 1
void* g_dataBlock = nullptr;  // block holding the data area under load flag 1

// A missing module file is reported once per entry; the machine may ask for it every frame.
u8 g_missingReported[MODULE_TABLE_COUNT];
// The index must be a valid table index. The mark is not cleared again, and both PEMUMAIN files
// share one entry, so a missing second file stays unlogged after the first.
void WarnMissing(s32 index, const char* fileName) {
    if (g_missingReported[index]) return;
    g_missingReported[index] = 1;
    GameLogWarn("module: %s cannot be read; %s not started", fileName, ModuleTable[index].name);
}

// 33 becomes 64, while 0 and 32 stay as they are.
u32 RoundUp32(u32 v) {
    return (v + 31u) & ~31u;
}

// Moves the pointer up by at most 31 bytes, which is why the heap requests add 32. The result may
// differ from the block's start, so the block pointer must be kept for freeing.
u8* Align32(void* p) {
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 31u) & ~uintptr_t(31));
}

// Works bytewise, so host byte order and alignment do not matter: 00 00 01 20 gives 288.
u32 ReadBigEndian32(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

// The entry and the running flag are set before the calls, so the begin routine and the hook
// already see this module as the running one.
void BeginEntry(s32 index) {
    ModuleFoundEntry = &ModuleTable[index];
    ModuleRunning = 1;
    if (ModuleFoundEntry->begin) ModuleFoundEntry->begin();
    if (ModuleBeginHook) ModuleBeginHook(index);
}

s32 LookupOrWarn(const char* name) {
    s32 index = ModuleLookup(name);
    if (index < 0) GameLogWarn("module: \"%s\" is not in the module table", name ? name : "(null)");
    return index;
}
} // namespace

// The names serve for lookup and as the stem of the file name, so they are matched with their
// exact case. MODULE_TABLE_COUNT must equal the number of rows: a spare row would have a null
// name, which ModuleLookup would hand to strcmp. Stages 1 and 2 have no row, so a start for them
// ends at the lookup with a log line.
const ModuleEntry ModuleTable[MODULE_TABLE_COUNT] = {
    {"ADVERTISE", AdvertiseProlog, NullRoutine},
    {"boss_brommik", BossBrommikProlog, NullRoutine},
    {"boss_varkel", BossVarkelProlog, NullRoutine},
    {"boss_skavver", BossSkavverProlog, NullRoutine},
    {"boss_bigbogy", BigBogyModuleProlog, BigBogyModuleEnd},
    {"boss_golem", GolemModuleProlog, NullRoutine},
    {"boss_golemE", GolemEModuleProlog, NullRoutine},
    {"boss_last1", LastBoss1ModuleProlog, NullRoutine},
    {"boss_last2", LastBoss2ModuleProlog, NullRoutine},
    {"cart", CartModeBegin, NullRoutine},
    {"pemu_karate", PemuKarateModuleProlog, PemuKarateModuleEnd},
    {"pemu_race", PemuRaceModuleProlog, PemuRaceModuleEnd},
    {"PEMUMAIN", PemuMainProlog, PemuMainEpilog},
    {"EVENT", EventModuleProlog, NullRoutine},
    {"ENDING", EndingProlog, NullRoutine},
    {"EMBLEMGET", EmblemGetPrologue, NullRoutine},
    {"MCWARN", CardWarnPrologue, NullRoutine},
    {"OTHERPRINT", LogoModeProlog, NullRoutine},
    {"TITLE", TitleModeProlog, NullRoutine},
    {"stg00", Stg00Prolog, NullRoutine},
    {"stg03", Stage03Prolog, NullRoutine},
    {"stg04", Stage04Prolog, NullRoutine},
    {"stg05", Stage05Prolog, NullRoutine},
    {"stg06", Stage6Prolog, NullRoutine},
    {"stg07", Stage07Prolog, NullRoutine},
    {"stg08", Stage08Prolog, NullRoutine},
    {"stg09", Stage09Prolog, NullRoutine},
    {"stg10", Stg10Prolog, NullRoutine},
    {"stg11", Stage11Prolog, NullRoutine},
    {"stg12", Stage12Prolog, NullRoutine},
    {"stg13", Stage13Prolog, NullRoutine},
    {"stg14", Stage14Prolog, NullRoutine},
    {"stg15", Stage15Prolog, NullRoutine},
    {"stg16", Stage16Prolog, NullRoutine},
    {"stg17", Stage17Prolog, NullRoutine},
    {"stg18", Stage18Prolog, NullRoutine},
    {"stg19", Stage19Prolog, NullRoutine},
    {"stg20", Stage20Prolog, NullRoutine},
    {"stg21", Stage21Prolog, NullRoutine},
    {"stg22", Stage22Prolog, NullRoutine},
    {"stg23", Stage23Prolog, NullRoutine},
    {"stg24", Stage24Prolog, NullRoutine},
    {"stg25", Stage25Prolog, NullRoutine},
    {"stg26", Stage26Prolog, NullRoutine},
    {"stg27", Stage27Prolog, NullRoutine},
    {"stg28", Stage28Prolog, NullRoutine},
    {"stg29", Stage29Prolog, NullRoutine},
    {"stg30", Stage30Prolog, NullRoutine},
    {"stg31", Stage31Prolog, NullRoutine},
    {"stg32", Stage32Prolog, NullRoutine},
    {"stg33", Stage33Prolog, NullRoutine},
    {"stg34", Stage34Prolog, NullRoutine},
    {"stg35", Stage35Prolog, NullRoutine},
    {"stg36", Stage36Prolog, NullRoutine},
    {"stg37", Stage37Prolog, NullRoutine},
    {"stg38", Stage38Prolog, NullRoutine},
    {"stg39", Stage39Prolog, NullRoutine},
    {"stg40", Stage40Prolog, NullRoutine},
    {"stg41", Stage41Prolog, NullRoutine},
    {"stg42", Stage42Prolog, NullRoutine},
    {"stg43", Stage43Prolog, NullRoutine},
    {"stg44", Stage44Prolog, NullRoutine},
    {"stg45", Stage45Prolog, NullRoutine},
    {"stg46", Stage46Prolog, NullRoutine},
    {"stg47", Stage47Prolog, NullRoutine},
    {"stg48", Stage48Prolog, NullRoutine},
    {"stg49", Stage49Prolog, NullRoutine},
    {"stg50", Stage50Prolog, NullRoutine},
    {"stg51", Stage51Prolog, NullRoutine},
    {"stg52", Stage52Prolog, NullRoutine},
    {"stg53", Stage53Prolog, NullRoutine},
    {"stg54", Stage54Prolog, NullRoutine},
    {"stg55", Stage55Prolog, NullRoutine},
    {"stg56", Stage56Prolog, NullRoutine},
    {"stg57", Stage57Prolog, NullRoutine},
    {"stg58", Stage58Prolog, NullRoutine},
    {"stg59", Stage59Prolog, NullRoutine},
};

// Linear search; returns the row index, or -1 for a null or unknown name.
s32 ModuleLookup(const char* name) {
    if (!name) return -1;
    for (u32 i = 0; i < MODULE_TABLE_COUNT; ++i) {
        if (std::strcmp(ModuleTable[i].name, name) == 0) return static_cast<s32>(i);
    }
    return -1;
}

// "stg03" gives "stg03D.REL", while PEMUMAIN gives "PEMUMAIN.REL". A name that does not fit gives
// 0 and an empty string, not a shortened name that could match another file.
s32 ModuleFileNameBuild(const char* name, char* out, u32 capacity) {
    if (!name || !out || capacity == 0) return 0;
    const char* suffix = std::strcmp(name, "PEMUMAIN") == 0 ? ".REL" : "D.REL";
    int n = std::snprintf(out, capacity, "%s%s", name, suffix);
    if (n < 0 || static_cast<u32>(n) >= capacity) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

// Returns 1 once the entry has begun, and 0 with nothing begun on a failure. Flag 0 uses the fixed
// area; other values take heap blocks for the image and the data.
s32 ModuleLoadRel(const char* name, s32 flag) {
    char fileName[32];
    s32 index = LookupOrWarn(name);
    if (index < 0) return 0;
    if (!ModuleFileNameBuild(name, fileName, sizeof(fileName))) return 0;
    ModuleLoadFlag = flag;

    if (flag == 0) {
        // This overwrites the fixed area before the checks below, so a module still using it would
        // lose its data even if the load then fails.
        s32 size = ModuleFiles.read ? ModuleFiles.read(fileName, ModuleArea, MODULE_AREA_SIZE) : -1;
        if (size < 0) {
            WarnMissing(index, fileName);
            return 0;
        }
        if (static_cast<u32>(size) < MODULE_HEADER_SIZE) {
            GameLogWarn("module: %s is shorter than its header (%d bytes); %s not started", fileName,
                        static_cast<int>(size), name);
            return 0;
        }
        // The data area follows the file image at the next multiple of 32: a file of 100 bytes
        // puts it at offset 128.
        u32 dataOffset = RoundUp32(static_cast<u32>(size));
        u32 dataSize = ReadBigEndian32(ModuleArea + MODULE_DATA_SIZE_OFFSET);
        // The offset is tested first because the unsigned subtraction would wrap if it were larger
        // than the area.
        if (dataOffset > MODULE_AREA_SIZE || dataSize > MODULE_AREA_SIZE - dataOffset) {
            GameLogWarn("module: %s asks for a data area of %u bytes that does not fit; %s not started",
                        fileName, static_cast<unsigned>(dataSize), name);
            return 0;
        }
        ModuleImage = ModuleArea;
        ModuleData = ModuleArea + dataOffset;
        std::memset(ModuleData, 0, dataSize);
    } else {
        // The size is asked for first because the image block is allocated to fit it.
        s32 size = ModuleFiles.size ? ModuleFiles.size(fileName) : -1;
        if (size < 0) {
            WarnMissing(index, fileName);
            return 0;
        }
        if (size < static_cast<s32>(MODULE_HEADER_SIZE) || static_cast<u32>(size) > MODULE_AREA_SIZE) {
            GameLogWarn("module: %s is missing or has a bad size (%d); %s not started", fileName,
                        static_cast<int>(size), name);
            return 0;
        }
        g_imageBlock = MemAllocG(static_cast<u32>(size) + 32, kFileCtl, 1380);
        if (!g_imageBlock) {
            GameLogWarn("module: no memory for the image of %s", name);
            return 0;
        }
        ModuleImage = Align32(g_imageBlock);
        s32 got = ModuleFiles.read ? ModuleFiles.read(fileName, ModuleImage, static_cast<u32>(size)) : -1;
        // The read may return less than the size reported before, so the header length is checked
        // again.
        if (got < static_cast<s32>(MODULE_HEADER_SIZE)) {
            GameLogWarn("module: %s cannot be read or is shorter than its header; %s not started", fileName,
                        name);
            // The raw block is freed, not the aligned image pointer. Clearing both keeps ModuleEnd
            // from freeing the block a second time.
            MemFreeG(g_imageBlock, kFileCtl, 1421);
            g_imageBlock = nullptr;
            ModuleImage = nullptr;
            return 0;
        }
        u32 dataSize = ReadBigEndian32(ModuleImage + MODULE_DATA_SIZE_OFFSET);
        // Stops a damaged header from turning into a huge allocation.
        if (dataSize > MODULE_DATA_SIZE_MAX) {
            GameLogWarn("module: %s asks for an absurd data area of %u bytes; %s not started", fileName,
                        static_cast<unsigned>(dataSize), name);
            MemFreeG(g_imageBlock, kFileCtl, 1421);
            g_imageBlock = nullptr;
            ModuleImage = nullptr;
            return 0;
        }
        // Unlike the fixed-area branch there is no memset here, so the zeroing has to come from
        // this call.
        g_dataBlock = MemCallocG(1, dataSize + 32, kFileCtl, 1387);
        if (!g_dataBlock) {
            GameLogWarn("module: no memory for the data area of %s", name);
            MemFreeG(g_imageBlock, kFileCtl, 1421);
            g_imageBlock = nullptr;
            ModuleImage = nullptr;
            return 0;
        }
        ModuleData = Align32(g_dataBlock);
    }
    BeginEntry(index);
    return 1;
}

// Loads PEMUMAIN from its compressed file, with the packed and the expanded image sharing the
// fixed area. The return value follows ModuleLoadRel.
s32 ModuleLoadPrs() {
    static const char kName[] = "PEMUMAIN";
    static const char kFile[] = "PEMUMAIN.prs";
    s32 index = LookupOrWarn(kName);
    if (index < 0) return 0;
    s32 packed = ModuleFiles.size ? ModuleFiles.size(kFile) : -1;
    if (packed < 0) {
        WarnMissing(index, kFile);
        return 0;
    }
    if (packed == 0 || static_cast<u32>(packed) > MODULE_AREA_SIZE) {
        GameLogWarn("module: %s is missing or has a bad size (%d); %s not started", kFile,
                    static_cast<int>(packed), kName);
        return 0;
    }
    // The compressed file goes to the top of the area and is expanded into its start.
    u32 top = (MODULE_AREA_SIZE - static_cast<u32>(packed)) & ~31u;
    // The offset was rounded down, so the space from here to the end of the area still holds at
    // least the packed size.
    u8* src = ModuleArea + top;
    s32 got = ModuleFiles.read ? ModuleFiles.read(kFile, src, MODULE_AREA_SIZE - top) : -1;
    if (got <= 0) {
        GameLogWarn("module: %s cannot be read; %s not started", kFile, kName);
        return 0;
    }
    // The expansion may write up to the compressed data it still has to read.
    s32 size = ModuleFiles.expand ? ModuleFiles.expand(src, static_cast<u32>(got), ModuleArea, top) : -1;
    // A failed expansion is negative and ends here too, as does an image too short to hold the
    // data size field.
    if (size < static_cast<s32>(MODULE_HEADER_SIZE)) {
        GameLogWarn("module: %s does not expand to a module image; %s not started", kFile, kName);
        return 0;
    }
    u32 dataOffset = RoundUp32(static_cast<u32>(size));
    u32 dataSize;
    std::memcpy(&dataSize, ModuleArea + MODULE_DATA_SIZE_OFFSET, 4); //! read as it stands, not swapped
    // The tests depend on their order: the first two bound the sum, so rounding it up in the third
    // cannot wrap.
    if (dataOffset > MODULE_AREA_SIZE || dataSize > MODULE_AREA_SIZE - dataOffset ||
        RoundUp32(dataOffset + dataSize) > MODULE_AREA_SIZE) {
        GameLogWarn("module: %s asks for a data area of %u bytes that does not fit; %s not started", kFile,
                    static_cast<unsigned>(dataSize), kName);
        return 0;
    }
    ModuleImage = ModuleArea;
    ModuleData = ModuleArea + dataOffset;
    ModuleDataEnd = ModuleArea + RoundUp32(dataOffset + dataSize);
    // Clears up to the rounded end. This may run over the compressed bytes, which are no longer
    // needed once expanded.
    std::memset(ModuleData, 0, static_cast<size_t>(ModuleDataEnd - ModuleData));
    // The garden image lives in the module area: ModuleEnd frees nothing for it.
    g_imageBlock = nullptr;
    g_dataBlock = nullptr;
    BeginEntry(index);
    return 1;
}

// The mode's free routine runs before the entry's end routine, and memory goes last, so both can
// still reach the module's data.
void ModuleEnd() {
    //! Only a module that really started is ended; a failed start leaves CurrentMode as it was
    //! and its routines must not run again.
    if (!ModuleRunning) return;
    // Cleared first, so a second call, even from one of the routines below, returns at once.
    ModuleRunning = 0;
    ObjLinkTableClear();
    DynamiteTableReset();
    if (CurrentMode && CurrentMode->free) CurrentMode->free();
    if (ModuleFoundEntry) {
        if (ModuleFoundEntry->end) ModuleFoundEntry->end();
        ModuleFoundEntry = nullptr;
    }
    // A module in the fixed area has nothing to free.
    if (ModuleLoadFlag == 1) {
        if (ModuleData && g_dataBlock) {
            MemFreeG(g_dataBlock, kFileCtl, 1454);
            g_dataBlock = nullptr;
            ModuleData = nullptr;
        }
        if (ModuleImage && g_imageBlock) {
            MemFreeG(g_imageBlock, kFileCtl, 1459);
            g_imageBlock = nullptr;
            ModuleImage = nullptr;
        }
    }
}

// Stores the pointer, not a copy, so the record must stay alive until it is replaced. Null is
// accepted and skips the free step in ModuleEnd.
void CurrentModeSet(ModeRecord* record) {
    CurrentMode = record;
}

namespace {
// FileLoadWhole reports success with 0; the loaders expect a byte count or a negative value, so
// the result is translated here.
s32 DefaultRead(const char* name, void* dst, u32 capacity) {
    s32 size = 0;
    if (FileLoadWhole(name, &size, dst, capacity) != 0) return -1;
    return size;
}
// Asks for the size without loading the file, with the same -1 on failure.
s32 DefaultSize(const char* name) {
    int32_t size = 0;
    if (ResourceFileSizeGet(name, &size) != 0) return -1;
    return size;
}
s32 DefaultExpand(const void* src, u32 srcLen, void* dst, u32 capacity) {
    return PrsExpand(src, srcLen, dst, capacity);
}
} // namespace

const ModuleFileAccess ModuleFilesDefault = {DefaultRead, DefaultSize, DefaultExpand};
// A changeable copy; assigning ModuleFilesDefault restores it. The loaders treat a null member as
// a failed access.
ModuleFileAccess ModuleFiles = ModuleFilesDefault;

// Stages below 60 are written into buf, which needs 6 bytes: stage 7 gives "stg07" and its ending
// zero. From 60 up the result is a constant string and buf is not touched, so it may be null. Null
// comes back for a stage without a module, such as 68, or for a buffer that is too small.
const char* StageModuleName(u16 stage, char* buf, u32 capacity) {
    if (stage < 60) {
        if (!buf || capacity < 6) return nullptr;
        std::snprintf(buf, capacity, "stg%02d", static_cast<int>(stage));
        return buf;
    }
    switch (stage) {
    case 60:
        return "boss_brommik";
    case 61:
        return "boss_varkel";
    case 62:
        return "boss_skavver";
    case 63:
        return "boss_bigbogy";
    case 64:
        return "boss_golem";
    case 65:
        return "boss_last1";
    case 66:
        return "boss_last2";
    case 67:
        return "boss_golemE";
    case 70:
    case 71:
        return "cart";
    case 90:
        return "PEMUMAIN";
    default:
        return nullptr;
    }
}

s32 StageModuleStart() {
    u16 stage = static_cast<u16>(StageNumber);
    // Stage 90 branches off before the name lookup because its module comes from the compressed
    // file.
    if (stage == 90) return ModuleLoadPrs();
    char buf[8];
    const char* name = StageModuleName(stage, buf, sizeof(buf));
    if (!name) return 0;
    s32 started = ModuleLoadRel(name, 0);
    // Depends on the stage number, not on whether the module started. DemoKind 3 skips the load
    // once and becomes 1, so the next start of such a stage loads the demo if the value is still
    // 1.
    if (stage < 60) {
        if (DemoKind == 1) {
            DemoLoad();
        } else if (DemoKind == 3) {
            DemoKind = 1;
        }
    }
    return started;
}

// Sound banks: folder loads of cue sheets, the bank switches of the modes, the character effect
// and voice bank tables.
#include "src/sound_bank.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource_file.h"
#include "engine/fsutil.h"
#include "src/adx.h"
#include "src/event_sound.h"
#include "src/gamelog.h"
#include "src/player.h"
#include "src/sound_mgr.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

// Entries play cue = index of their bank unless listed as silent (cue -1).
template <int N> struct SeBankTable {
    SeParam entries[N];
    // The defaults of -1 match no index, so a table built from a bank alone has no silent entry.
    // kVoice39(3, 16, 17) gives entry 15 cue 15 of bank 3, while entries 16 and 17 get cue -1. The
    // cue is an s8, so N must not exceed 128.
    constexpr SeBankTable(u8 bank, int silentA = -1, int silentB = -1) : entries() {
        for (int i = 0; i < N; ++i) {
            const s8 cue = (i == silentA || i == silentB) ? (s8)-1 : (s8)i;
            // Voice entries with cues of 50 and above are short sounds.
            entries[i] = SeParam{bank, cue, 0, (u8)(cue >= 50 ? SE_PARAM_SHORT : 0), 0, 0};
        }
    }
};

//! The character tables' cues are not known beyond their sizes and silent entries: every entry
//! plays the cue of its own index.
constexpr SeBankTable<29> kEffectTd(2);
constexpr SeBankTable<12> kEffectPd(2);
constexpr SeBankTable<30> kEffectGv(2);
constexpr SeBankTable<33> kEffectWk(2);
constexpr SeBankTable<39> kVoice39(3, 16, 17);
constexpr SeBankTable<30> kVoice30(3, 8, 9);
constexpr SeBankTable<41> kVoice41(3, 15, 16);

// The counts are written by hand and must equal the N of the array beside them, since the pointer
// carries no size.
const SeParamTable kEffectTdTable = {29, kEffectTd.entries};
const SeParamTable kEffectPdTable = {12, kEffectPd.entries};
const SeParamTable kEffectGvTable = {30, kEffectGv.entries};
const SeParamTable kEffectWkTable = {33, kEffectWk.entries};
const SeParamTable kVoice39Table = {39, kVoice39.entries};
const SeParamTable kVoice30Table = {30, kVoice30.entries};
const SeParamTable kVoice41Table = {41, kVoice41.entries};

// Unlike the generated tables, the cue here is not the index: cues 3-6 are skipped. SeMenuBankLoad
// puts this in table 5, so id 0x0003 takes entry 3 and plays cue 7 of bank 1.
constexpr SeParam kMenuEntries[9] = {
    {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},  {1, 2, 0, 0, 0, 0},  {1, 7, 0, 0, 0, 0},  {1, 8, 0, 0, 0, 0},
    {1, 9, 0, 0, 0, 0}, {1, 10, 0, 0, 0, 0}, {1, 11, 0, 0, 0, 0}, {1, 12, 0, 0, 0, 0},
};
constexpr SeParam kEventEntries[1] = {{4, 100, 0, SE_PARAM_LONG, 0, 0}};

// The bank switches clear this before they touch slots, sheets and tables and set it again as
// their last step. Without a sound manager it does nothing.
void EnabledSet(u8 on) {
    if (SoundManagerPtr) SoundManagerPtr->enabled = on;
}

void SendLevelReset() {
    // Bit 0 doubles as the guard: the last line clears bits 0 and 1 together, so a second call
    // returns here until a send level has been configured again.
    if (!SeTable || !(SeTable->sendFlags & 1)) return;
    SeTable->runningSendByte = 0;
    SeTable->pausedSendByte = 0;
    if (SoundManagerPtr) SoundManagerPtr->sendLevel = 0.0f;
    SeTable->sendFlags &= (u8)~3u;
}

// The name without its last four characters (the ".mlt" or ".mpb"); false when too short.
bool BaseName(const char* name, std::string* base) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    // Exactly four characters is also too short, because the base would be empty and the callers
    // would build a folder path without a name. The extension itself is not compared, just cut:
    // "se_ch_td.mlt" gives "se_ch_td".
    if (n <= 4) {
        GameLogWarn("sound: bank name \"%s\" too short", name);
        return false;
    }
    base->assign(name, n - 4);
    return true;
}

// Leading decimal number of the text, as atoi reads it; -1 when it does not fit an int.
s32 LeadingNumber(const std::string& text) {
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would turn
    // a good number into -1.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // The range comparisons matter where long has 64 bits; with a 32-bit long, ERANGE catches the
    // overflow. Text without leading digits is no error and gives 0.
    if (errno == ERANGE || v > 0x7FFFFFFFL || v < -0x7FFFFFFFL) return -1;
    return (s32)v;
}

// Loads every "*csb" file of the folder (a name under the data folder) into its bank slot.
bool FolderSheetsLoad(const std::string& folder) {
    std::vector<std::string> files;
    // False means the folder could not be listed. A folder without any sheet still counts as
    // loaded, and the outcome of a single sheet does not change the result.
    if (!FolderFileNames(ResourcePath(folder), &files)) return false;
    for (const std::string& file : files) {
        if (file.size() <= 3 || file.compare(file.size() - 3, 3, "csb") != 0) continue;
        // The file name carries the bank slot: "03.csb" loses its last four characters and "03"
        // becomes slot 3. The listing above uses the resolved path, while the load below gets the
        // name relative to the data folder.
        const s32 slot = LeadingNumber(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
        SoundBankSlotLoad((folder + file).c_str(), slot);
    }
    return true;
}

// Character of the other player in two-player play: the first of players 1-7 that plays a
// character (kind 1 or 3), read from its work record; -1 when there is none.
s32 OtherPlayerChar() {
    // Starts at 1 because player 0 is not the other player. The first match ends the search even
    // when its work record is missing, which gives -1 and not the next player.
    for (s32 i = 1; i < PLAYER_MAX; ++i) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d || (d->kind != 1 && d->kind != 3)) continue;
        return PlayerWorkTbl[i] ? PlayerWorkTbl[i]->charId : -1;
    }
    return -1;
}

// One row serves both players, and table order decides between them, not whose character it is.
// With character 4 against 0, the row of 0 comes first and wins. An absent other player is -1,
// which equals no row. Without a match the first row is used, so the result is never null.
const SeCharVoiceRow* BattleVoiceRow(s32 character) {
    const s32 other = OtherPlayerChar();
    for (const SeCharVoiceRow& row : SeCharVoiceBattleTable) {
        if (row.character == character || row.character == other) return &row;
    }
    return &SeCharVoiceBattleTable[0];
}

// Falls back to the first row, so callers need no null check; character 8, which has no row, gets
// the voices of character 0.
const SeCharVoiceRow* OnePlayerVoiceRow(s32 character) {
    for (const SeCharVoiceRow& row : SeCharVoiceTable) {
        if (row.character == character) return &row;
    }
    return &SeCharVoiceTable[0];
}

// The first match wins, so characters 0-7 give their own number as index and any other value gives
// 0. SeCharTablesFill relies on this by using the index for SeCharVoiceTable too, whose first
// eight rows have the same order.
s32 OnePlayerEffectIndex(s32 character) {
    for (s32 i = 0; i < SE_CHAR_EFFECT_ROWS; ++i) {
        if (SeCharEffectTable[i].character == character) return i;
    }
    return 0;
}

} // namespace

const SeCharEffectRow SeCharEffectTable[SE_CHAR_EFFECT_ROWS] = {
    {0, "se_ch_td.mlt", &kEffectTdTable},        {1, "se_ch_td.mlt", &kEffectTdTable},
    {2, "se_ch_pd.mlt", &kEffectPdTable},        {3, "se_ch_pd.mlt", &kEffectPdTable},
    {4, "se_ch_gv.mlt", &kEffectGvTable},        {5, "se_ch_gv.mlt", &kEffectGvTable},
    {6, "se_ch_wk.mlt", &kEffectWkTable},        {7, "se_ch_wk.mlt", &kEffectWkTable},
    {0, "se_ch_sn_BATTLE.mlt", &kEffectTdTable}, {1, "se_ch_sn_BATTLE.mlt", &kEffectTdTable},
};

const SeCharEffectRow SeCharEffect2PTable[SE_CHAR_EFFECT_2P_ROWS] = {
    {0, "se_ch_sn_BATTLE.mlt", &kEffectTdTable}, {1, "se_ch_sn_BATTLE.mlt", &kEffectTdTable},
    {2, "se_ch_wk_BATTLE.mlt", &kEffectPdTable}, {3, "se_ch_wk_BATTLE.mlt", &kEffectPdTable},
    {4, "se_ch_kn_BATTLE.mlt", &kEffectGvTable}, {5, "se_ch_kn_BATTLE.mlt", &kEffectGvTable},
    {6, "se_ch_wk_BATTLE.mlt", &kEffectWkTable}, {7, "se_ch_wk_BATTLE.mlt", &kEffectWkTable},
};

const SeCharVoiceRow SeCharVoiceTable[SE_CHAR_VOICE_ROWS] = {
    {1, 0, "b03_sn.mpb", "b03_sne.mpb", &kVoice39Table}, {1, 1, "b03_sd.mpb", "b03_sde.mpb", &kVoice39Table},
    {1, 2, "b03_tw.mpb", "b03_twe.mpb", &kVoice30Table}, {1, 3, "b03_ew.mpb", "b03_ewe.mpb", &kVoice30Table},
    {1, 4, "b03_kn.mpb", "b03_kne.mpb", &kVoice41Table}, {1, 5, "b03_rg.mpb", "b03_rge.mpb", &kVoice41Table},
    {1, 6, "b03_tw.mpb", "b03_twe.mpb", &kVoice30Table}, {1, 7, "b03_ew.mpb", "b03_ewe.mpb", &kVoice30Table},
    {1, 9, "b03_sn.mpb", "b03_sne.mpb", &kVoice39Table}, {1, 10, "b03_sd.mpb", "b03_sde.mpb", &kVoice39Table},
};

// Row order is significant: BattleVoiceRow takes the first row that fits either player, so moving
// a row changes which voices a pairing gets.
const SeCharVoiceRow SeCharVoiceBattleTable[SE_CHAR_VOICE_BATTLE_ROWS] = {
    {2, 0, "b03_sn_btl_j.mpb", "b03_sn_btl_e.mpb", &kVoice39Table},
    {2, 1, "b03_sn_btl_j.mpb", "b03_sn_btl_e.mpb", &kVoice39Table},
    {2, 4, "b03_kn_btl_j.mpb", "b03_kn_btl_e.mpb", &kVoice41Table},
    {2, 5, "b03_kn_btl_j.mpb", "b03_kn_btl_e.mpb", &kVoice41Table},
    {2, 7, "b03_wk_btl_j.mpb", "b03_wk_btl_e.mpb", &kVoice30Table},
    {2, 6, "b03_wk_btl_j.mpb", "b03_wk_btl_e.mpb", &kVoice30Table},
    {2, 9, "b03_sn_btl_j.mpb", "b03_sn_btl_e.mpb", &kVoice39Table},
};

const SeParamTable SeMenuTable = {9, kMenuEntries};
const SeParamTable SeEventTable = {1, kEventEntries};

void SeBankFolderLoad(const char* name) {
    // Sounds stop before any sheet is exchanged, and this happens even when the name is then
    // rejected.
    SeStopAll();
    std::string base;
    if (!BaseName(name, &base)) return;
    const std::string folder = "MLT/" + base + "/";
    // Names starting with e0 also bring a sequence file: "e012.mlt" loads
    // "MLT/e012/e012004000.mid". "e_test.mlt" fails the second test and loads sheets alone. The
    // cast keeps tolower defined for characters with a negative value.
    if (std::tolower((unsigned char)base[0]) == 'e' && base.size() > 1 && base[1] == '0') {
        SeqFileLoad((folder + base + "004000.mid").c_str());
    }
    if (!FolderSheetsLoad(folder))
        GameLogWarn("Open CSB files error. %s: its sound effects stay silent", ResourcePath(folder).c_str());
}

// Does not stop playing sounds, unlike SeBankFolderLoad, so a caller that replaces a bank in use
// has to do that first.
void MpbBankFolderLoad(const char* name) {
    std::string base;
    if (!BaseName(name, &base)) return;
    const std::string folder = "MPB/" + base + "/";
    if (!FolderSheetsLoad(folder))
        GameLogWarn("Open CSB files error. %s: its voices stay silent", ResourcePath(folder).c_str());
}

// The shared first steps of the stage and boss bank switches: sound off, tables 4-7 cleared,
// slots reset, then the bank folder with the common action table, table 7 and the stage table.
// The caller turns sound back on.
static void StageBankSwitch(const char* name, const SeParamTable* table) {
    if (!SeTable) return;
    EnabledSet(0);
    SoundPaused = 0;
    // Tables 0-3 are left alone, so the common and character tables installed by SeCharBankLoad
    // outlive a stage change. With a null name, tables 4-7 simply stay empty.
    for (s32 t = 4; t < SE_TABLE_COUNT; ++t)
        SeTable->tables[t] = nullptr;
    SeSlotsReset();
    if (name) {
        SeBankFolderLoad(name);
        SeTable->tables[4] = &SeCommonActionTable;
        SeTable->tables[7] = &SeTable7;
        SeTable->tables[5] = table;
    }
}

void SeBankLoad(const char* name, const SeParamTable* table) {
    // Checked here as well because StageBankSwitch returns silently without a table, and sound
    // would then be enabled with nothing set up.
    if (!SeTable) return;
    StageBankSwitch(name, table);
    EnabledSet(1);
}

void SeBossBankLoad(const char* name, const SeParamTable* table, s32 voiceMode) {
    if (!SeTable) return;
    StageBankSwitch(name, table);
    //! The enabled byte comes back only with the voice bank.
    const s8 character = (s8)Player1Char;
    if (character >= 0) {
        // The voice table is written straight into table 3; the character's effect table in entry
        // 2 is kept.
        SeBossVoiceBankLoad(character, voiceMode, &SeTable->tables[3]);
        EnabledSet(1);
    }
}

void SeEventBankLoad(const char* name) {
    if (!SeTable) return;
    EnabledSet(0);
    SeStopAll();
    SoundPaused = 0;
    SendLevelReset();
    for (s32 t = 4; t < SE_TABLE_COUNT; ++t)
        SeTable->tables[t] = nullptr;
    SeSlotsReset();
    if (name) {
        // Event names starting with a lower-case e get the shared e_test folder first and their
        // own folder second, so for a slot number found in both, the event's sheet is loaded last.
        if (name[0] == 'e') {
            SeBankFolderLoad("e_test.mlt");
            SeTable->tables[0] = &SeCommonPlayerTable;
        }
        SeBankFolderLoad(name);
        SeTable->tables[5] = &SeEventTable;
    }
    EnabledSet(1);
}

void SeKartBankLoad(const char* name, const SeParamTable* table) {
    if (!SeTable) return;
    EnabledSet(0);
    SeStopAll();
    SeStopAll();
    SendLevelReset();
    // The reset has to come before the tables are installed below. Tables 2 and 3 are not filled
    // here, so this switch brings no character effects or voices.
    SeTableReset();
    SoundPaused = 0;
    if (name) {
        SeBankFolderLoad(name);
        SeTable->tables[5] = table;
        SeTable->tables[0] = &SeCommonPlayerTable;
        SeTable->tables[1] = &SeCommonTable;
        SeTable->tables[4] = &SeCommonActionTable;
        SeTable->tables[7] = &SeTable7;
    }
    EnabledSet(1);
}

void SeCharBankLoad() {
    if (!SeTable) return;
    // Stages 70-79 and 90 upwards leave before the reset and so keep the banks and tables they
    // have; 80-89 load normally.
    if ((StageNumber >= 70 && StageNumber <= 79) || StageNumber >= 90) return;
    // Leaves sound disabled, which is why this function has to enable it again at the end.
    SeBankReset();
    SeCharBanksLoad((s8)Player1Char, &SeTable->tables[2], &SeTable->tables[3]);
    SeTable->tables[0] = &SeCommonPlayerTable;
    SeTable->tables[1] = &SeCommonTable;
    EnabledSet(1);
}

void SeMenuBankLoad() {
    if (!SeTable) return;
    EnabledSet(0);
    SeStopAll();
    SendLevelReset();
    SeTableReset();
    SoundPaused = 0;
    SeBankFolderLoad("menu.mlt");
    SeTable->tables[0] = &SeCommonPlayerTable;
    SeTable->tables[5] = &SeMenuTable;
    EnabledSet(1);
}

// Sound stays disabled on return; the caller must enable it once its banks are in place.
void SeBankReset() {
    EnabledSet(0);
    SeStopAll();
    SendLevelReset();
    SeTableReset();
    SoundPaused = 0;
}

void GardenSeBankLoad(const char* name, const SeParamTable* table) {
    if (!SeTable) return;
    EnabledSet(0);
    SoundPaused = 0;
    SeStopAll();
    SeSlotsReset();
    if (name) {
        // The garden bank lies under MPB/, not MLT/, and this loader does not stop sounds, hence
        // the SeStopAll above. Of the parameter tables, just table 5 is assigned here.
        MpbBankFolderLoad(name);
        SeTable->tables[5] = table;
    }
    EnabledSet(1);
}

void SeCharBanksLoad(s32 character, const SeParamTable** effectOut, const SeParamTable** voiceOut) {
    // This default covers a two-player character without a row in SeCharEffect2PTable, which then
    // gets the one-player bank of the first row.
    const SeCharEffectRow* effect = &SeCharEffectTable[0];
    const SeCharVoiceRow* voice;
    if (TwoPlayerMode) {
        for (const SeCharEffectRow& row : SeCharEffect2PTable) {
            if (row.character == character) {
                effect = &row;
                break;
            }
        }
        // The effect row follows this character alone, but the voice row depends on both players,
        // so the two may belong to different characters.
        voice = BattleVoiceRow(character);
    } else {
        effect = &SeCharEffectTable[OnePlayerEffectIndex(character)];
        voice = OnePlayerVoiceRow(character);
    }
    if (effect->bank) SeBankFolderLoad(effect->bank);
    if (effectOut) *effectOut = effect->table;
    SeVoiceBankLoad(voice, voiceOut);
}

void SeBossVoiceBankLoad(s32 character, s32 voiceMode, const SeParamTable** voiceOut) {
    // The mode argument decides here, not TwoPlayerMode as in SeCharBanksLoad; any value other
    // than 2 takes the one-player rows.
    const SeCharVoiceRow* row = voiceMode == 2 ? BattleVoiceRow(character) : OnePlayerVoiceRow(character);
    SeVoiceBankLoad(row, voiceOut);
}

void SeVoiceBankLoad(const SeCharVoiceRow* row, const SeParamTable** voiceOut) {
    if (!row) return;
    // For character 4 in one-player mode, a nonzero VoiceLanguage picks "b03_kne.mpb" and so the
    // folder "MPB/b03_kne/". Both languages share the row's parameter table, which is stored even
    // if the folder fails to load.
    const char* name = VoiceLanguage != 0 ? row->english : row->japanese;
    if (name) MpbBankFolderLoad(name);
    if (voiceOut) *voiceOut = row->table;
}

// The array must have room for eight entries, as index 7 is written. The voice bank is really
// loaded here, whereas for the effects just the table pointer is set and no folder is read.
void SeCharTablesFill(s32 character, const SeParamTable** tablesOut) {
    if (!tablesOut) return;
    tablesOut[0] = &SeCommonPlayerTable;
    tablesOut[7] = &SeTable7;
    const s32 index = OnePlayerEffectIndex(character);
    const SeCharEffectRow& effect = SeCharEffectTable[index];
    SeVoiceBankLoad(&SeCharVoiceTable[index], &tablesOut[3]);
    if (effect.table)
        tablesOut[2] = effect.table;
    else
        tablesOut[3] = nullptr;
}

// Sound banks: folders of cue-sheet files loaded into the sound manager's sixteen bank slots,
// with the parameter tables that map sound-effect ids onto their cues. Effect banks ("*.mlt")
// live under "MLT/<name>/", voice banks ("*.mpb") under "MPB/<name>/"; a cue sheet "<n>*.csb"
// goes to slot n. Every mode switches banks at its start.
#pragma once
#include "src/sound.h"

struct SeCharEffectRow {
    s8 character;
    const char* bank;          // effect bank name
    const SeParamTable* table; // table 2
};

struct SeCharVoiceRow {
    u8 set; // 1 one-player rows, 2 battle rows (not read)
    s8 character;
    const char* japanese; // voice bank names
    const char* english;
    const SeParamTable* table; // table 3
};

enum {
    SE_CHAR_EFFECT_ROWS = 10,
    SE_CHAR_EFFECT_2P_ROWS = 8,
    SE_CHAR_VOICE_ROWS = 10,
    SE_CHAR_VOICE_BATTLE_ROWS = 7,
};

extern const SeCharEffectRow SeCharEffectTable[SE_CHAR_EFFECT_ROWS];
extern const SeCharEffectRow SeCharEffect2PTable[SE_CHAR_EFFECT_2P_ROWS];
extern const SeCharVoiceRow SeCharVoiceTable[SE_CHAR_VOICE_ROWS];
extern const SeCharVoiceRow SeCharVoiceBattleTable[SE_CHAR_VOICE_BATTLE_ROWS];
extern const SeParamTable SeMenuTable;  // 9 entries, bank 1
extern const SeParamTable SeEventTable; // 1 entry: bank 4 cue 100, starts the event sequence

// Effect bank: stops all slots, loads the event sequence file for "e0*" names and every cue
// sheet of "MLT/<name>/".
void SeBankFolderLoad(const char* name);
// Voice bank: every cue sheet of "MPB/<name>/".
void MpbBankFolderLoad(const char* name);
void SeBankLoad(const char* name, const SeParamTable* table);
void SeBossBankLoad(const char* name, const SeParamTable* table, s32 voiceMode);
void SeEventBankLoad(const char* name);
void SeKartBankLoad(const char* name, const SeParamTable* table);
void SeCharBankLoad();
void SeMenuBankLoad();
void SeBankReset();
void GardenSeBankLoad(const char* name, const SeParamTable* table);
void SeCharBanksLoad(s32 character, const SeParamTable** effectOut, const SeParamTable** voiceOut);
void SeBossVoiceBankLoad(s32 character, s32 voiceMode, const SeParamTable** voiceOut);
void SeVoiceBankLoad(const SeCharVoiceRow* row, const SeParamTable** voiceOut);
void SeCharTablesFill(s32 character, const SeParamTable** tablesOut);

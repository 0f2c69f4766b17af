// Props of the prison stage: flickering lamps ("FLUO"), warning beacons ("SIREN"), signs
// ("SIGNA") and machines ("MECHA") with blinking lamps, bomb barrels that any player attack
// breaks ("BOMBE"), the sound emitter ("SE"), the gate that never opens ("SGOAL") and the
// fences ("FENCES", "FENCEL").
#pragma once

struct Task;

enum : int {
    SE_RN_EMITTER = 14,
    FLUO_LIT = 0,
    FLUO_DARK = 1,
    SIREN_TURN = 1120, // beacon angle a frame
};

void FluoCreate(Task* task);
void FluoExec(Task* task);
void SirenCreate(Task* task);
void SirenExec(Task* task);
void SignaCreate(Task* task);
void MechaCreate(Task* task);
struct DataExportCache;
struct KZS_TEXTURE_LIST;
// A prop's lamp: the data module's node by name (a mesh model at its place on the prop), drawn
// late at that place in the colour; nothing without the node.
void PropLampDraw(DataExportCache* cache, const char* name, const char* user, unsigned colour);
struct TaskData1;
// The props' placement (stages 9 and 11): the matrix pushed, the texture list set, at the object
// turned about z, y and x (fullRotation) or about y only; false when the stack is full.
bool PropPushPlaced(const TaskData1* d, KZS_TEXTURE_LIST* texList, bool fullRotation);
// A grey of the level (0-255 after truncation, at most 255) with full alpha.
unsigned PropGrey(float level);
// The fog switched on or off (sent on unless the fog is locked).
void PropFogSend(unsigned char on);
// What a stage draws its bomb barrel with: a fixed texture list or (null) the data module's list
// by names[0]; the model (names[1], a mesh model drawn late) and the piece tree (names[2]).
struct BombeLook {
    const char* user;
    KZS_TEXTURE_LIST* tex;
    const char* names[3];
    DataExportCache* cache; // one entry per name
};
// The barrel with a stage's own look (kept in the task's last word; stage 11's without). Stage 9's
// barrel also starts from the damage its SET status keeps.
void BombeCreateLook(Task* task, const BombeLook* look);
void BombeCreate(Task* task);
void BombeExec(Task* task);
void BombeDestroy(Task* task);
void RnSeCreate(Task* task);
void RnSeExec(Task* task);
void SGoalCreate(Task* task);
void RnFenceSCreate(Task* task);
void RnFenceLCreate(Task* task);
// The displays: the lamp's housing and tube greyed by its brightness; the beacon's housing, then
// its beam late drawn without fog; the sign's body and blinking lamp; the machine's body and
// lamp; the barrel.
void FluoDisplay(Task* task);
void SirenDisplay(Task* task);
void SirenBeamDraw(Task* task);
void SignaDisplay(Task* task);
void MechaDisplay(Task* task);
void BombeDisplay(Task* task);

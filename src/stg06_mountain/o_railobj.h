// The structures along the rails of stage 6: solid pieces that players run and grind on (dynamic
// land: RAILOBJA, MOASIBA(F), MOTOOL(F), MOVENT(F)), some with turning parts (MOVENT turns a part
// about z; MOTOOL, RAILOBJBR and RAILOBJBL spin their child parts about x), and the lamps that
// swing on the rail (RAILOBJCL, RAILOBJCR). A time stop freezes every moving part; the land
// stays. RAILOBJBR and RAILOBJBL have no collision at all.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct ColliShape;

enum : u16 { RAILPIECE_NEAR = 0x100 };

// The land pieces' record (in the TaskWork64 slot, allocated by the object).
struct PieceWork {
    KZS_OBJECT land;    // the land entry (its model null: no land)
    KZS_VECTOR centre;  // world centre of the model's bounding sphere
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* display;
};

// The creation routines of the object list.
void RailObjACreate(Task* task);  // "RAILOBJA"
void MoAsibaCreate(Task* task);   // "MOASIBA", "MOASIBAF"
void MoToolCreate(Task* task);    // "MOTOOL", "MOTOOLF"
void RailObjBLCreate(Task* task); // "RAILOBJBL"
void RailObjBRCreate(Task* task); // "RAILOBJBR"
void MoVentCreate(Task* task);    // "MOVENT", "MOVENTF"
void RailLampLCreate(Task* task); // "RAILOBJCL"
void RailLampRCreate(Task* task); // "RAILOBJCR"
// The shared parts (template null: no land).
void RailPieceCreate(Task* task, const KZS_OBJECT* land, KZS_TEXTURE_LIST* texList, KZS_OBJECT* display);
void RailPieceExec(Task* task);
void RailPieceDisplay(Task* task);
void RailPieceDestroy(Task* task);
void SpinPieceCreate(const KZS_OBJECT* land, Task* task, KZS_TEXTURE_LIST* texList, KZS_OBJECT* display,
                     const ColliShape* shapes);
void SpinPieceExec(Task* task);
void SpinPieceDisplay(Task* task);
void TurnPieceExec(Task* task);
void TurnPieceDisplay(Task* task);
void TurnPieceDestroy(Task* task);
void RailLampExec(Task* task);
void RailLampDisplay(Task* task);
void RailLampDestroy(Task* task);
PieceWork* PieceWorkOf(const Task* task);

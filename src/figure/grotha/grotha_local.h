// Treasure-hunter module: small helpers shared by the module's own files (input of the player,
// the offer ring, sounds and voices chosen by variant).
#pragma once
#include "src/figure/figure_model.h"
#include "src/figure/figure_rules.h"
#include "src/figure/grotha/grotha.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/task.h"

namespace gro {

using figrule::OnGround;
// Model n of the shared player-model table; the module never takes model 0 (null for it).
inline KZS_OBJECT* Model(s32 n) {
    return n > 0 ? FigureModel(n) : nullptr;
}
inline bool IsModel(const KZS_OBJECT* node, s32 n) {
    return n > 0 && FigureIsModel(node, n);
}
using figrule::InputOn;
// Players 0 and 1 have buttons; the pad read clears those of a player whose pad is switched off,
// so a computer controller presses for player 2 by writing its entries.
inline bool PadOk(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2;
}
inline bool JumpPressed(const PlayerWork* pw) {
    return PadOk(pw) && PadJumpPressed[pw->pl];
}
inline bool JumpHeld(const PlayerWork* pw) {
    return PadOk(pw) && PadJumpHeld[pw->pl];
}
inline bool ActionPressed(const PlayerWork* pw) {
    return PadOk(pw) && PadActionPressed[pw->pl];
}
inline bool ActionHeld(const PlayerWork* pw) {
    return PadOk(pw) && PadActionHeld[pw->pl];
}
inline bool StickInput(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 8 && PlayerStick[pw->pl].magnitude != 0.0f;
}
// Input on, stick non-zero and on a path or noCtrl at 0.
inline bool FreeToWalk(const TaskData1* d, const PlayerWork* pw) {
    return InputOn(d) && StickInput(pw) && ((d->status & PLST_PATH) || pw->noCtrl == 0);
}
// Appends an offer to the action-window ring.
using figrule::Holding;
using figrule::Offer;
inline bool IsVendra0(const PlayerWork* pw) {
    return pw->charId == VENDRA0_ID;
}
inline bool Base4(const PlayerWork* pw) {
    return pw->baseChar == PLBASE_HUNTER;
}
// A sound of the player's own at its position.
inline void SoundAt(SeId id, TaskData1* d) {
    SeStartAt(id, &d->pos, d, 0, 0);
}
inline void Sound(SeId id, TaskData1* d) {
    SeStart(id, d, 0, 0);
}
// A sound by character id (4, 5, 15): 0 for the others.
inline SeId ById(const PlayerWork* pw, SeId id4, SeId id5, SeId id15) {
    switch (pw->charId) {
    case GROTHA_ID:
        return id4;
    case VIREEN_ID:
        return id5;
    case ORESSA_ID:
        return id15;
    default:
        return 0;
    }
}
inline void SoundById(TaskData1* d, const PlayerWork* pw, SeId id4, SeId id5, SeId id15) {
    if (SeId id = ById(pw, id4, id5, id15)) SoundAt(id, d);
}
inline GrothaWork* Gw(PlayerWork* pw) {
    return reinterpret_cast<GrothaWork*>(pw);
}
inline PlayerWork64* Mv(TaskWork64* w) {
    return PlayerMove(w);
}
// The hit sound of a bump and its vibration and stars.
void BumpEffects(TaskData1* d, PlayerWork* pw);
// The landing sound.
void LandSound(TaskData1* d, const PlayerWork* pw);
// The jump sound of the base character (Vendra0 its own).
SeId JumpSound(const PlayerWork* pw);
// In water and deeper than 7.
bool InDeepWater(const PlayerWork* pw);
// Stops every voice channel that is playing.
void VoicesStopBusy();
// The dirt ring of the dig actions (raised: heights x 3.5 and the last particle 2 up).
void DigParticles(TaskData1* d, bool raised);

} // namespace gro

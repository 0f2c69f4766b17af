// Lighting props of the prison compound: the swinging searchlight ("SEARCHLIGHT"), and this
// stage's flickering lamp ("FLUO", with a blocking sphere) and machine ("MECHA", its own box).
// The beacon and sign run the prison stage's (stage 11) routines with this stage's displays; the
// tank, camera and barrel are the prison stage's.
#pragma once

struct Task;

void SearchlightCreate(Task* task);
void SearchlightExec(Task* task);
void PiFluoCreate(Task* task);
void PiMechaCreate(Task* task);
void PiSirenCreate(Task* task);
void PiSignaCreate(Task* task);
// The displays (each at the position turned about z, y and x, the searchlight by its yaw only):
// the searchlight's base, nodding head and its beam late drawn without fog; the lamp's two
// models greyed by the brightness; the beacon's body and its light late drawn, turning; the
// sign's body and blinking lamp; the machine's body and lamp blinking white and grey.
void SearchlightDisplay(Task* task);
void SearchlightBeamDraw(Task* task);
void PiFluoDisplay(Task* task);
void PiSirenDisplay(Task* task);
void PiSirenLightDraw(Task* task);
void PiSignaDisplay(Task* task);
void PiMechaDisplay(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PrisonLightTextureLists[];

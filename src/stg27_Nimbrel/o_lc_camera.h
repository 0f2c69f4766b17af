// The dark base's floating security cameras CAMV (bobs up and down) and CAMH (sweeps side to
// side): the engine stage's cameras (src/stg24_Quessar/o_ee_lamp.h: the same hit, crash piece,
// 20 points, movement and collision) with this stage's display: the base, and while working the
// head turned by its yaw and its lamp blinking with the fog off; the head that flies off is this
// display's. A destroyed camera stays destroyed through the SET user byte (CamEnd).
#pragma once

struct Task;

namespace stg27 {
void CamVCreate(Task* task);
void CamHCreate(Task* task);
// The engine stage's camera exec, throwing off this stage's head when broken.
void CamVExec(Task* task);
void CamHExec(Task* task);
void CamVDisp(Task* task);
void CamHDisp(Task* task);
} // namespace stg27

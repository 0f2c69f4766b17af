// The dark base's shutter SHUTTER: the engine stage's two-leaf door (src/stg24_Quessar/o_ee_shutter.h)
// with this stage's style: kind 0 opens while its switch is on, the open door sounds 0x6 again,
// and a proximity door is seen through while it lies nearer to the camera than the camera's
// target point. Kinds by ShutterOpenCondition (0 switch, 1 enemy group, 2 dynamite group,
// 3 a player in front).
#pragma once

struct Task;

namespace stg27 {
void ShutterCreate(Task* task);
void ShutterExec(Task* task);
void ShutterDisp(Task* task);
void ShutterEnd(Task* task);
} // namespace stg27

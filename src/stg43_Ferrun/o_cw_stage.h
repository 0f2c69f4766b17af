// Stage 43's solid floating platforms (STAGE, source o_cw_stage), the gates that show whether
// their path cart is in use (GATE, source o_cw_gate) and the floating end sign (SIGNEND).
// Stage 30's floating platforms share the platform's exec.
#pragma once

struct Task;

void Stage43PieceInit(Task* task);
// The cull test, then status bit 0x100 while a player is within 80.
void Stage43PieceExec(Task* task);
void Stage43PieceDisplay(Task* task);
void Stage43PieceFree(Task* task);

// The gate's routines keep their names inside the stage's namespace (stage 5 has a GateExec).
namespace stg43 {
void GateInit(Task* task);
void GateExec(Task* task);
void GateDisplay(Task* task);
void GateFree(Task* task);
// The cart a gate belongs to: 1 when its scale Y is 1 or more, else 0.
int GateCart(const Task* task);
} // namespace stg43

void SignEndInit(Task* task);
void SignEndDisplay(Task* task);

// Kart mode (module "cart", stages 70 and 71). Minimal stand-in until the kart race is built: an
// empty play module.
#include "src/module_table.h"
#include "src/task.h"

namespace {
void CartModeInit() {}
void CartModeFree() {}
void CartModeExec(Task*) {}
ModeRecord CART = {
    {'C', 'A', 'R', 'T', ' ', ' ', ' ', ' '}, 0, CartModeInit, CartModeFree, MODE_EXEC_TASK(CartModeExec)};
} // namespace

void CartModeBegin() {
    CurrentMode = &CART;
}

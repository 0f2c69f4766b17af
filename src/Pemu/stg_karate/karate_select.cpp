// The karate flow's view of the creature selection menu.
#include "src/Pemu/stg_karate/karate_select.h"

#include "src/Pemu/menu/al_select_menu.h"
#include "src/task.h"

void KarateSelectOpen(s32 type) {
    PemuSelectMenuOpen(type == 1 ? PEMU_SELECT_PAIR : PEMU_SELECT_ONE_KARATE);
}

s32 KarateSelectPoll() {
    if (PemuSelectState == PEMU_SELECT_CHOSEN) return KARATE_SELECT_CHOSEN;
    if (PemuSelectState == PEMU_SELECT_CANCELLED) return KARATE_SELECT_CANCELLED;
    // A menu that could not be opened ends the choice as a cancel.
    if (!PemuSelect && PemuSelectState == 0) return KARATE_SELECT_CANCELLED;
    return KARATE_SELECT_PENDING;
}

PemuSlot* KarateSelectChoice(s32 side) {
    return side >= 0 && side < 2 ? PemuSelectResult[side] : nullptr;
}

s32 KarateSelectLowRow() {
    if (!PemuSelect) return 0;
    const PemuSelectSide& s = PemuSelect->side[0];
    return s.row >= 2 && s.column < 4 ? 1 : 0;
}

void KarateSelectDoneClear() {
    PemuSelectState = 0;
}

void KarateSelectRelease() {
    if (PemuSelect && PemuSelect->manager) TaskRelease(PemuSelect->manager);
}

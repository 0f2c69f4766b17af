// Race activity module ("pemu_race"): its begin and end routines are the race area's.
#include "src/Pemu/stg_race/al_race.h"
#include "src/module_table.h"

void PemuRaceModuleProlog() {
    RaceModuleProlog();
}

void PemuRaceModuleEnd() {
    RaceModuleEpilog();
}

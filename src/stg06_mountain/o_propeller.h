// PNP: the spinning propeller on a pole that a player lands on. A player falling onto it is
// thrown back up and outward; the impact pushes the propeller down its pole, from where it
// springs back (dust when it strikes its rest); the spin follows the up and down motion and the
// three blades turn with it.
// SET: position = foot of the pole (the propeller rests 19 above it), rotation y = heading,
// parameter 1 = how far (plus 50) above the rest height the propeller may rise.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// Kept in the task's TaskWork64 slot (allocated by the object).
struct PropellerWork {
    KZS_ANGLE spin;  // spin angle
    f32 spinSpeed;
    f32 baseY; // the SET y
    f32 riseSpeed;
    f32 recoilRate;
};
static_assert(sizeof(PropellerWork) == 20);

void PropellerCreate(Task* task);
void PropellerExec(Task* task);
void PropellerDisplay(Task* task);
void PropellerMarkDisplay(Task* task);
void PropellerDestroy(Task* task);
PropellerWork* PropellerWorkOf(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PropellerTextureLists[];

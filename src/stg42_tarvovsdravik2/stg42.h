// Stage 42, the hero's second race against the rival: no land, an endless straight course along
// +x built from floating platforms (o_ss2_dodai.h) with fire mines (o_ss2_fireball.h), player 2
// driven by "ControlDravik" (control_dravik2.h). The stage's per-frame routine starts player 1's
// miss when it falls below the course and keeps the placed objects repeating every 2400 units
// around player 1; the background draws a space scene that scrolls with the camera.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct StageFrame;
struct Task;
struct KZS_TEXTURE_LIST;

extern SetObjList Stage42Objects;
extern void* Stage42SetBlock;
extern Task* Stage42BgTask;

namespace stg42 {
enum : u16 {
    TYPE_DODAI = 24,
    TYPE_DODAIGEN = 25,
    TYPE_FIREBALL = 26,
    TYPE_COUNT = 27,
};
// The background's models are the data module's: the space structure, the planet, the star field
// and the two nebulae ("object_stg42_structure", "_planet", "_stars", "_nebula0", "_nebula1").
// The texture lists of the planet, the star field and the two nebulae (the background archive
// binds them by name; the structure's list is the data module's "texlist_stg42_structure").
extern KZS_TEXTURE_LIST* BgTextureLists[];

// Moves a SET x by multiples of 2400 into the window (centre - 1200, centre + 1200]; an x (or a
// centre) more than the reach off is returned as it is, said once.
inline constexpr f32 STAGE42_WRAP_REACH = 1.0e9f;
f32 Stage42WrapX(f32 x, f32 centre);
} // namespace stg42

void Stage42Prolog();
void Stage42Init();
void Stage42Free();
void Stage42Exec(Task* task);
void Stage42BgDisp(Task* task);

// The stage's texture tables as a set-up record (the rest of its set-up is its init's own).
extern const StageFrame* const Stage42Frame;

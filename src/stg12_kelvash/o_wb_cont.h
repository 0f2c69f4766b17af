// The sliding cargo platforms of the weapons base, which carry the walker: "CONTA" (sliding along
// its z) and "CONTC" (along its x) carry a container that a player's attack shoots off (twelve
// pieces, 20 points; the deck slides on broken and comes back broken), and "CONTB" is a bare
// deck that stops hard at its ends. Each slides between -p1 and +p1 of its place at top speed
// p2 + 0.1, starting toward +p1 and standing 31 frames after it reaches an end; "CONTA" and
// "CONTC" settle there on a spring and hum while they travel in one-player play. Also the slide
// and the carried land node that the truck shares.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    SLIDE_BACK = 2,           // action: heading toward -p1 (any other value: toward +p1)
    SLIDE_SETTLE_FRAMES = 30, // the turn comes when the settle count was above this
    CONT_POINTS = 20,
    CONT_BREAK_DONE = 60,
    CONT_PARTS = 12,
};

// A platform's work record (64-byte record slot): its land node and its slide offset in its own
// frame.
struct Stg12PlatformWork {
    KZS_OBJECT node;
    KZS_VECTOR offset;
};
static_assert(sizeof(Stg12PlatformWork) == 68);

// The speed of a slide (kept as a value in the 16-byte record slot).
f32 Stg12SlideSpeed(const Task* task);
void Stg12SlideSpeedSet(Task* task, f32 speed);
// One frame of a slide with spring ends along offset o: travelling, the speed grows by a tenth of
// the top speed up to it and o moves; past an end o stops there and the settling starts, which
// springs back toward the end and turns round when the settle count was above 30. A wreck only
// moves by its speed. True while travelling.
bool Stg12SlideSpring(TaskData1* d, f32 p1, f32 top, f32* o, f32* speed, bool wreck);
// Moves the land node to the frame applied to the offset, hands the move of this frame to both
// carry records (56-byte record slot) and sets status bit 0x100 while a player is within the node
// model's radius + reach of its centre.
void Stg12PlatformFollow(Task* task, KZS_OBJECT* node, const KZS_VECTOR& offset, f32 reach);

Stg12PlatformWork* Stg12PlatformWorkOf(const Task* task);
void Stg12ContACreate(Task* task);
void Stg12ContBCreate(Task* task);
void Stg12ContCCreate(Task* task);
void Stg12ContExec(Task* task);
void Stg12ContDisplay(Task* task);
void Stg12ContDestruct(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbContainerTextureLists[];

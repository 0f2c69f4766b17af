// The race's screen tasks: the rank, stamina (with the cheering) and time displays, the start,
// goal, congratulation and try-again signs, and the prize presenter.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct RaceTime;
struct KZS_SPRITE_FRAME;
struct KZS_TEXTURE_LIST;

enum : s32 {
    RACE_CHEER_COOLDOWN = 20,
    RACE_CHEER_COST = 2000,
    RACE_DRAIN_BASE = 18,
    RACE_SIGN_SPRITES = 69,
};

// The emotion-ball marks the race shows (the ball runs marks 1, 3, 4 and 5 only): the start mark
// for a surprise, the glad mark for a cheer or a wait, the downcast mark for a rest, a fall or a
// think.
enum : s32 { RACE_MARK_START = 1, RACE_MARK_GLAD = 4, RACE_MARK_DOWN = 5 };

extern KZS_SPRITE_FRAME RaceSignSprites[RACE_SIGN_SPRITES];

Task* RaceRankHudCreate(s32 slot);
Task* RaceStaminaHudCreate(s32 slot);
Task* RaceTimeHudCreate();
// The six digits the time display shows: minutes, seconds and hundredths (frames x 100 / 60).
void RaceTimeDigits(const RaceTime& t, s32 out[6]);
// Whether the time display shows the course record line.
s32 RaceRecordLineShown();
// The player (0-based pad index) whose creature runs in a multi-player race slot: slots 2 to 5
// are players 1 to 4; -1 for the other slots.
s32 RaceSlotPlayer(s32 slot);
// One frame of a stamina task's cheering and draining for its slot's creature (single form:
// player 1's newly pressed buttons).
void RaceStaminaStep(Task* task);
// The cheer boost of a slot's creature ends with the exhausted look.
void RaceBoostEnd(s32 slot);

Task* RaceStartManagerCreate();
Task* RaceGoalManagerCreate();
Task* RaceCongraManagerCreate();
Task* RaceTryAgainManagerCreate();
Task* RacePrizePresenterCreate(s32 prize, s32 form);

// The course map: its texture list (the course map's picture, then "map_all"), made at the race's
// set-up and released by the race's end or the map manager's, whichever comes first; the
// entrants' map positions (before the map's place on the screen); displays drawn so far.
extern KZS_TEXTURE_LIST RaceMapTexList;
extern f32 RaceMapPositions[8][2];
extern s32 RaceMapDraws;
void RaceMapTexCreate(s32 map);
void RaceMapTexRelease();
// The map manager and its drawing child; none without the map's texture list.
Task* RaceMapManagerCreate();

// The race's screen tasks: rank, stamina and cheering, time and course record; the start, goal,
// congratulation and try-again signs; the prize presenter.
#include "src/Pemu/stg_race/race_hud.h"

#include <cstring>

#include "port/texture_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_camera.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/Kzutil/kzmodel.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Runs the race's screen display as small tasks, each with an exec routine that steps its state
// and a display routine that draws from it. The create functions spawn them through Spawn, which
// puts the slot or variant in byte3. What is drawn depends on RaceMasterState and RaceType, read
// together with RaceEntrants. Two tasks also act on the race: the start sign sets master state 3
// and starts the entrants, and the stamina task turns cheers into a boost. The map pictures must
// be loaded by RaceMapTexCreate before RaceMapManagerCreate is called.
KZS_SPRITE_FRAME RaceSignSprites[RACE_SIGN_SPRITES];
KZS_TEXTURE_LIST RaceMapTexList;
// Positions relative to the map's corner; MapDisplay adds the corner when it draws.
f32 RaceMapPositions[RACE_ENTRANTS][2];

namespace {
// The multi-player race's HUD places, by race slot.
constexpr f32 kSlotAt[RACE_ENTRANTS][2] = {{40, 90},  {40, 127},  {40, 370},  {40, 407},
                                           {435, 90}, {435, 127}, {435, 370}, {435, 407}};

// The sign sprite table: 69 frames of 32 x 32 texels, eight to a row of the sign texture.
struct SpriteTable {
    SpriteTable() {
        for (s32 i = 0; i < RACE_SIGN_SPRITES; i++) {
            // Sprite 19, the digit 0, starts at u 96 and v 64.
            const s16 u = static_cast<s16>((i % 8) * 32), v = static_cast<s16>((i / 8) * 32);
            RaceSignSprites[i] = {32, 32, 16, 16, u, v, static_cast<s16>(u + 32), static_cast<s16>(v + 32), 0, 0};
        }
    }
} g_spriteTable;

void Sprite(s32 n, f32 x, f32 y, f32 depth, f32 sx = 1.0f, f32 sy = 1.0f) {
    // Callers may pass a number worked out from a rank: rank 0 gives -1 and simply draws nothing.
    if (n < 0 || n >= RACE_SIGN_SPRITES) return;
    AlSpriteDraw(RaceSignTexList(), RaceSignSprites, n, x, y, depth, sx, sy, 0, 0);
}

Task* Creature(s32 slot) {
    // Null means either a slot out of range or a place without a creature, so callers treat both
    // alike.
    return slot >= 0 && slot < RACE_ENTRANTS ? RaceEntrants[slot].task : nullptr;
}

// The callers fill in the display and free routines afterwards. byte3 holds 8 bits, and some tasks
// reuse it for a beat, a prize or a sign variant.
Task* Spawn(TaskRoutine exec, const char* name, s32 slot) {
    Task* t = TaskSpawn(TASK_DATA1, 2, exec, name);
    if (!t) return nullptr;
    t->data1->byte3 = static_cast<u8>(slot);
    return t;
}

// ---- Rank ----
void RankDisplay(Task* task) {
    const s32 slot = task->data1->byte3;
    const s32 shown = RaceEntrants[slot < RACE_ENTRANTS ? slot : 0].shownRank;
    if (RaceType == 5) {
        // The multi-player form shows the ranks in state 2 already, while the single form below
        // waits for state 3.
        if (RaceMasterState() != 2 && RaceMasterState() != 3) return;
        Sprite(shown - 1, kSlotAt[slot & 7][0], kSlotAt[slot & 7][1], -0.1f, 0.7f, 0.7f);
        return;
    }
    if (RaceMasterState() != 3) return;
    Sprite(shown - 1, 270.0f, 60.0f, -0.1f);
    // For types 3 and 4, level 3 is the set with a single opponent; the rank then stands without
    // sprite 8.
    const bool last = (RaceType == 2 && (RaceLevel == 10 || RaceLevel == 11)) ||
                      ((RaceType == 3 || RaceType == 4) && RaceLevel == 3);
    if (!last) Sprite(8, 294.0f, 67.0f, -0.1f);
}

// ---- Stamina ----
bool AfterGoal(Task* creature) {
    // Looks at the routine now at the head of the behaviour queue. An index outside 0 to 15 counts
    // as not yet past the goal. RaceStaminaStep uses this to refuse cheers after the finish.
    const PemuWork* w = PemuWorkOf(creature);
    const PemuBhvRoutine r = w->queue.index >= 0 && w->queue.index < 16 ? w->queue.routines[w->queue.index] : nullptr;
    return r == RaceGoalWalk || r == RaceGoalStop || r == RaceWinPose;
}

void StaminaExec(Task* task) {
    RaceStaminaStep(task);
}

// The stamina group of the single form is drawn at fixed places (name from (405, 87), bars
// from (397, 118)). The multi-player form draws the same group at 0.7 of its size beside the
// slot's rank, its top-left corner 24 right of and 15 above the slot's position, so that the
// groups of two slots 37 pixels apart do not overlap.
struct StaminaPlace {
    f32 x, y, scale;
    // Maps a single-form coordinate to the slot's group. For slot 0 in a multi-player race the
    // bar's right end 557 becomes 64 + 161 x 0.7 = 176.7. In the single form the origin and scale
    // cancel out and the value is unchanged.
    f32 X(f32 single) const { return x + (single - 396.0f) * scale; }
    f32 Y(f32 single) const { return y + (single - 87.0f) * scale; }
};

StaminaPlace StaminaPlaceOf(s32 slot) {
    if (RaceType != 5) return {396.0f, 87.0f, 1.0f};
    return {kSlotAt[slot & 7][0] + 24.0f, kSlotAt[slot & 7][1] - 15.0f, 0.7f};
}

void StaminaDisplay(Task* task) {
    const s32 slot = task->data1->byte3;
    Task* c = Creature(slot);
    if (!c) return;
    if (RaceType == 5 ? (RaceMasterState() != 2 && RaceMasterState() != 3) : RaceMasterState() != 3) return;
    const StaminaPlace at = StaminaPlaceOf(slot);
    const f32 k1 = at.scale;
    const RaceCreatureWork* r = RaceCreatureWorkOf(c);
    static const u8 kNoName[8] = {0x5F, 0x5F, 0x5F, 0x5F, 0, 0, 0, 0}; // ended: names are read up to 7
    const PemuSlot* s = PemuSlotOf(c);
    PemuNameDraw(2, at.X(405.0f), at.Y(87.0f), 18.0f * k1, 18.0f * k1, 0xFFFFFFFFu, s && s->name[0] ? s->name : kNoName,
                 0);
    Sprite(17, at.X(396.0f), at.Y(110.0f), -1.2f, 1.5f * k1, 1.5f * k1);
    // 160 pixels stand for 20000 stamina, and more is shown as further bars laid over the first. A
    // stamina of 25000 gives 200: one whole bar and 40 pixels of the next colour.
    const s32 level = r->stamina * 160 / 20000;
    const s32 whole = level / 160, part = level % 160;
    const s32 targetPart = (r->staminaTarget * 160 / 20000) % 160;
    static const u32 kBar[3] = {0xFFFF9F00u, 0xFFFFFF00u, 0xFF00FF00u};
    // The third colour is the last; beyond it the bar starts again from the left in the same
    // colour.
    const s32 k = whole < 0 ? 0 : whole > 2 ? 2 : whole;
    const f32 top = at.Y(118.0f), bottom = at.Y(129.0f);
    // The completed bar of the previous colour lies behind the current one, so the part not yet
    // filled shows that colour.
    if (k > 0) AlRectFill(kBar[k - 1], at.X(397.0f), top, at.X(557.0f), bottom, -1.3f);
    AlRectFill(kBar[k], at.X(397.0f), top, at.X(397.0f + static_cast<f32>(part)), bottom, -1.25f);
    if (r->stamina != 0) {
        // Marks in red what is about to drain. A target part larger than the current part means
        // the target lies in a lower bar, so the red starts at the left edge: 25000 draining to
        // 19000 has parts 40 and 152. This relies on the target not exceeding the stamina, which
        // RaceStaminaStep ensures.
        const s32 from = targetPart > part ? 0 : targetPart;
        AlRectFill(0xFFFF0000u, at.X(397.0f + static_cast<f32>(from)), top, at.X(397.0f + static_cast<f32>(part)),
                   bottom, -1.2f);
    }
    // The flag is set by a cheer and cleared when the drain ends, so the label changes colour
    // while the boost lasts.
    if (PemuWorkOf(c)->flags & 0x100) {
        AlSpriteColourSet(1.0f, 1.0f, 1.0f, 0.0f);
    } else {
        AlSpriteColourSet(1.0f, 0.2f, 0.6f, 1.0f);
    }
    for (s32 n = 42; n <= 44; n++)
        Sprite(n, at.X(396.0f), at.Y(124.0f), -1.1f, k1, k1);
    // A black copy one pixel to the right and further back serves as a shadow.
    AlSpriteColourSet(1.0f, 0.0f, 0.0f, 0.0f);
    for (s32 n = 42; n <= 44; n++)
        Sprite(n, at.X(397.0f), at.Y(124.0f), -1.15f, k1, k1);
    // The sprite colour stays set between draws; without this reset the next sprites would be
    // tinted black and transparent.
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- Time ----
RaceTime g_record;
// Tells whether g_record holds a record to show. TimeDisplay and RaceRecordLineShown both read it.
s32 g_recordValid;

void Digits(const RaceTime& t, f32 x, f32 y) {
    s32 d[6];
    RaceTimeDigits(t, d);
    // Three pairs of digits, with gaps at 89 and 126 for the separators that TimeDisplay draws.
    // Digit sprites start at 19, so a 7 is sprite 26.
    const f32 at[6] = {66, 79, 102, 115, 137, 150};
    for (s32 i = 0; i < 6; i++)
        Sprite(19 + d[i], x + at[i], y, -0.1f);
}

void TimeExec(Task* task) {
    if (RaceMasterState() == 12) TaskRetire(task);
}

void TimeDisplay(Task*) {
    if (RaceMasterState() == 12) return;
    // Moves both the clock and the record line down once the state has passed 6.
    const f32 drop = RaceMasterState() > 6 ? 26.0f : 0.0f;
    Sprite(18, 396.0f, 48.0f + drop, -0.1f);
    Sprite(29, 396.0f + 89.0f, 48.0f + drop, -0.1f);
    Sprite(29, 396.0f + 126.0f, 48.0f + drop, -0.1f);
    Digits(RaceClock, 396.0f, 48.0f + drop);
    if (!g_recordValid) return;
    AlSpriteColourSet(1.0f, 0.4f, 0.4f, 1.0f);
    Sprite(30, 396.0f, 66.0f + drop, -0.1f);
    AlSpriteColourSet(1.0f, 0.6f, 0.6f, 0.6f);
    Sprite(41, 396.0f + 89.0f, 66.0f + drop, -0.1f);
    Sprite(41, 396.0f + 126.0f, 66.0f + drop, -0.1f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    Digits(g_record, 396.0f, 66.0f + drop);
}

void TimeFree(Task*) {
    // The record lives outside the task, so it is cleared here; otherwise RaceRecordLineShown
    // would still report a line after the display is gone.
    g_record = {0, 0, 0};
    g_recordValid = 0;
}

// ---- Signs: action byte the stage, timer word the stage timer, scale.x the alpha, scale.y the
// scale, byte3 the beat ----
void Grow(TaskData1* d) {
    d->scale.x += 0.1f;
    if (d->scale.x > 1.0f) d->scale.x = 1.0f;
    // From 0.2 the sign reaches full size in about eight frames and then creeps on. SignDraw caps
    // the drawn size at 1, so the creeping is not visible.
    d->scale.y += d->scale.y < 1.0f ? 0.1f : 0.005f;
}

// The fading stage: 1 when the sign is gone.
bool Fade(Task* task) {
    TaskData1* d = task->data1;
    // Full alpha is gone in about ten frames, after which the task retires itself.
    d->scale.x -= 0.1f;
    d->scale.y += 0.005f;
    if (d->scale.x < 0.0f) {
        TaskRetire(task);
        return true;
    }
    return false;
}

void SignDraw(s32 n, TaskData1* d, f32 depth, f32 y = 220.0f, f32 heightScale = 1.0f) {
    // Restores the colour after drawing, so a fading sign does not fade the sprites that follow
    // it.
    const f32 s = d->scale.y > 1.0f ? 1.0f : d->scale.y;
    AlSpriteColourSet(d->scale.x, 1.0f, 1.0f, 1.0f);
    Sprite(n, 320.0f, y, depth, s, s * heightScale);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

// Goes through stages 0, 4, 5 and 6: the first sign lasts one beat, the second another, then the
// second fades. StartDisplay picks the sprites by the same stage numbers.
void StartExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case 0:
        // The beat is read once and kept in byte3 so that both signs last equally long. It has to
        // fit in 8 bits.
        d->byte3 = static_cast<u8>(RaceBeat());
        d->timer = d->byte3;
        d->scale.x = 0.0f;
        d->scale.y = 0.2f;
        d->action = 4;
        break;
    case 4:
        Grow(d);
        if (--d->timer <= 0) {
            d->timer = d->byte3;
            // Alpha and scale go back to their starting values so that the second sign grows in
            // like the first.
            d->scale.x = 0.0f;
            d->scale.y = 0.2f;
            // State 3 is what makes the single-form rank and stamina appear and lets cheers count,
            // so these begin together with the second sign.
            RaceMasterStateSet(3);
            RaceStartAll();
            d->action = 5;
        }
        break;
    case 5:
        Grow(d);
        if (--d->timer <= 0) d->action = 6;
        break;
    default: Fade(task); break;
    }
}

void StartDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (d->action == 4) {
        SignDraw(12, d, -1.15f);
        SignDraw(13, d, -1.15f);
    } else if (d->action == 5 || d->action == 6) {
        SignDraw(9, d, -1.15f);
        SignDraw(10, d, -1.15f);
    }
}

void GoalExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case 0:
        d->scale.x = 0.0f;
        d->scale.y = 0.2f;
        // Three seconds, at the 60 frames a second that RaceTimeDigits also assumes.
        d->timer = 180;
        d->action = 1;
        break;
    case 1:
        Grow(d);
        if (--d->timer <= 0) d->action = 2;
        break;
    default: Fade(task); break;
    }
}

void GoalDisplay(Task* task) {
    if (task->data1->action == 1 || task->data1->action == 2) SignDraw(11, task->data1, -1.15f);
}

// Congratulation (byte3 0) and try-again (byte3 1) share their stages.
void EndSignExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case 0:
        // Together with the frame spent in this stage the sign begins on the 571st call, the same
        // call on which PrizeExec leaves its wait if both tasks start together and its timer
        // starts at 0.
        d->timer = 570;
        d->action = 1;
        break;
    case 1:
        if (--d->timer <= 0) {
            d->scale.x = 0.0f;
            d->scale.y = 0.2f;
            // Try-again stays for five seconds and congratulation for six, before the fade.
            d->timer = d->byte3 ? 300 : 360;
            d->action = 2;
        }
        break;
    case 2:
        Grow(d);
        if (--d->timer <= 0) d->action = 3;
        break;
    default: Fade(task); break;
    }
}

void EndSignDisplay(Task* task) {
    TaskData1* d = task->data1;
    // Nothing is drawn during the long wait of stages 0 and 1.
    if (d->action != 2 && d->action != 3) return;
    if (d->byte3) {
        SignDraw(16, d, -11.25f, 220.0f, 0.8f);
    } else {
        SignDraw(14, d, -11.25f, 200.0f);
        SignDraw(15, d, -11.25f, 200.0f);
    }
}

// ---- Prize presenter: action the stage, timer the stage timer, scale.y the scale, ang[1] the
// spin, byte3 the prize, index the form ----
void PrizeExec(Task* task) {
    TaskData1* d = task->data1;
    // Turns in every stage, the wait included. At 65536 units to a turn this is one turn in 128
    // frames.
    d->ang[1] += 0x200;
    switch (d->action) {
    case 0:
        if (++d->timer >= 571) {
            d->timer = 0;
            d->action = 1;
        }
        break;
    case 1:
        // Full size takes 13 frames: twelve steps reach 0.96 and the next is cut back to 1.
        d->scale.y += 0.08f;
        if (d->scale.y >= 1.0f) {
            d->scale.y = 1.0f;
            d->action = 2;
        }
        break;
    case 2:
        // Stage 1 leaves the timer at 0, so this counts frames at full size. The test for exactly
        // 30 starts the music once, half a second in, and the prize stays for 331 frames.
        if (++d->timer == 30) StageMusicStart("pemu_r_item_get.adx");
        if (d->timer >= 331) d->action = 3;
        break;
    case 3:
        d->scale.y -= 0.08f;
        if (d->scale.y <= 0.0f) {
            // A scale of 0 keeps PrizeDisplay from drawing. The task itself stays alive in stage
            // 4, which does nothing.
            d->scale.y = 0.0f;
            d->action = 4;
        }
        break;
    default: break;
    }
}

// The prize models: the creature prizes (form 0) and the garden prizes (form 1).
const char* const kPrizeModels[2][12] = {
    {"object_race_prize_pemu00", "object_race_prize_pemu01", "object_race_prize_pemu02", "object_race_prize_pemu03",
     "object_race_prize_pemu04", "object_race_prize_pemu05", "object_race_prize_pemu06", "object_race_prize_pemu07",
     "object_race_prize_pemu08", "object_race_prize_pemu09", "object_race_prize_pemu10", "object_race_prize_pemu11"},
    {"object_race_prize_garden00", "object_race_prize_garden01", "object_race_prize_garden02",
     "object_race_prize_garden03", "object_race_prize_garden04", "object_race_prize_garden05",
     "object_race_prize_garden06", "object_race_prize_garden07", "object_race_prize_garden08",
     "object_race_prize_garden09", "object_race_prize_garden10", "object_race_prize_garden11"}};
// Indexed in step with kPrizeModels, so a new prize has to be added to both and to the limit in
// PrizeDisplay.
DataExportCache g_prizeModels[2][12];
constexpr f32 kPrizeDistance = 12.0f; // how far in front of the camera the prize turns

// The prize turns in front of the current camera, 3.8 below its axis, at 0.8 x its scale, while
// its stage is not 0, the master state is below 10 and the scale is above 0.001.
void PrizeDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (!d || d->action == 0 || RaceMasterState() >= 10 || d->scale.y <= 0.001f) return;
    const s32 form = d->index ? 1 : 0, prize = d->byte3;
    // byte3 can hold up to 255 while the tables have 12 entries, so this must come before the
    // lookup.
    if (prize >= 12) {
        GameLogRefuse("race prize", "race: prize %d has no model; none is shown", prize);
        return;
    }
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_prizeModels[form][prize], kPrizeModels[form][prize],
                                                          "prize presenter"));
    // The model is tested before the push, so a missing model leaves the matrix stack untouched.
    // Anything added below must still reach the pop.
    if (!model || !kzPushMatrix()) return;
    *kzMatrixStack.current = kzUnitMatrix; // the camera's own space (negative depth in front)
    const KZS_VECTOR at = {0.0f, -3.8f, -kPrizeDistance};
    RaceArchiveObjectDraw(model, 3, at, d->ang[1], 0.8f * d->scale.y, 0);
    kzPopMatrix();
}

// Exec routine for tasks that only draw.
void Nothing(Task*) {}

// ---- Course map: the manager turns ang[1] and converts the entrants' positions; its child draws
// the map, byte3 the highlighted slot ----
void MapExec(Task* task) {
    task->data1->ang[1] += 0x800;
    for (s32 k = 0; k < RACE_ENTRANTS; k++) {
        Task* c = Creature(k);
        // An empty place keeps its old coordinates, and MapDisplay skips it because there is no
        // creature.
        if (!c || !c->data1) continue;
        const KZS_VECTOR& p = PemuWorkOf(c)->common.pos;
        // World x -260 and z -660 map to the point (5, 8), at 0.112 pixels per unit. The start of
        // course map 0, x 285 and z -209, comes out at about (66.0, 58.5).
        RaceMapPositions[k][0] = (p.x + 260.0f) * 0.112f + 5.0f;
        RaceMapPositions[k][1] = (p.z + 660.0f) * 0.112f + 8.0f;
    }
}

void MapPicture(s32 entry, f32 x, f32 y, f32 alpha, f32 depth) {
    // Shows a 256 x 256 texel picture at 128 x 128; entry picks the picture in the texture list.
    // The colour is left at the given alpha, and MapDisplay sets it back after its two pictures.
    const KZS_SPRITE_FRAME frame{128, 128, 0, 0, 0, 0, 256, 256, static_cast<s16>(entry), 0};
    AlSpriteColourSet(alpha, 1.0f, 1.0f, 1.0f);
    AlSpriteDraw(&RaceMapTexList, &frame, 0, x, y, depth, 1.0f, 1.0f, -1, -1);
}

void MapDisplay(Task* task) {
    // No entries means the pictures failed to load or were released.
    if (!RaceMapTexList.entries) return;
    if (RaceMasterState() != 2 && RaceMasterState() != 3) return;
    RaceMapDraws++;
    const f32 x = RaceType == 5 ? 240.0f : 20.0f, y = 30.0f;
    // Entry 1, the general map, lies behind at half alpha, with the picture of this course over
    // it.
    MapPicture(1, x, y, 0.5f, -1.5f);
    MapPicture(0, x, y, 1.0f, -1.4f);
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    const s32 mine = task->data1->byte3;
    for (s32 k = 0; k < RACE_ENTRANTS; k++) {
        if (!Creature(k)) continue;
        //! The marks follow the map to its multi-player place rather than staying at x 20.
        const f32 mx = RaceMapPositions[k][0] + x, my = RaceMapPositions[k][1] + y;
        // The highlighted slot uses its own set of marks and lies in front. The others get
        // slightly different depths so that marks at the same spot do not share one. The highest
        // number used is 61 + 7 = 68, the last sprite of the table.
        if (k == mine) {
            Sprite(53 + k, mx, my, -1.1f);
        } else {
            Sprite(61 + k, mx, my, -1.3f - 0.01f * static_cast<f32>(k));
        }
    }
}

void MapFree(Task* task) {
    // The child goes first because it draws with the textures released next.
    TaskReleaseChildren(task);
    RaceMapTexRelease();
}
} // namespace

s32 RaceMapDraws;

// Releases the earlier pictures first, so it can be called again for another course. A bad map
// number or a failed allocation leaves the list empty, and then RaceMapManagerCreate makes no
// task.
void RaceMapTexCreate(s32 map) {
    RaceMapTexRelease();
    RaceMapDraws = 0;
    static const char* const kPictures[10] = {"map_swim_s", "map_fly_s", "map_run_s", "map_power_s", "map_swim",
                                              "map_fly",    "map_run",   "map_power",   "map_il",   "map_long"};
    if (map < 0 || map > 9) {
        GameLogWarn("race: course map %d has no map picture; no course map is shown", map);
        return;
    }
    auto* entries = static_cast<KZS_TEXTURE_NAME*>(MEM_ALLOC(2 * sizeof(KZS_TEXTURE_NAME)));
    if (!entries) return;
    // The order matters: MapDisplay draws entry 0 as the course and entry 1 as the general map.
    entries[0] = {kPictures[map], 0, nullptr};
    entries[1] = {"map_all", 0, nullptr};
    RaceMapTexList = {entries, 2};
    TexListLoadPak(&RaceMapTexList);
}

void RaceMapTexRelease() {
    if (!RaceMapTexList.entries) return;
    // The textures go before the entries that describe them. Clearing the list afterwards makes a
    // second call do nothing, which matters because both RaceMapTexCreate and MapFree call this.
    kzReleaseTextureList(&RaceMapTexList);
    MEM_FREE(RaceMapTexList.entries);
    RaceMapTexList = {nullptr, 0};
}

Task* RaceMapManagerCreate() {
    if (!RaceMapTexList.entries) return nullptr;
    Task* t = Spawn(MapExec, "ALR_ZQV_MapManagerExecutor", 0);
    if (!t) return nullptr;
    t->dest = MapFree;
    // The manager keeps the positions up to date and the child draws them. If the child cannot be
    // made the manager is still returned, and no map appears.
    Task* child = TaskSpawnChild(TASK_DATA1, Nothing, t);
    if (child && child->data1) {
        child->data1->byte3 = 0;
        child->disp2 = MapDisplay;
    }
    return t;
}


void RaceTimeDigits(const RaceTime& t, s32 out[6]) {
    // Turns frames at 60 a second into hundredths, rounding down: 45 frames give 75 and 59 give
    // 98. A time of 1 minute, 23 seconds and 45 frames becomes the digits 0 1 2 3 7 5.
    const s32 hundredths = t.frames * 100 / 60;
    out[0] = t.minutes / 10 % 10;
    out[1] = t.minutes % 10;
    out[2] = t.seconds / 10 % 10;
    out[3] = t.seconds % 10;
    out[4] = hundredths / 10 % 10;
    out[5] = hundredths % 10;
}

s32 RaceRecordLineShown() {
    return g_recordValid;
}

// Clears the boost flag as well as the stamina, so the closing test in RaceStaminaStep does not
// fire and put the default face back over the exhausted one. A target still above 0 is pulled down
// on the next step.
void RaceBoostEnd(s32 slot) {
    Task* c = Creature(slot);
    if (!c) return;
    RaceCreatureWork* r = RaceCreatureWorkOf(c);
    r->stamina = 0;
    PemuWorkOf(c)->flags &= ~0x100u;
    PemuEyeSet(-1, 0, c);
    PemuEmoteSet(c, 0, 0);
}

s32 RaceSlotPlayer(s32 slot) {
    // Slots 2 to 5 are the players' places, giving players 0 to 3; the rest have no player.
    return slot >= 2 && slot <= 5 ? slot - 2 : -1;
}

// Runs once per frame for one slot. A cheer lowers staminaTarget and sets flag 0x100, stamina then
// drains towards the target, and the flag is cleared when they meet. The drain goes on outside
// state 3, but cheers and the cooldown do not.
void RaceStaminaStep(Task* task) {
    TaskData1* d = task->data1;
    const s32 slot = d->byte3;
    Task* c = Creature(slot);
    if (!c) return;
    PemuWork* w = PemuWorkOf(c);
    RaceCreatureWork* r = RaceCreatureWorkOf(c);
    if (RaceMasterState() == 3) {
        if (d->timer > 0) {
            d->timer--;
        } else {
            bool pressed = false;
            if (RaceType != 5) pressed = (PadPress[0] & 4u) != 0;
            else pressed = (PadHistoryPress(RaceSlotPlayer(slot)) & 4u) != 0; // players 1 and 2 only
            if (pressed && !AfterGoal(c)) {
                // Without stamina a cheer still gives the sound and the camera request, but costs
                // nothing and starts no cooldown. Its boost ends in the same call, because target
                // and stamina are both 0.
                if (r->stamina != 0) {
                    d->timer = RACE_CHEER_COOLDOWN;
                    r->staminaTarget -= RACE_CHEER_COST;
                    if (r->staminaTarget < 0) r->staminaTarget = 0;
                    PemuEmoteSet(c, RACE_MARK_GLAD, 90);
                    PemuEyeSet(-1, 0, c);
                }
                static const s32 kCheer[4] = {16392, 16391, 16401, 16400};
                if (!GardenAreaChanging()) SeStart(kCheer[slot % 4], nullptr, 0, 40);
                RaceCameraRequest = slot;
                w->flags |= 0x100;
            }
        }
    }
    // Keeps the target at or below the stamina, so stamina can only fall in this function.
    // StaminaDisplay relies on this when it draws the red part.
    if (r->staminaTarget > r->stamina) r->staminaTarget = r->stamina;
    if (r->staminaTarget < r->stamina) {
        // A wider gap drains faster: a gap of 3000 adds 3 to the base drop.
        const s32 drop = (r->stamina - r->staminaTarget) / 1000 + RACE_DRAIN_BASE;
        // A drop that would take the stamina to 0 or past it ends the boost with the exhausted look.
        if (r->stamina == 0 || drop <= 0 || drop >= r->stamina) {
            RaceBoostEnd(slot);
        } else {
            r->stamina -= drop;
            // The last step may overshoot, so it stops exactly on the target and the test for
            // equality below can succeed.
            if (r->stamina < r->staminaTarget) r->stamina = r->staminaTarget;
        }
    }
    if (r->staminaTarget == r->stamina && (w->flags & 0x100)) {
        w->flags &= ~0x100u;
        PemuEyeSet(-1, 0, c);
        PemuMouthDefault(c);
    }
}

Task* RaceRankHudCreate(s32 slot) {
    Task* t = Spawn(Nothing, "ALR_ZQV_RankManagerExecutor", slot);
    if (t) t->disp2 = RankDisplay;
    return t;
}

Task* RaceStaminaHudCreate(s32 slot) {
    // The creatures must exist already, so this has to come after RaceEntrantsCreate. The check
    // also avoids a task for an empty place.
    if (!Creature(slot)) return nullptr;
    Task* t = Spawn(StaminaExec, "ALR_ZQV_StaminaManagerExecutor", slot);
    if (t) t->disp2 = StaminaDisplay;
    return t;
}

Task* RaceTimeHudCreate() {
    Task* t = Spawn(TimeExec, "ALR_ZQV_TimeManagerExecutor", 0);
    if (!t) return nullptr;
    t->disp2 = TimeDisplay;
    t->dest = TimeFree;
    // Cleared before the lookup, so a race without a record does not show the one from the race
    // before.
    g_recordValid = 0;
    u8 rec[RACE_RECORD_BYTES];
    if (RaceType <= 1 && RaceRecordCopy(GardenRecordCurrent()->raceBlock, RaceCourseIndex, rec)) {
        // Byte 0 tells whether a time is stored, and the next three bytes hold it. Only race types
        // 0 and 1 look for a course record.
        if (rec[0]) {
            g_record = {rec[1], rec[2], rec[3]};
            g_recordValid = 1;
        }
    }
    return t;
}

Task* RaceStartManagerCreate() {
    Task* t = Spawn(StartExec, "ALR_ZQV_StartManagerExecutor", 0);
    if (t) t->disp2 = StartDisplay;
    return t;
}

Task* RaceGoalManagerCreate() {
    Task* t = Spawn(GoalExec, "ALR_ZQV_GoalManagerExecutor", 0);
    if (t) t->disp2 = GoalDisplay;
    return t;
}

Task* RaceCongraManagerCreate() {
    Task* t = Spawn(EndSignExec, "ALR_ZQV_CongraManagerExecutor", 0);
    if (t) t->disp2 = EndSignDisplay;
    return t;
}

Task* RaceTryAgainManagerCreate() {
    // The 1 ends up in byte3, where the shared sign routines take it as the try-again variant.
    Task* t = Spawn(EndSignExec, "ALR_ZQV_TryAgainManagerExecutor", 1);
    if (t) t->disp2 = EndSignDisplay;
    return t;
}

Task* RacePrizePresenterCreate(s32 prize, s32 form) {
    Task* t = Spawn(PrizeExec, "ToyPresenterExecutor", prize);
    if (!t) return nullptr;
    // Any form other than 0 selects the garden models. The prize number is in byte3 through Spawn,
    // and PrizeDisplay checks its range.
    t->data1->index = static_cast<u8>(form);
    t->disp = PrizeDisplay;
    return t;
}

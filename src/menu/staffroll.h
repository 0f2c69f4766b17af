// The staff roll: the credits scrolling up the screen and, in the story endings, a timed series of
// still pictures of the finished story at the upper left. The ending mode and the last story's
// closing cut-scene run it.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { STAFF_ROLL_LINES = 549, STAFF_ROLL_LINE_PITCH = 40 };
enum : s32 { STAFF_ROLL_TEXT_ONLY = 0, STAFF_ROLL_HERO = 1, STAFF_ROLL_DARK = 2 };

struct StaffRollLine {
    s32 kind;      // 0 empty, 1 text in glyph set 1, 2 text in glyph set 2, 3-9 a picture
    f32 colour[4]; // the sprite constant colour while drawing the text (alpha, red, green, blue)
    const char* text;
};
// The roll's 549 lines.
const StaffRollLine* StaffRollLines();

struct StaffRollTimelineEntry {
    s32 start;   // first frame of the entry
    s32 picture; // -1 none
};
// The picture timeline of a variant (1 hero, 2 dark), ended by the start frame 216000.
const StaffRollTimelineEntry* StaffRollTimeline(s32 variant);

struct StaffRollState {
    s32 variant;
    f32 scroll; // y of line 0
    f32 speed;  // pixels a frame
    f32 frameCount;
    s32 picture; // current picture, -1 none
    f32 pictureFade;
    s32 endCount;
    Task* task;
};
extern StaffRollState StaffRoll;
extern s32 StaffRollRunning;

void StaffRollLoad(s32 variant);
void StaffRollStart();
void StaffRollUnload();
// The width a text line takes in its glyph set (gaps of 12 for characters without a glyph).
f32 StaffRollLineWidth(s32 set, const char* text);

// Emblem screen (module "EMBLEMGET") and the emblem-get display it shows: the emblem count
// ticking from the number last shown to the current one, then the congratulations pages of the
// queued unlock notices.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// 1 from the start of the emblem-get display until the display (without notices) or the
// congratulations screen has ended; every starter waits for it to drop to 0.
extern s32 EmblemScreenBusy;

enum : s32 {
    EMBLEM_MOTION_FRAMES = 120,                          // frames of the emblem model's motion
    EMBLEM_COUNT_SWITCH = EMBLEM_MOTION_FRAMES + 60,     // the new count shows from this frame on
    EMBLEM_FADE_OUT_START = EMBLEM_MOTION_FRAMES + 180,  // the screen fades out from here ...
    EMBLEM_SPARKLE_END = EMBLEM_MOTION_FRAMES + 240,     // ... to here, where the sparkles stop too
    EMBLEM_GET_FRAMES = EMBLEM_MOTION_FRAMES + 240 + 60, // the display ends at this frame
    UNLOCK_NOTICE_COUNT = 20,                            // notice ids 0-19
    CONG_PAGE_FRAMES = 300,                              // frames a notice page is shown
    SE_EMBLEM_COUNT = 0x8006,                            // the count's tick
};

// Emblem-get state.
struct EmblemGetState {
    Task* task;           // the display task, null when none runs
    u32 counter;          // logic steps since the start
    f32 motionFrame;      // the emblem model's motion frame
    s32 sparkleAngle;     // 16-bit angle units; kept between runs
    s32 shown;            // the number drawn on the last displayed frame
    KZS_VECTOR lightFrom; // the point the light shines from (the latest sparkle)
    s32 sparkled;         // set once a sparkle has been spawned
};
extern EmblemGetState EmblemGet;

// Congratulations state.
struct CongState {
    s32 slot;   // current notice slot 0-3
    s32 page;   // current page of that notice
    s32 timer;  // frames left on the page
    s32 scroll; // the rainbow band's scroll, +3 a step
};
extern CongState Cong;

// A notice: its menu texts (page count of them) and whether it earns the banner pictures.
struct UnlockNotice {
    s32 messages[2];
    s32 pageCount;
    s32 banner;
};
extern const UnlockNotice UnlockNoticeTable[UNLOCK_NOTICE_COUNT];

// Starts the emblem-get display (no task when it cannot be made; EmblemScreenBusy stays 0 then).
void EmblemGetStart();
// Starts the congratulations screen (no task when it cannot be made; EmblemScreenBusy drops to 0).
void CongStart();
// The digit count and the x of each digit of the emblem number as drawn at y 350.
s32 EmblemDigitLayout(s32 number, s32 digits[3], f32 xs[3]);
void EmblemDigitDraw(s32 digit, f32 scale, const KZS_VECTOR* point);

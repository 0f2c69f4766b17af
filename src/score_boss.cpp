// Boss-attack times: every cleared battle of a boss-attack course appends its time; after the
// last battle the total screen ("execTotalBossScore") lists them with the course total and
// records it as a best time.
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

// Collects battle times in BossTimeList and turns them into a stepped screen of rows.
// BossTimeRecord fills the next free entry, and BossTotalStart sums the entries into groups and a
// grand total, updates the record and resets the screen counters. The task it spawns runs
// BossTotalExec as a state machine over data1->action, which raises BossTotalRows and then sets
// BossTotalCourse. BossTotalDisplay reads those globals to decide how much to draw, and
// BossTotalEnd releases the textures.
BossTimeListRec BossTimeList;
u8 BossAttackCleared[3];
// Gate for BossTotalDisplay: set once the textures have been requested, cleared when the screen
// finishes or the task ends.
u8 BossTotalActive;
// BossTotalRows is the number of rows on show. BossTotalCourse stays -1 until the total line may
// appear, so it also serves as that line's switch.
s32 BossTotalTimer, BossTotalRows, BossTotalCourse = -1;

namespace {

KZS_TEXTURE_NAME BossResultNames[1] = {{"boss_result_moji", 0, nullptr}};

enum : u32 { PAD_A = 0x4, PAD_START = 0x8 };

// Adds field by field without carrying, so seconds and hundredths can pass their limits until
// Normalise is called on the sum.
void Add(BossTimeEntry* total, const BossTimeEntry& e) {
    total->minutes += e.minutes;
    total->seconds += e.seconds;
    total->hundredths += e.hundredths;
}

// Carries hundredths into seconds and seconds into minutes; 100 minutes or more is 99:59:99.
void Normalise(BossTimeEntry* t) {
    // Both carries must come before the remainders are taken below. For example 1:118:250 becomes
    // 120 seconds, then 3 minutes, and ends as 3:00:50.
    t->seconds += t->hundredths / 100;
    t->minutes += t->seconds / 60;
    if (t->minutes >= 100) {
        t->minutes = 99;
        t->seconds = 59;
        t->hundredths = 99;
    } else {
        t->seconds %= 60;
        t->hundredths %= 100;
    }
}

void LabelDraw(s32 id, f32 y) {
    if (id < 0 || id > 20) return; //! label ids come from the time list; others draw nothing
    KZS_SPRITE_FRAME frame = {255, 17, 0, 0, 0, (s16)(10 * id), 255, (s16)(10 * id + 17), 0, 0};
    KZS_SPRITE s = {};
    s.pos = {136.0f, y, 2.0f};
    s.scaleX = s.scaleY = 1.0f;
    s.texlist = &BossResultTexList;
    s.frames = &frame;
    kzDrawSprite2D(0, &s, 2.0f, SPRITE_BLEND_2D);
}

} // namespace

KZS_TEXTURE_LIST BossResultTexList = {BossResultNames, 1};

// Gives the label number for a battle. The stages with two labels pick by the player's character,
// where 0, 2, 4 and 6 form one side and every other value the other; stages 60 to 67 have one
// label whoever plays. Any other stage gives -1.
s32 BossLabelId(s32 stage, s32 player1Char) {
    const bool side0 = player1Char == 0 || player1Char == 2 || player1Char == 4 || player1Char == 6;
    switch (stage) {
    case 19:
        return side0 ? 2 : 11;
    case 20:
        return side0 ? 1 : 9;
    case 29:
        return side0 ? 6 : 13;
    case 33:
        return side0 ? 5 : 12;
    case 42:
        return side0 ? 7 : 14;
    case 60:
        return 0;
    case 61:
        return 8;
    case 62:
        return 10;
    case 63:
        return 3;
    case 64:
    case 67:
        return 4;
    case 65:
        return 15;
    case 66:
        return 16;
    default:
        return -1;
    }
}

void BossTimeRecord() {
    BossTimeListRec& l = BossTimeList;
    // The list holds 18 entries; a time beyond that is dropped, which keeps the write below inside
    // the array.
    if (l.count < 0 || l.count >= 18) return;
    BossTimeEntry& e = l.entries[l.count];
    const s32 id = BossLabelId(StageNumber, Player1Char);
    // A stage without a label leaves the entry's id as it was, but its time is still stored and
    // counted.
    if (id >= 0) e.id = id;
    e.minutes = TimeMinutes;
    e.seconds = TimeSeconds;
    e.hundredths = HudHundredths(TimeFrames);
    l.count++;
}

// Sums n entries from `first`, stopping at the end of the list. It goes by position and does not
// look at the list's count, so the caller must know which slots form a group.
void BossTimeSum(s32 n, s32 first, BossTimeEntry* total) {
    total->minutes = total->seconds = total->hundredths = 0;
    for (s32 i = first; i < first + n && i < 18; i++)
        Add(total, BossTimeList.entries[i]);
    Normalise(total);
}

void BossTotalStart() {
    BossTimeListRec& l = BossTimeList;
    l.groups[0].id = 17;
    l.groups[1].id = 18;
    l.groups[2].id = 19;
    const u8 story = Progress.currentStory;
    // Story 13 selects course 1, story 14 course 2, and any other story course 0. The number
    // indexes both BossAttackCleared and the groups.
    const s32 course = story == 13 ? 1 : story == 14 ? 2 : 0;
    Task* task = TaskSpawn(TASK_DATA1, 0, BossTotalExec, "execTotalBossScore");
    if (task) {
        task->data1->action = 0;
        task->data1->index = (u8)course;
    } else {
        // The course is recorded and saved all the same; only its screen is not shown.
        GameLogWarn("boss attack: no memory for the total screen");
    }
    BossAttackCleared[course] = 1;
    // Entries 0 to 7, 8 to 15 and 16 to 17 form the three groups.
    BossTimeSum(8, 0, &l.groups[0]);
    BossTimeSum(8, 8, &l.groups[1]);
    BossTimeSum(2, 16, &l.groups[2]);
    BossTimeEntry grand = {};
    // The groups are already capped, so adding to one at 99:59:99 carries to 100 minutes or more
    // and is capped again.
    for (const BossTimeEntry& g : l.groups)
        Add(&grand, g);
    Normalise(&grand);
    l.minutes = grand.minutes;
    l.seconds = grand.seconds;
    l.hundredths = grand.hundredths;
    // Course 2 is timed over all three groups; courses 0 and 1 are recorded by their own group of
    // eight alone.
    const BossTimeEntry& rec = course == 2 ? grand : l.groups[course];
    // The arguments run hundredths, minutes, seconds. This comes before SaveImageBuild so that the
    // save image is built after the record has changed.
    BossAttackTimeRecord(course, rec.hundredths, rec.minutes, rec.seconds);
    CardWarnRequest = 0;
    SaveImageBuild();
    BossTotalTimer = 0;
    BossTotalRows = 0;
    BossTotalCourse = -1;
}

// Runs one step per call. The waits are counted in calls of this routine: 120 before the windows
// open, 60 before the first row, 30 between rows and 60 more before the total.
void BossTotalExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 course = d->index;
    const s32 rows = course == 2 ? 3 : 8;
    switch (d->action) {
    case 0:
        MusicStop();
        task->disp5 = BossTotalDisplay;
        task->dest = BossTotalEnd;
        // A failed load is only logged and the states still advance, so the screen can finish
        // without its pictures.
        if (TexArchiveLoad("bossResult", &BossResultTexList) < 0 ||
            TexArchiveLoad("RESULT", &ResultTexList) < 0)
            GameLogWarn("boss attack: result textures missing");
        BossTotalTimer = 120;
        BossTotalActive = 1;
        d->action = 1;
        [[fallthrough]];
    case 1:
        if (--BossTotalTimer <= 0) d->action = 2;
        break;
    case 2: {
        // Arguments are right, left, bottom, top. The first window frames the rows and the second
        // the total line; course 2 has three rows and so needs a shorter first window.
        Task* a = course == 2 ? ScoreWindowCreate(540, 100, 220, 140) : ScoreWindowCreate(540, 100, 320, 128);
        Task* b = course == 2 ? ScoreWindowCreate(540, 100, 290, 240) : ScoreWindowCreate(540, 100, 390, 340);
        // A nonzero userWord makes ScoreWindowDisplay use depth 0.9 in place of 0.99985. Either
        // window may be null when memory runs out.
        if (a) a->userWord = 1;
        if (b) b->userWord = 1;
        BossTotalRows = 0;
        BossTotalTimer = 60;
        d->action = 3;
        break;
    }
    case 3:
        if (--BossTotalTimer > 0) break;
        BossTotalRows++;
        SeStart(0x801C, nullptr, 0, 0);
        if (BossTotalRows < rows) {
            BossTotalTimer = 30;
        } else {
            d->action = 4;
            BossTotalTimer = 60;
        }
        break;
    case 4:
        if (--BossTotalTimer > 0) break;
        // From here BossTotalDisplay draws the total line as well.
        BossTotalCourse = course;
        BossTotalTimer = 1800;
        SeStart(0x801C, nullptr, 0, 0);
        d->action = 5;
        break;
    case 5:
        // The screen closes on A or START from the first pad, or by itself after 1800 calls.
        if (--BossTotalTimer <= 0 || (PadPress[0] & (PAD_A | PAD_START))) d->action = 6;
        break;
    case 6:
        BossTotalActive = 0;
        break;
    default:
        break;
    }
}

void BossTotalDisplay(Task* task) {
    if (!BossTotalActive) return;
    const s32 course = task->data1->index;
    f32 y = course == 2 ? 150.0f : 146.0f;
    const f32 step = course == 2 ? 26.0f : 20.0f;
    const f32 timeX = HudWindowAspect() > 1.6f ? 386.0f + 50.0f : 386.0f - 45.0f;
    const u8 fog = HudFogOff();
    for (s32 i = 0; i < BossTotalRows && i < (course == 2 ? 3 : 8); i++, y += step) {
        // Course 2 lists its three group sums; the others list single battles, course 1 starting
        // at entry 8.
        const BossTimeEntry& e = course == 2 ? BossTimeList.groups[i] : BossTimeList.entries[course * 8 + i];
        LabelDraw(e.id, y);
        if (HudTexListSet()) TimeDrawAt(timeX, y + 1.0f, e.minutes, e.seconds, e.hundredths);
    }
    if (BossTotalCourse >= 0) {
        // The loop has left y one step below the last row, so the step is taken off again. For
        // course 0, eight rows end at 286, y stands at 306, and the total line lands at 336, 50
        // below the last row.
        y += (course == 2 ? 46.0f : 50.0f) - step;
        LabelDraw(20, y);
        if (HudTexListSet())
            TimeDrawAt(timeX, y + 1.0f, BossTimeList.minutes, BossTimeList.seconds, BossTimeList.hundredths);
    }
    HudFog(fog);
}

void BossTotalEnd(Task*) {
    kzReleaseTextureList(&BossResultTexList);
    kzReleaseTextureList(&ResultTexList);
    BossTotalActive = 0;
}

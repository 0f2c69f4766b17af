// Memory-card warning mode (module "MCWARN"): chooses its sequence from the warning request, makes
// the warning task (a single message, the multi warning or one of the two questions), runs frames
// until the task leaves a result, and ends with it.
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzscreen.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/task_disp.h"

// Runs the warning mode as a step machine over tasks. CardWarnInit turns the request into a start
// step, and the next CardWarnExec call spawns the matching task and moves one step on; later calls
// run a frame and look at CardWarnResult. A warning task waits for CardWarnScreen to become null,
// which the screen task's destructor brings about, while a question task draws the panels kept in
// g_question. CardWarnRequest is another name for SysMessageNumber, so a write to either changes
// both.
u8& CardWarnRequest = SysMessageNumber;
s32 CardWarnStep = 0;
s32 CardWarnResult = 0;
Task* CardWarnScreen = nullptr;
u8 CardWarnFrame = 0;

namespace {
enum : s32 { NO_CLIP = -1 };

// ---- Single messages and the multi warning -----------------------------------------------------
// Task work: action = step, index = choice, timer = frames; the clip lives in the spare word.

void CommonSetup() {
    ScreenFadeColor = 0xFF000000u;
    PadInputOn = 1;
}

// NO_CLIP is stored in the unsigned spare word as 0xFFFFFFFF, and the cast turns it back into -1.
s32 ClipOf(Task* t) {
    return static_cast<s32>(t->spare);
}

// The steps of a warning: fade in, wait until its screen has closed, fade out and leave the
// result.
void WarnSteps(TaskData1* d) {
    switch (d->action) {
    case 0:
        if (ScreenFadeIn()) d->action = 1;
        break;
    case 1:
        // The pointer is also null when the screen could not be made; the task then goes straight
        // to the fade out.
        if (!CardWarnScreen) {
            d->action = 2;
            PadInputOn = 0;
        }
        break;
    case 2:
        if (ScreenFadeOut()) {
            d->action = 3;
            CardWarnResult = 1;
        }
        break;
    default:
        break;
    }
}

// A single message speaks its clip two seconds into its wait.
void SingleWarnExec(Task* t) {
    TaskData1* d = t->data1;
    // The short circuit holds the count until the fade in is over, and the equality test starts
    // the voice once, on the 120th step of the wait.
    if (d->action == 1 && ++d->timer == 120 && ClipOf(t) != NO_CLIP) VoiceStart(2, ClipOf(t));
    WarnSteps(d);
}

void SingleWarnCreate(s32 kind) {
    Task* t = TaskSpawn(TASK_DATA1, 0, SingleWarnExec, "MCWarnNoCardExecutor");
    CommonSetup();
    Task* screen = nullptr;
    s32 clip = NO_CLIP;
    switch (kind) {
    case 0:
        screen = CardWarnNoCardCreate();
        clip = CardWarnVoiceClip(0, CardWarnLayoutCode());
        break;
    case 6:
        // Request 28 shares this screen but has no clip, so it stays silent.
        if (CardWarnRequest == 3 || (CardWarnRequest >= 24 && CardWarnRequest <= 27))
            clip = CardWarnVoiceClip(1, CardWarnLayoutCode());
        screen = CardWarnNoCapacityCreate();
        break;
    case 3:
        screen = CardWarnNoFileNumCreate();
        break;
    default:
        screen = CardWarnWrongSectorCreate();
        break;
    }
    CardWarnScreen = screen;
    // Without a task nothing else would set the result, so the mode is told to end at once.
    if (t)
        t->spare = static_cast<u32>(clip);
    else
        CardWarnResult = 1;
}

void MultiWarnExec(Task* t) {
    WarnSteps(t->data1);
}

void MultiWarnCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 0, MultiWarnExec, "MCWarnMultiExecutor");
    CommonSetup();
    CardWarnScreen = CardWarnMultiScreenCreate();
    if (!t) CardWarnResult = 1;
}

// ---- Questions -----------------------------------------------------------------------------------
enum : u32 { TEAL = 0xFF008080u, BLACK = 0xFF000000u };

// Owns its canvases. A panel that could not be made stays null, and ChoiceShow, QuestionDisplay
// and PanelsFree test for that.
struct Question {
    MsgCanvas* panels[4]; // question, answer 1, answer 2, message
    s32 progressive;
};
Question g_question = {};

// Clearing each pointer makes a second call harmless: CardWarnExec frees the panels when a
// question ends and CardWarnFree does so again.
void PanelsFree() {
    for (MsgCanvas*& c : g_question.panels) {
        if (c) MsgCanvasFree(c);
        c = nullptr;
    }
}

MsgCanvas* Panel(const char* text, s32 centreY) {
    MsgCanvas* c = CardWarnCanvasCentred(text, centreY);
    if (!c) return nullptr;
    c->shadowColour = 0xFFB8C0C0u;
    c->textColour = 0xFF503010u;
    c->panelColour = 0xFFB46C28u;
    return c;
}

// Marks the choice by panel colour alone, replacing the colour Panel gave the answers, so it has
// to run after QuestionSetup.
void ChoiceShow(s32 choice) {
    if (g_question.panels[1]) g_question.panels[1]->panelColour = choice == 0 ? TEAL : BLACK;
    if (g_question.panels[2]) g_question.panels[2]->panelColour = choice == 1 ? TEAL : BLACK;
}

void QuestionSetup(s32 progressive) {
    CardWarnTextLoad();
    PanelsFree();
    g_question.progressive = progressive;
    char text[CARD_WARN_TEXT_MAX];
    const char* q = progressive ? CardWarnWord(8) : CardWarnWord(15);
    if (!progressive) q = CardWarnFormat(text, q, "A");
    g_question.panels[0] = Panel(q, 240);
    g_question.panels[1] = Panel(CardWarnWord(9), 352);
    g_question.panels[2] = Panel(CardWarnWord(10), 384);
    g_question.panels[3] = Panel(progressive ? CardWarnWord(11) : CardWarnWord(13), 240);
}

void QuestionDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const s32 step = d->action;
    // The two questions number their steps differently. Progressive step 8 is reached both from
    // the message and straight from a refusal, so index tells which picture stays up during the
    // fade out.
    const bool message =
        g_question.progressive ? (step == 6 || step == 7 || (step == 8 && d->index == 0)) : step == 2;
    if (step == 4 && !g_question.progressive) return;
    if (message) {
        if (g_question.panels[3]) MsgCanvasDrawPanel(g_question.panels[3]);
        return;
    }
    for (s32 i = 0; i < 3; i++)
        if (g_question.panels[i]) MsgCanvasDrawPanel(g_question.panels[i]);
}

// Up and down choose, with the move sound; 1 answer chosen (in d->index), 2 back pressed.
s32 Choose(TaskData1* d) {
    // Directions are applied before the confirm test, so down and confirm in the same step pick
    // the second answer. Up wins over down, and back wins over confirm.
    const u32 p = PadPress[0];
    if (p & 0x10) {
        d->index = 0;
        ChoiceShow(0);
        SeStart(static_cast<SeId>(0x8000), nullptr, 0, 0);
    } else if (p & 0x20) {
        d->index = 1;
        ChoiceShow(1);
        SeStart(static_cast<SeId>(0x8000), nullptr, 0, 0);
    }
    if (p & 0x2) {
        d->index = 1;
        PadInputOn = 0;
        return 2;
    }
    if (p & 0xC) {
        PadInputOn = 0;
        SeStart(static_cast<SeId>(0x8001), nullptr, 0, 0);
        return 1;
    }
    return 0;
}

void FormatExec(Task* t) {
    TaskData1* d = t->data1;
    const s32 slot = 0;
    // A status of 0 for slot 0 before an answer is taken ends the question as if the second answer
    // had been chosen. From step 2 on the status is no longer looked at.
    if (d->action < 2 && CardSlotStatus[slot] == 0) {
        d->index = 1;
        d->action = 3;
        PadInputOn = 0;
    }
    switch (d->action) {
    case 0:
        if (ScreenFadeIn()) d->action = 1;
        break;
    case 1:
        if (const s32 r = Choose(d)) {
            d->action = (r == 2 || d->index == 1) ? 3 : 2;
            d->timer = 0;
        }
        break;
    case 2:
        // The message stays for 30 steps, then this path ends without a fade out. Both answers
        // leave result 1.
        if (++d->timer == 30) {
            CardSlotReset(slot);
            CardWarnResult = 1;
            d->action = 4;
        }
        break;
    case 3:
        if (ScreenFadeOut()) {
            CardWarnResult = 1;
            d->action = 4;
        }
        break;
    default:
        break;
    }
}

void ProgressiveExec(Task* t) {
    TaskData1* d = t->data1;
    switch (d->action) {
    case 0:
        // Asked only when the back button is held as the mode starts.
        if (!(PadHeld[0] & 0x2)) {
            CardWarnResult = -1;
            d->action = 9;
        } else {
            d->action = 1;
        }
        break;
    case 1:
        if (ScreenFadeIn()) d->action = 2;
        break;
    case 2:
        if (const s32 r = Choose(d)) d->action = (r == 2 || d->index == 1) ? 8 : 3;
        break;
    case 3:
        if (ScreenFadeOut()) {
            d->action = 4;
            d->timer = 0;
        }
        break;
    case 4:
        // The video mode changes a few steps after the fade out and step 5 then waits 200 more, so
        // the change and the swap from question to message happen out of sight.
        if (++d->timer >= 4) {
            KzVideoModeCurrent = KzVideoModeDefault;
            d->action = 5;
            d->timer = 0;
        }
        break;
    case 5:
        if (++d->timer >= 200) d->action = 6;
        break;
    case 6:
        // Choose cleared this when the answer was taken; step 7 needs presses again to close the
        // message early.
        PadInputOn = 1;
        if (ScreenFadeIn()) {
            d->action = 7;
            // Step 5 left the timer at 200; without this reset the message would last 40 steps
            // instead of 240.
            d->timer = 0;
        }
        break;
    case 7:
        if (++d->timer >= 240 || (PadPress[0] & 0xE)) d->action = 8;
        break;
    case 8:
        if (ScreenFadeOut()) {
            // Step 0 also leaves -1 when the question is not asked, so a refusal and a skipped
            // question look the same to the caller.
            CardWarnResult = d->index == 0 ? 1 : -1;
            d->action = 9;
        }
        break;
    default:
        break;
    }
}

void QuestionCreate(s32 progressive) {
    Task* t = TaskSpawn(TASK_DATA1, 0, progressive ? ProgressiveExec : FormatExec,
                        progressive ? "MCWarnProgressiveExecutor" : "MCWarnFormatExecutor");
    CommonSetup();
    if (!t) {
        CardWarnResult = 1;
        return;
    }
    if (!progressive) {
        CardSlotReset(0);
        CardSlotReset(1);
    }
    QuestionSetup(progressive);
    t->disp5 = QuestionDisplay;
    // The format question starts on the second answer, so confirming without moving declines it;
    // the progressive one starts on the first.
    t->data1->index = progressive ? 0 : 1;
    ChoiceShow(t->data1->index);
}

// ---- The mode ----------------------------------------------------------------------------------------

void FrameRun() {
    PadReadAll();
    TaskRunLevels();
    // With VideoMode 2 the counter runs 1, 2, 3, 4, 0 and a second logic step falls on 1. Five
    // drawn frames thus give six steps, and the 120-step voice delay takes 100 frames.
    if (VideoMode == 2 && ++CardWarnFrame >= 5) CardWarnFrame = 0;
    if (VideoMode == 2 && CardWarnFrame == 1) {
        kzReadPads();
        PadReadAll();
        TaskRunLevels();
    }
    TaskDrawScreen();
}

void CardWarnInit() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    CardWarnResult = 0;
    // Empties the lists without running destructors, so the tasks this mode needs, such as the
    // card indicator, must be made after it.
    for (Task*& head : TaskLevelHeads)
        head = nullptr;
    SeCharBankLoad();
    AdxTaskCreate();
    CardBusy = 0;
    CardBusyEnded = 0;
    switch (CardWarnRequest) {
    case 2:
        CardWarnStep = 0;
        break;
    case 3:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
        CardWarnStep = 6;
        break;
    case 5:
    case 6:
    case 7:
        CardWarnStep = 15;
        break;
    case 10:
        CardWarnStep = 18;
        break;
    case 14:
        CardWarnStep = 3;
        break;
    case 17:
        CardWarnStep = 12;
        break;
    case 18:
    case 19:
        CardWarnStep = 9;
        break;
    default:
        // Nothing to show: the mode ends on its first frame.
        CardWarnStep = 21;
        return;
    }
    CardWarnScreen = nullptr;
    if (!CardIndicatorTask) {
        CardIndicatorTask = TaskNewLinked(0, CardIndicatorExec, "CardIndicatorExec");
        if (CardIndicatorTask) CardIndicatorTask->dest = CardIndicatorDestructor;
    }
}

void CardWarnFree() {
    // Tasks go first, so that no display routine is left to draw the panels freed below.
    TaskReleaseAll();
    AdxTaskRelease();
    CardRelease();
    PanelsFree();
    CardWarnScreen = nullptr;
}

s32 CardWarnExec() {
    switch (CardWarnStep) {
    case 0:
    case 3:
    case 6:
    case 9:
        SingleWarnCreate(CardWarnStep);
        CardWarnFrame = 0;
        CardWarnStep++;
        return 0;
    case 12:
    case 18:
        QuestionCreate(CardWarnStep == 18);
        CardWarnFrame = 0;
        CardWarnStep++;
        return 0;
    case 15:
        MultiWarnCreate();
        CardWarnFrame = 0;
        CardWarnStep++;
        return 0;
    default:
        if (CardWarnStep > 20) return 1;
        break;
    }
    FrameRun();
    const bool question = CardWarnStep == 13 || CardWarnStep == 19;
    // Tested before the result, so a reset wins even when the task finished in the same frame.
    if (ResetIfRequested()) {
        CardWarnResult = -2;
        CardWarnScreen = nullptr;
        if (question) PanelsFree();
        return -2;
    }
    if (CardWarnResult != 0) {
        CardWarnScreen = nullptr;
        if (question) PanelsFree();
        return CardWarnResult;
    }
    return 0;
}

ModeRecord CardWarnMode = {
    {'M', 'C', 'W', 'A', 'R', 'N', ' ', ' '}, 1, CardWarnInit, CardWarnFree, MODE_EXEC_FRAME(CardWarnExec)};
} // namespace

s32 CardWarnVoiceClip(s32 screen, s32 layout) {
    static const s32 kClips[2][10] = {
        {1061, 1062, 1055, 1051, 1054, 1058, 1057, 1056, 1059, 1052},
        {1073, 1074, 1067, 1063, 1066, 1070, 1069, 1068, 1071, 1064},
    };
    // Codes 0 to 8 pick their own column and anything else takes the last: screen 1 with layout 3
    // gives 1063, with layout 9 or -1 it gives 1064.
    if (layout < 0 || layout > 8) layout = 9;
    return kClips[screen ? 1 : 0][layout];
}

s32 CardWarnLayoutCode() {
    // A port without a status pointer counts as off.
    auto on = [](s32 port) { return kzPad[port].status && (*kzPad[port].status & 1u) != 0; };
    const bool a = on(0), b = on(1), c = on(2), d = on(3);
    const bool vl = VoiceLanguage != 0;
    // Larger sets must be tested before the pairs inside them: ports 0, 1 and 3 give 3 or 8, but
    // would give 1 or 4 if the test for 0 and 3 came first. Combinations without a rule, such as
    // one port alone or 0 with 2, give 0.
    if (a && b && c && d) return 7;
    if (b && c && d) return vl ? 6 : 9;
    if (a && c && d) return 6;
    if (a && b && d) return vl ? 3 : 8;
    if (a && b && c) return 3;
    if (a && d) return vl ? 1 : 4;
    if (c && d) return 1;
    if (b && c) return vl ? 1 : 2;
    if (a && b && !vl) return 5;
    return 0;
}

void CardWarnPrologue() {
    CurrentMode = &CardWarnMode;
}

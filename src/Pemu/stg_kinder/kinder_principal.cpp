// The kindergarten's principal's office (see the header).
#include "src/Pemu/stg_kinder/kinder_principal.h"

#include <cstring>

#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/task.h"

// Runs the principal's office, where the player picks a topic from a scrolling list and reads its
// pages. This table gives each topic's label message, and the messages after a label are its
// pages. KinderPrincipalExec makes one shared record on its first call and then advances a state
// machine each frame: greeting, menu, topic list, explanation, and back to the list or out to the
// corridor. The list's scroll and cursor together name the current topic, and the explanation
// moves that same pair when the player pages to a neighbouring topic. Buttons and labels point
// into the record, so it has to stay in place while they exist.
const s16 PrincipalTopics[28] = {0,  4,  8,  14, 17, 21, 30, 36, 38,  43,  46,  50,  53,  58,
                                 61, 64, 68, 72, 78, 84, 87, 140, 147, 154, 158, 163, 173, 182};
// Null until the room's first frame and again after its destructor. The room's routines compare
// its task with their own before using it.
KinderPrincipalRecord* KinderPrincipal = nullptr;

// A topic's pages lie between its label and the next one: topic 2 has label 8 and the next is 14,
// so its pages are 9 to 13. Topic 20 is the exception, with label 87 and pages ending at 89,
// although the next label is 140. A topic out of range returns 0 and leaves both outputs
// untouched.
s32 PrincipalPages(s32 topic, s32* first, s32* last) {
    if (topic < 0 || topic >= PRINCIPAL_TOPICS) return 0;
    *first = PrincipalTopics[topic] + 1;
    *last = topic == 20 ? 89 : PrincipalTopics[topic + 1] - 1;
    return 1;
}

// The cursor moves within the five visible rows first, and the list scrolls only once it is at the
// edge. Either way the topic changes by exactly one: cursor 4 and scroll 3 is topic 7, and a step
// down makes scroll 4, topic 8. At either end nothing changes.
void KinderTopicMove(KinderTopicList* l, s32 step) {
    if (step < 0) {
        if (l->cursor > 0)
            l->cursor--;
        else if (l->scroll > 0)
            l->scroll--;
    } else {
        if (l->cursor < 4)
            l->cursor++;
        else if (l->scroll <= PRINCIPAL_SCROLL_MAX - 1)
            l->scroll++;
    }
}

void KinderTopicListStep(KinderTopicList* l, u32 press) {
    if (!l || l->finished) return;
    // Kept to tell whether the move had any effect, so the list is silent at its ends.
    const u8 c = l->cursor, s = l->scroll;
    if (press & KINDER_PAD_UP) {
        KinderTopicMove(l, -1);
        if (l->cursor != c || l->scroll != s) KinderSe(KINDER_SE_MOVE);
    } else if (press & KINDER_PAD_DOWN) {
        KinderTopicMove(l, 1);
        if (l->cursor != c || l->scroll != s) KinderSe(KINDER_SE_MOVE);
    } else if (press & KINDER_PAD_CONFIRM) {
        l->finished = 1;
        KinderSe(KINDER_SE_CONFIRM);
    } else if (press & KINDER_PAD_CANCEL) {
        // Cancel first jumps to the last row of the fully scrolled list and finishes only when
        // already there, so two presses leave from anywhere.
        if (l->scroll <= PRINCIPAL_SCROLL_MAX - 1) {
            l->scroll = PRINCIPAL_SCROLL_MAX;
            l->cursor = 4;
        } else if (l->cursor != 4) {
            l->cursor = 4;
        } else {
            l->finished = 1;
        }
        KinderSe(KINDER_SE_CANCEL);
    }
}

namespace {
// Rows follow the text language and columns the button index. The literal in the German row is
// split because a hex escape would otherwise take the following C as another digit.
const char* const kCaptions[6][3] = {
    {"BACK", "NEXT", "EXIT"},
    {"BACK", "NEXT", "EXIT"},
    {"RETOUR", "SUIVANT", "SORTIE"},
    {"ATR\xC1S", "SIGUIENTE", "SALIR"},
    {"ZUR\xDC" "CK", "WEITER", "VERLASSEN"},
    {"INDIETRO", "AVANTI", "ESCI"},
};

// Replaces all five labels with the texts at the current scroll. The table is read up to scroll +
// 4, so the scroll must stay at 23 or less. Cursor moves need no rebuild, as the labels watch the
// cursor byte.
void ListLabels(KinderPrincipalRecord* r) {
    KinderTopicList& l = r->list;
    for (s32 i = 0; i < 5; i++) {
        KinderPieceRetire(&l.labels[i]);
        KinderLabel p = {};
        p.flags = KINDER_LABEL_SELECTABLE | KINDER_LABEL_CENTRED | KINDER_LABEL_LITERAL | KINDER_LABEL_FIT;
        p.index = static_cast<u8>(i);
        p.colour = 0xFF000000u;
        p.highlight = 0xFFFFFFFFu;
        p.selection = &l.cursor;
        p.x = 472.0f;
        // The centre of the button behind it: 120 + 34 / 2 down, and 340 + 264 / 2 across.
        p.y = 137.0f + 42.0f * i;
        p.scale = 1.0f;
        p.maxWidth = 264.0f;
        p.text = AlMsgTableGet(r->messages, PrincipalTopics[l.scroll + i]);
        l.labels[i] = KinderLabelCreate(r->room, &p);
    }
}

void ListOpen(KinderPrincipalRecord* r) {
    KinderTopicList& l = r->list;
    l.finished = 0;
    l.open = 1;
    // Restored before the pieces are made, because the buttons read the cursor and the labels the
    // scroll on creation.
    l.cursor = r->savedCursor;
    l.scroll = r->savedScroll;
    const KinderPanel back = {330.0f, 110.0f, -1.0f, 0xFFFFFFC0u, 284.0f, 220.0f, 0, {}, {}};
    l.panel = KinderPanelCreate(r->room, &back, nullptr);
    for (s32 i = 0; i < 5; i++) {
        const KinderPanel b = {340.0f, 120.0f + 42.0f * i, -1.01f, 0xDCDCDCFFu, 264.0f, 34.0f, KINDER_PANEL_SELECTABLE, {}, {}};
        l.buttons[i] = KinderButtonCreate(r->room, static_cast<u8>(i), &b, 0xFF00922Du, &l.cursor);
    }
    ListLabels(r);
}

void ListClose(KinderPrincipalRecord* r) {
    KinderTopicList& l = r->list;
    KinderPieceRetire(&l.panel);
    for (s32 i = 0; i < 5; i++) {
        KinderPieceRetire(&l.buttons[i]);
        KinderPieceRetire(&l.labels[i]);
    }
    l.open = 0;
    // The list's own cursor and scroll also stay valid after closing; the topic is still read from
    // them.
    r->savedCursor = l.cursor;
    r->savedScroll = l.scroll;
}

void ExplainClean(KinderPrincipalRecord* r) {
    for (Task*& b : r->buttons)
        KinderPieceRetire(&b);
    KinderWindowFree(&r->heading);
    KinderWindowFree(&r->page);
}

// Scroll 6 with cursor 2 is topic 8, whose label is message 38.
s32 Topic(const KinderPrincipalRecord* r) {
    return r->list.scroll + r->list.cursor;
}

// One frame of the explanation: heading and buttons, then the pages, then the wait for them, then
// the choice. Called until explainFinished is set; explainState must be 0 when a topic begins.
void KinderTopicExplain(KinderPrincipalRecord* r) {
    const s32 topic = Topic(r);
    const u32 press = PadPress[0];
    switch (r->explainState) {
    case 0: {
        // The heading: the topic's label at 5/6 in a 418 x 22 window at x 166.
        r->heading = KinderWindowOpen(166.0f, 56.0f, 418.0f, 22.0f);
        KinderMsgNote(PrincipalTopics[topic]);
        if (const char* label = AlMsgTableGet(r->messages, PrincipalTopics[topic]); r->heading && label)
            AlMsgWindowAddTextEx(0, r->heading, label, 0, 0.0f, 0.0f, 5.0f / 6.0f, 5.0f / 6.0f);
        // The first topic has no BACK and the last no NEXT. The flags also steer the left and
        // right search later on.
        r->shown[PRINCIPAL_BACK] = topic > 0;
        r->shown[PRINCIPAL_NEXT] = topic < PRINCIPAL_TOPICS - 1;
        r->shown[PRINCIPAL_EXIT] = 1;
        const s32 lang = TextLanguage < 6 ? TextLanguage : 1;
        for (s32 i = 0; i < 3; i++) {
            if (!r->shown[i]) continue;
            // These are centres, and the button starts 55 to the left. EXIT moves from 470 to 440
            // for language row 4.
            const f32 x = i == 2 && lang == 4 ? 440.0f : i == 0 ? 165.0f : i == 1 ? 290.0f : 470.0f;
            const KinderPanel b = {x - 55.0f, 300.0f, -1.0f, 0xDCDCDCFFu, 110.0f, 30.0f, KINDER_PANEL_SELECTABLE, {}, {}};
            Task* label = nullptr;
            r->buttons[i] = KinderButtonWithLabel(static_cast<u8>(i), &b, 0xFF00922Du, &r->selection, r->room,
                                                  kCaptions[lang][i], &label);
            (void)label;
        }
        // 255 matches no button, so none stays lit while the text is running.
        r->selection = 255;
        r->explainState = 1;
        break;
    }
    case 1: {
        if (!KinderWindowEmpty(r->heading)) break;
        // An empty range to begin with, so the loop below adds nothing if the topic is refused.
        s32 first = 0, last = -1;
        PrincipalPages(topic, &first, &last);
        r->page = KinderWindowOpen(166.0f, 112.0f, 418.0f, 168.0f);
        KinderWindowMsg(r->page, r->messages, first);
        for (s32 n = first + 1; n <= last; n++) {
            const char* t = AlMsgTableGet(r->messages, n);
            // Blank pages are skipped before the wait is queued, so the player never has to
            // confirm an empty page.
            if (r->messages && (!t || !t[0])) continue;
            KinderWindowWait(r->page);
            // Changes the last item in the queue, so it has to come straight after the wait and
            // before the next page adds its own items.
            if (r->page && r->page->itemCount > 0) r->page->items[r->page->itemCount - 1].word1 = 0x402;
            KinderWindowMsg(r->page, r->messages, n);
        }
        r->explainState = 2;
        break;
    }
    case 2:
        if (!KinderWindowEmpty(r->page)) break;
        // Buttons take input only from here on, with EXIT lit first.
        r->selection = PRINCIPAL_EXIT;
        r->explainState = 3;
        break;
    case 3:
        if (press & KINDER_PAD_LEFT) {
            // Looks past hidden buttons for the next shown one. With none on that side the
            // selection stays and no sound plays.
            for (s32 i = r->selection - 1; i >= 0; i--)
                if (r->shown[i]) {
                    r->selection = static_cast<u8>(i);
                    KinderSe(KINDER_SE_MOVE);
                    break;
                }
        } else if (press & KINDER_PAD_RIGHT) {
            for (s32 i = r->selection + 1; i < 3; i++)
                if (r->shown[i]) {
                    r->selection = static_cast<u8>(i);
                    KinderSe(KINDER_SE_MOVE);
                    break;
                }
        } else if (press & KINDER_PAD_CONFIRM) {
            if (r->selection == PRINCIPAL_BACK) {
                // Moves the list itself; the next frame clears the windows and the one after
                // rebuilds them for the new topic.
                KinderTopicMove(&r->list, -1);
                r->explainState = 4;
            } else if (r->selection == PRINCIPAL_NEXT) {
                if (topic < PRINCIPAL_TOPICS - 1) KinderTopicMove(&r->list, 1);
                r->explainState = 4;
            } else {
                ExplainClean(r);
                r->explainFinished = 1;
                KinderSe(KINDER_SE_CONFIRM);
            }
        } else if (press & KINDER_PAD_CANCEL) {
            // As in the menus, cancel first selects EXIT and leaves only when it is already
            // selected.
            if (r->selection == PRINCIPAL_EXIT) {
                ExplainClean(r);
                r->explainFinished = 1;
            } else {
                r->selection = PRINCIPAL_EXIT;
            }
            KinderSe(KINDER_SE_CANCEL);
        }
        break;
    // Reached with state 4 after BACK or NEXT.
    default:
        ExplainClean(r);
        r->explainState = 0;
        break;
    }
    // The room's own routine steps only the bottom window, so these two are advanced here in every
    // state.
    AlMsgWindowStep(r->heading);
    AlMsgWindowStep(r->page);
}

void Destruct(Task* task) {
    KinderPrincipalRecord* r = KinderPrincipal;
    // A task that doesn't own the record must not free it.
    if (!r || r->room != task) return;
    KinderWindowFree(&r->window);
    KinderWindowFree(&r->heading);
    KinderWindowFree(&r->page);
    if (r->messages) FileFree(r->messages);
    KinderServiceEnd();
    MEM_FREE(r);
    // Lets the next visit allocate a new record.
    KinderPrincipal = nullptr;
}

void Display(Task* task) {
    KinderPrincipalRecord* r = KinderPrincipal;
    if (!r || r->room != task) return;
    AlMsgWindowDraw(r->window);
    AlMsgWindowDraw(r->heading);
    AlMsgWindowDraw(r->page);
}

// States 0 to 2 lead to the menu, 3 reads it, 4 to 6 cycle between list and explanation, and 7
// leaves. Most states first wait for the window's text to finish.
void Step(KinderPrincipalRecord* r) {
    switch (r->state) {
    case 0:
        KinderServiceBegin(2.5f, 7.0f, 16.0f);
        r->messages = KinderRoomMsgLoad("MsgAlKinderPr");
        r->principal = KinderStaffFigureCreate(r->room, KINDER_FIGURE_PRINCIPAL, 0.0f, 0.0f, -8.0f, 0);
        r->sway = KinderSwayFigureCreate(r->room);
        r->window = KinderWindowOpen(64.0f, 373.0f, 512.0f, 52.0f);
        r->state = 1;
        break;
    // Coming back from the list enters at state 2, so this greeting is given once per visit.
    case 1:
        KinderWindowMsg(r->window, r->messages, 187);
        KinderWindowWait(r->window);
        KinderWindowMsg(r->window, r->messages, 188);
        r->state = 2;
        break;
    case 2: {
        if (!KinderWindowEmpty(r->window)) break;
        const char* captions[2] = {AlMsgTableGet(r->messages, 183), AlMsgTableGet(r->messages, 184)};
        KinderMenuOpen(&r->choice, r->room, 2, captions, 472.0f, 144.0f, 42.0f, 0xFF00922Du);
        // Differs from any cursor value, so the first frame of state 3 shows the text for the
        // entry under the cursor.
        r->lastChoice = 255;
        r->state = 3;
        break;
    }
    case 3:
        if (r->choice.cursor != r->lastChoice) {
            r->lastChoice = r->choice.cursor;
            AlMsgWindowClear(r->window);
            KinderWindowMsg(r->window, r->messages, r->choice.cursor == 0 ? 185 : 186);
        }
        if (!KinderMenuStep(&r->choice)) break;
        KinderMenuClose(&r->choice);
        if (r->choice.cursor == 0) {
            AlMsgWindowClear(r->window);
            KinderWindowMsg(r->window, r->messages, 189);
            r->state = 4;
        } else {
            r->state = 7;
        }
        break;
    case 4:
        if (!KinderWindowEmpty(r->window)) break;
        ListOpen(r);
        r->state = 5;
        break;
    case 5: {
        const u8 c = r->list.cursor, s = r->list.scroll;
        KinderTopicListStep(&r->list, PadPress[0]);
        // Only a scroll changes the texts.
        if (r->list.scroll != s) ListLabels(r);
        (void)c;
        if (!r->list.finished) break;
        ListClose(r);
        // The row for going back returns to the menu instead of opening an explanation.
        if (Topic(r) == PRINCIPAL_RETURN) {
            r->state = 2;
        } else {
            r->explainState = 0;
            // Still 1 from the topic before; left set, state 6 would skip the new explanation.
            r->explainFinished = 0;
            r->state = 6;
        }
        break;
    }
    case 6:
        if (!r->explainFinished) {
            KinderTopicExplain(r);
            if (!r->explainFinished) break;
        }
        // BACK and NEXT may have moved the list, so it reopens on the topic read last.
        r->savedCursor = r->list.cursor;
        r->savedScroll = r->list.scroll;
        r->state = 4;
        break;
    case 7:
        if (!KinderWindowEmpty(r->window)) break;
        KinderRoomRequest(KINDER_CORRIDOR, 4);
        // State 8 has no case, so the corridor is requested only once.
        r->state = 8;
        break;
    default:
        break;
    }
}
} // namespace

void KinderPrincipalExec(Task* task) {
    if (!KinderPrincipal) {
        auto* r = static_cast<KinderPrincipalRecord*>(MEM_ALLOC(sizeof(KinderPrincipalRecord)));
        // With no record stored, the next frame tries the allocation again.
        if (!r) return;
        // The steps rely on the zeros: state 0 comes first, and null piece pointers let the menu
        // be closed before it was ever opened.
        std::memset(r, 0, sizeof *r);
        r->room = task;
        KinderPrincipal = r;
        task->dest = Destruct;
        task->disp = Display;
    }
    KinderPrincipalRecord* r = KinderPrincipal;
    if (r->room != task) return;
    Step(r);
    AlMsgWindowStep(r->window);
}

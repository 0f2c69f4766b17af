// The kindergarten's principal's office: 27 topics in a scrolling list, each explained page by
// page, with the previous and next topic reachable from inside the explanation.
#pragma once
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/gametypes.h"

struct Task;
struct AlMsgWindow;

enum : s32 {
    PRINCIPAL_TOPICS = 27,   // 0..26; entry 27 is the way back
    PRINCIPAL_RETURN = 27,
    PRINCIPAL_SCROLL_MAX = 23,
    PRINCIPAL_BACK = 0,
    PRINCIPAL_NEXT = 1,
    PRINCIPAL_EXIT = 2,
};
extern const s16 PrincipalTopics[28];
// The first and last page message of a topic; 0 for a topic outside 0..26.
s32 PrincipalPages(s32 topic, s32* first, s32* last);

struct KinderTopicList {
    u8 finished;
    u8 cursor; // 0..4
    u8 scroll; // 0..23
    u8 open;
    Task* panel;
    Task* buttons[5];
    Task* labels[5];
};
// One frame of the list's input (newly pressed bits).
void KinderTopicListStep(KinderTopicList* l, u32 press);
// The topic moved one up or down as the list's cursor and scroll move.
void KinderTopicMove(KinderTopicList* l, s32 step);

struct KinderPrincipalRecord {
    u32 state;
    Task* room;
    u8* messages;
    AlMsgWindow* window;
    KinderMenu choice;
    u8 lastChoice;
    KinderTopicList list;
    u8 savedCursor, savedScroll;
    u8 explainFinished;
    u8 explainState;
    u8 selection; // PRINCIPAL_BACK / NEXT / EXIT
    u8 shown[3];  // the explanation's buttons that are shown
    Task* buttons[3];
    AlMsgWindow* heading;
    AlMsgWindow* page;
    Task* principal;
    Task* sway;
};
extern KinderPrincipalRecord* KinderPrincipal;

// The handheld link manager: one record per link port with a small protocol machine, and what
// arrived (a creature slot, values, item bytes) offered to the garden objects that take it. On
// this platform no link port ever connects: the manager runs, resets its ports and offers
// nothing. Also the race and karate block helpers of the activities.
#pragma once
#include "src/Pemu/pemu.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    LINK_PORTS = 4,
    LINK_PENDING_FLAGS = 11, // slot, value A, value B, items 0-7
    LINK_ITEMS = 8,
    LINK_NO_ITEM = 0xF0,
    LINK_IDLE_RESET = 50,
    LINK_SUB_SENDING = 5, // the port's sub-state while a send runs
    LINK_SEND_BYTES = 1024,
};

struct LinkPortRecord {
    s32 conn;      // 0 none, 1 handshake, 2 ready, 3 connected
    s32 prevConn;  // the connection state of the previous frame (-1 none known)
    s32 mode;      // 0 idle, 1 receiving, 2 done
    s32 idle;      // idle frames
    u8 pending[LINK_PENDING_FLAGS];
    u8 items[LINK_ITEMS]; // 255 none
    u8 pad;
    PemuSlot* slot; // the lent creature slot
    s32 valueA;     // -1 none
    s32 valueB;     // 0 none
    PemuSlot data;  // the port's creature data (kind and area 255 when empty)
};

// The platform's side of one port (nothing feeds it here: the status stays 0).
struct LinkPortState {
    s32 state, subState, request, counter;
    u32 received;
    const void* sendData;
    s32 sendSize;
    u32 status;
};

struct LinkManagerWork {
    s32 busy; // 2: a transfer waits for the confirm button
    s32 changed;
    PemuSlot* transferSlot;
    Task* task;
    s32 portsOpened;
    LinkPortRecord ports[LINK_PORTS];
    LinkPortState link[LINK_PORTS];
};

extern LinkManagerWork* LinkManager; // null until created
extern u32 LinkPresenceMask;
extern u32 LinkSendMask; // a bit per port with a send started

void LinkManagerCreate();
void LinkManagerRelease();
void LinkPortsOpen();
void LinkPortReset(s32 port);
// Starts sending the 1024 bytes at data on a port (sub-state 5, its bit in the send mask); 0
// without the manager, a port or data.
s32 LinkSendStart(s32 port, const void* data);
PemuSlot* LinkTransferSlot();
s32 LinkPendingAny();
PemuSlot* LinkTakeSlot();
s32 LinkTakeValueA();
s32 LinkTakeValueB();
s32 LinkTakeItems();

// Race and karate block helpers (on a 592-byte working block).
void RaceLevelRaise(u8* block, s32 kind, s32 level);
void RaceLevelRaise2(u8* block, s32 kind, s32 level);
// Record n (0-9) of the block's table of 56-byte course records (from byte 32) copied to out;
// 0 and nothing copied for another n.
enum : s32 { RACE_RECORD_BYTES = 56, RACE_RECORD_COUNT = 10 };
s32 RaceRecordCopy(const u8* block, s32 n, u8* out);
struct PlayTimeCounter {
    s32 frames, seconds, minutes;
};
// One frame of a minutes:seconds:frames clock (60 frames a second) that stops at 99:59:59; the
// play-time counter and the race clocks keep their fields in their own widths and orders.
template <class Clock> void ClockTick(Clock* t) {
    if (!t) return;
    if (t->minutes >= 99 && t->seconds >= 59) {
        if (t->frames < 59) t->frames++;
        return;
    }
    if (++t->frames < 60) return;
    t->frames = 0;
    if (++t->seconds < 60) return;
    t->seconds = 0;
    t->minutes++;
}
void PlayTimeTick(PlayTimeCounter* t);

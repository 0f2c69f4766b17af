// The handheld link manager and the race and karate block helpers.
#include "src/Pemu/al_link.h"

#include <cstring>

#include "src/Pemu/pemu_main.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Steps every link port once a frame and lets other code collect what arrived. ManagerExec first
// updates the protocol side, then the connection record while its mode is 0. Received things wait
// behind pending flags until a LinkTake function clears the flag and hands one over, lowest port
// first. The manager block belongs to its task, whose destructor frees it. The race helpers at the
// end work on a caller's byte block and share no state with the ports.
LinkManagerWork* LinkManager = nullptr;
u32 LinkPresenceMask = 0;
u32 LinkSendMask = 0;

namespace {
const char kFile[] = "al_link.cpp";

// Areas 4, 5 and 8 to 11 qualify; 6 and 7 do not.
bool DataModeAllowed(const LinkPortRecord& p) {
    const s32 a = GardenArea;
    return p.conn == 3 && (a == 4 || a == 5 || (a >= 8 && a <= 11));
}

// The protocol step over the platform's status word; with no status it stays idle.
void LinkProtocolStep(s32 port) {
    LinkPortState& s = LinkManager->link[port];
    if (s.status == 0) {
        s.state = 0;
        s.counter = 0;
        LinkPresenceMask &= ~(1u << port);
        return;
    }
    // Fifteen steps in a row with a status mark the port present, while a single step without one
    // clears the mark. LinkSendStart also zeroes this counter.
    if (++s.counter >= 15) LinkPresenceMask |= 1u << port;
}

void LinkPortConnStep(s32 port) {
    LinkPortRecord& p = LinkManager->ports[port];
    switch (p.conn) {
    case 0:
        // The reset comes on the 51st idle frame, and prevConn then becomes -1 so that it is not
        // repeated for a port that stays unconnected.
        if (++p.idle > LINK_IDLE_RESET && p.prevConn >= 0) {
            LinkPortReset(port);
            p.prevConn = -1;
        }
        break;
    case 1:
    case 2:
        if (p.prevConn != p.conn) LinkPortReset(port);
        break;
    case 3:
        // The area is tested only on the frame the connection becomes 3, because prevConn is 3
        // from then on. Mode 1 also stops further connection steps until LinkPortReset returns it
        // to 0.
        if (p.prevConn != 3 && DataModeAllowed(p)) {
            LinkSendStart(port, &p.data);
            p.mode = 1;
        }
        break;
    default:
        break;
    }
    // State 0 is not stored, so the last real state is remembered through a short break.
    if (p.conn != 0) p.prevConn = p.conn;
}

void ManagerExec(Task*) {
    if (!LinkManager) return;
    // While a transfer waits for confirmation, no port is stepped at all.
    if (LinkManager->busy == 2) {
        if (PadPress[0] & 0x4) LinkManager->busy = 1;
        return;
    }
    for (s32 i = 0; i < LINK_PORTS; i++) {
        LinkProtocolStep(i);
        if (LinkManager->ports[i].mode == 0) LinkPortConnStep(i);
    }
}

void ManagerDestruct(Task* task) {
    if (LinkManager && LinkManager->task == task) {
        MemFreeG(LinkManager, kFile, 90);
        LinkManager = nullptr;
    }
}

LinkPortRecord* FirstWith(s32 flag) {
    if (!LinkManager) return nullptr;
    for (LinkPortRecord& p : LinkManager->ports)
        if (p.pending[flag]) return &p;
    return nullptr;
}
} // namespace

void LinkManagerCreate() {
    if (LinkManager) return;
    auto* w = static_cast<LinkManagerWork*>(MemAllocG(sizeof(LinkManagerWork), kFile, 90));
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    Task* t = StageTaskCreate(0, ManagerExec, "AL_GBAManagerExecutor");
    if (!t) {
        MemFreeG(w, kFile, 90);
        return;
    }
    // Must be set before the loop, since LinkPortReset works through this global and does nothing
    // while it is null.
    LinkManager = w;
    w->task = t;
    t->dest = ManagerDestruct;
    for (s32 i = 0; i < LINK_PORTS; i++) {
        w->ports[i].prevConn = -1;
        LinkPortReset(i);
    }
}

void LinkManagerRelease() {
    if (LinkManager && LinkManager->task) TaskRelease(LinkManager->task);
}

s32 LinkSendStart(s32 port, const void* data) {
    if (!LinkManager || port < 0 || port >= LINK_PORTS || !data) return 0;
    LinkPortState& s = LinkManager->link[port];
    s.subState = LINK_SUB_SENDING;
    // The pointer is kept, not the bytes, so the data must outlive the send.
    s.sendData = data;
    s.sendSize = LINK_SEND_BYTES;
    s.counter = 0;
    LinkSendMask |= 1u << port;
    return 1;
}

void LinkPortsOpen() {
    if (!LinkManager || LinkManager->portsOpened) return;
    for (s32 i = 0; i < LINK_PORTS; i++)
        LinkPortReset(i);
    LinkManager->portsOpened = 1;
}

// Puts the empty markers back, which are not all zero. The connection states and the LinkPortState
// side are left alone; callers handle prevConn themselves.
void LinkPortReset(s32 port) {
    if (!LinkManager || port < 0 || port >= LINK_PORTS) return;
    LinkPortRecord& p = LinkManager->ports[port];
    std::memset(&p.data, 0, sizeof p.data);
    p.data.kind = 255;
    p.data.homeArea = 255;
    p.slot = nullptr;
    p.valueA = -1;
    p.valueB = 0;
    std::memset(p.items, 255, sizeof p.items);
    std::memset(p.pending, 0, sizeof p.pending);
    p.mode = 0;
    p.idle = 0;
}

PemuSlot* LinkTransferSlot() {
    return LinkManager ? LinkManager->transferSlot : nullptr;
}

s32 LinkPendingAny() {
    if (!LinkManager) return 0;
    for (const LinkPortRecord& p : LinkManager->ports)
        for (u8 f : p.pending)
            if (f) return 1;
    return 0;
}

PemuSlot* LinkTakeSlot() {
    LinkPortRecord* p = FirstWith(0);
    if (!p) return nullptr;
    p->pending[0] = 0;
    PemuSlot* s = p->slot;
    p->slot = nullptr;
    return s;
}

s32 LinkTakeValueA() {
    LinkPortRecord* p = FirstWith(1);
    if (!p) return -1;
    p->pending[1] = 0;
    const s32 v = p->valueA;
    p->valueA = -1;
    return v;
}

s32 LinkTakeValueB() {
    LinkPortRecord* p = FirstWith(2);
    if (!p) return 0;
    p->pending[2] = 0;
    const s32 v = p->valueB;
    p->valueB = 0;
    return v;
}

// Hands over one item a call, so callers repeat until LINK_NO_ITEM. Item 7 uses pending[10], the
// last flag.
s32 LinkTakeItems() {
    if (!LinkManager) return LINK_NO_ITEM;
    for (LinkPortRecord& p : LinkManager->ports) {
        for (s32 i = 0; i < LINK_ITEMS; i++) {
            if (!p.pending[3 + i]) continue;
            p.pending[3 + i] = 0;
            const s32 v = p.items[i];
            p.items[i] = 255;
            return v;
        }
    }
    return LINK_NO_ITEM;
}

namespace {
// Kinds 4 to 9 fall through to 5.
s32 LevelCap(s32 kind) {
    if (kind <= 3) return 3;
    if (kind == 10) return 12;
    if (kind >= 11) return 4;
    return 5;
}
} // namespace

// Only raises, and ignores a level above the cap instead of cutting it. The stored byte is read as
// signed, so 255 counts as -1 and level 0 can replace it.
void RaceLevelRaise(u8* block, s32 kind, s32 level) {
    if (!block || kind < 0 || kind > 12) return;
    const s8 stored = static_cast<s8>(block[6 + kind]);
    if (stored < level && level <= LevelCap(kind)) block[6 + kind] = static_cast<u8>(level);
}

void RaceLevelRaise2(u8* block, s32 kind, s32 level) {
    if (!block || kind < 0 || kind > 12) return;
    const s8 stored = static_cast<s8>(block[19 + kind]);
    // The cap itself is refused here: kind 4 accepts 4 at most, where RaceLevelRaise accepts 5.
    // Kind 12 uses byte 31, just before the course records.
    if (stored < level && level < LevelCap(kind)) block[19 + kind] = static_cast<u8>(level);
}

s32 RaceRecordCopy(const u8* block, s32 n, u8* out) {
    if (!block || !out || n < 0 || n >= RACE_RECORD_COUNT) return 0;
    std::memcpy(out, block + 32 + n * RACE_RECORD_BYTES, RACE_RECORD_BYTES);
    return 1;
}

void PlayTimeTick(PlayTimeCounter* t) {
    ClockTick(t);
}

// Event sound sequence: tick clock from the elapsed time, the first track's channel events
// turned into sound-manager commands for players 43-58, loop markers on controller 31.
#include "src/event_sound.h"

#include <cstring>

#include "port/timer.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/sound.h"
#include "src/sound_mgr.h"

SeqState SeqStateRec;
u8 SeqActive = 0;
u8* SeqFileBuffer = nullptr;
s32 SeqFileSize = 0;
u16 SeqSustainMask = 0;

namespace {

const char kFile[] = "event_sound.cpp";
const u32 kTrackOffset = 22; // header chunk (14) and the first track's chunk header (8)
// Events taken in one step at most: a loop whose body takes no time would never end the step.
const int kEventsPerStep = 4096;

f64 TimerMs() {
    Timer* t = Timer::Instance();
    return t ? t->ElapsedMs() : 0.0;
}

// One past the last byte of the loaded file.
const u8* FileEnd() {
    s32 size = SeqFileSize;
    if (size < 0) size = 0;
    if (size > SEQ_FILE_BUFFER_SIZE) size = SEQ_FILE_BUFFER_SIZE;
    return SeqFileBuffer + size;
}

bool Has(const u8* p, u32 n) {
    return p && p >= SeqFileBuffer && (u32)(FileEnd() - p) >= n;
}

f32 Increment(f64 elapsed) {
    return (f32)((f64)SeqStateRec.division * (elapsed * 8.13) * (f64)SeqStateRec.tempo / 60000000.0);
}

void Advance(f64 elapsed) {
    SeqState& s = SeqStateRec;
    const f32 inc = Increment(elapsed);
    s.previousNowTick = s.nowTick;
    s.nowTick += inc;
    s.lastIncrement = inc;
}

// Variable-length delta time; -1 when malformed or cut off.
s32 ReadDelta(const u8** p) {
    s32 value = 0;
    const u8* q = *p;
    for (int i = 0; i < 4; ++i) {
        if (!Has(q, 1)) return -1;
        const u8 b = *q++;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *p = q;
            return value;
        }
    }
    return -1; // four bytes with the continuation bit set
}

} // namespace

f64 (*SeqClockMs)() = TimerMs;

void SeqBufferAlloc() {
    SeqReset();
    if (!SeqFileBuffer) SeqFileBuffer = static_cast<u8*>(MemCallocG(1, SEQ_FILE_BUFFER_SIZE, kFile, 60));
    SeqFileSize = 0;
}

void SeqBufferFree() {
    SeqReset();
    if (SeqFileBuffer) MemFreeG(SeqFileBuffer, kFile, 66);
    SeqFileBuffer = nullptr;
    SeqFileSize = 0;
}

s32 SeqFileLoad(const char* name) {
    SeqFileSize = 0;
    if (!SeqFileBuffer || !name) return 0;
    s32 size = 0;
    if (FileLoadWhole(name, &size, SeqFileBuffer, SEQ_FILE_BUFFER_SIZE) != 0) return 0;
    SeqFileSize = size;
    return size;
}

void SeqReset() {
    std::memset(&SeqStateRec, 0, sizeof(SeqStateRec));
    SeqActive = 0;
}

void SeqStart() {
    SeqReset();
    //! A bank without a sequence file leaves nothing to play: the sequence is not started.
    if (!SeqFileBuffer || SeqFileSize < (s32)kTrackOffset) {
        GameLogWarn("sound: no event sequence loaded (%d bytes)", SeqFileSize);
        return;
    }
    SeqState& s = SeqStateRec;
    SeqActive = 1;
    s.division = SeqFileBuffer[12] | (SeqFileBuffer[13] << 8);
    s.tempo = 120.0f;
    s.trackStart = s.cursor = SeqFileBuffer + kTrackOffset;
    s.startMs = s.lastStepMs = (s64)SeqClockMs();
    if (SoundManagerPtr) SoundManagerPtr->sequenceActive = 1;
}

void SeqStep() {
    SeqState& s = SeqStateRec;
    if (!SeqActive || !s.cursor) return;
    const s64 now = (s64)SeqClockMs();
    // While the sound is paused (the pause, the window away, a device warning) the sequence waits
    // as the effects' timers wait: it takes no event and the paused time is not counted, so that
    // it goes on with its picture instead of playing the notes of the paused time at once.
    if (SoundPaused) {
        s.lastStepMs = now;
        return;
    }
    const f64 elapsed = (f64)(now - s.lastStepMs);
    Advance(elapsed);

    const u8* p = s.cursor;
    int events = 0;
    do {
        if (++events > kEventsPerStep) break; // the rest waits for the next frame
        const u8* q = p;
        const s32 delta = ReadDelta(&q);
        if (delta < 0) {
            p = nullptr;
            break;
        }
        const f32 t = s.eventTick + (f32)delta;
        if (t > s.nowTick) break; // read again next frame
        s.previousEventTick = s.eventTick;
        s.eventTick = t;
        p = q;

        u8 status = s.runningStatus;
        if (Has(p, 1) && (*p & 0x80)) status = *p++;

        if (status == 0xFF) {
            s.runningStatus = 0xFF;
            if (!Has(p, 1)) {
                p = nullptr;
                break;
            }
            if (*p == 0x2F) {
                p = nullptr;
                break;
            }
            if (*p == 0x51) {
                if (!Has(p, 5)) {
                    p = nullptr;
                    break;
                }
                const u32 usPerBeat = (p[2] << 16) | (p[3] << 8) | p[4];
                if (usPerBeat) s.tempo = (f32)(60000000.0 / (f64)usPerBeat);
                p += 5;
            }
            continue; // other meta events are not consumed
        }

        const u8 type = status & 0xF0;
        const s32 channel = status & 0x0F;
        const s32 player = SOUND_SEQ_PLAYER_FIRST + channel;
        u32 dataBytes = 0;
        switch (type) {
        case 0x80:
        case 0x90:
        case 0xB0:
        case 0xE0:
            dataBytes = 2;
            break;
        case 0xA0:
        case 0xC0:
        case 0xD0:
            dataBytes = 1;
            break;
        default:
            dataBytes = 0;
            break; // system events are not consumed
        }
        if (dataBytes == 0) continue;
        if (!Has(p, dataBytes)) {
            GameLogWarn("sound: event sequence cut off");
            p = nullptr;
            break;
        }
        const u8 a = p[0];
        const u8 b = dataBytes > 1 ? p[1] : 0;
        p += dataBytes;
        SoundPlayerCmd* c = SoundPlayerCommand(player);
        bool jumped = false;
        bool loopEnded = false;
        switch (type) {
        case 0x80:
            if (!(SeqSustainMask & (1u << channel))) SoundPlayerStop(player);
            break;
        case 0x90:
            if (b == 0) {
                if (!(SeqSustainMask & (1u << channel))) SoundPlayerStop(player);
            } else if (b != 119 && c) {
                c->commands |= SOUND_CMD_START;
                c->velocity = b;
            }
            break;
        case 0xB0:
            switch (a) {
            case 7:
                // As the pan: a value past a data byte (a damaged file) is the full volume, where
                // its ratio to 128 would raise the player up to twice over it.
                if (b > 0x7F) GameLogRefuse("event sequence", "sound: volume value %d past a data byte taken as 127", b);
                if (c) {
                    c->volume = (f32)(b > 0x7F ? 0x7F : b) / 128.0f;
                    c->commands |= SOUND_CMD_VOLUME;
                }
                break;
            case 10:
                // A data byte holds seven bits: a value past them (a damaged file) is the far
                // right, where its ratio to 128 would be above 1 and have no arc sine.
                if (b > 0x7F) GameLogRefuse("event sequence", "sound: pan value %d past a data byte taken as 127", b);
                SoundPlayerSetPan((s8)(b > 0x7F ? 0x7F : b), player);
                break;
            case 32:
                if (c) {
                    c->sheet = b;
                    c->commands |= SOUND_CMD_SHEET;
                }
                break;
            case 64:
                if (b >= 64)
                    SeqSustainMask |= (u16)(1u << channel);
                else
                    SeqSustainMask &= (u16) ~(1u << channel);
                break;
            case 31:
                if (!s.loopPoint) {
                    s.loopPoint = p;
                    s.loopEventTick = s.eventTick;
                    s.loopNowTick = s.previousNowTick;
                    s.loopTempo = s.tempo;
                    s.loopCount = b;
                } else if (s.loopCount == 0 || --s.loopCount > 0) {
                    jumped = true;
                } else {
                    loopEnded = true;
                }
                break;
            default:
                break;
            }
            break;
        case 0xC0:
            if (c) {
                c->cue = a;
                c->commands |= SOUND_CMD_CUE;
            }
            break;
        case 0xE0:
            // Bytes past the seven bits of a data byte (a damaged file) would bend up to three
            // times the range: the bend is held within it.
            if (a > 0x7F || b > 0x7F)
                GameLogRefuse("event sequence", "sound: pitch bend bytes %d, %d past a data byte held within the range", a, b);
            SoundPlayerPitchClamped((b - 64) * 256 + a, player);
            break;
        default:
            break;
        }
        s.runningStatus = loopEnded ? 0 : status;
        if (jumped) {
            s.nowTick = s.loopNowTick;
            s.eventTick = s.loopEventTick;
            s.tempo = s.loopTempo;
            p = s.loopPoint;
            Advance(elapsed);
        }
    } while (s.nowTick > s.eventTick);

    s.cursor = p;
    s.lastStepMs = now;
    if (!p) SeqReset(); // the sustain mask and the manager's sequence byte stay
}

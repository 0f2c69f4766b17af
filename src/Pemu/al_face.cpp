// The creature's face: the eye and mouth textures chosen by expression with their timers, the
// eyelids that follow the expression and blink on their own.
#include <cstring>
#include <initializer_list>

#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/gamelog.h"

namespace {
// Keeps a creature's eyes, lids and mouth in step with its expression. PemuFaceInit takes the
// defaults from the creature's kind and slot; PemuEyeSet and PemuMouthSet then change the textures
// and start a timer. PemuFaceStep counts the timers down, brings the defaults back, eases the lid
// angles and runs the blink. They share the PemuFace record, so PemuFaceInit must come before the
// others.
const s16 kEyeByIndex[14] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 0, 0, 10, 11, 12};
const s16 kEyeByRow[6] = {0, 9, 8, 10, 11, 12};
const s16 kMouth[13][2] = {{0, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
                           {4, 0}, {11, 10}, {13, 12}, {5, 0}, {16, 15}, {5, 0}};

bool Special(s32 kind) {
    return kind >= 20 && kind <= 22;
}

bool Blinking(s32 index) {
    return index == 0 || index == 9 || index == 10;
}

// Kinds 5-19 repeat in threes: kind 7 gives row 2 and, through kEyeByRow, texture 8. Kinds 20-22
// give rows 3-5, so kind 21 gives row 4 and texture 11.
s32 EyeRow(s32 kind) {
    if (kind >= 5 && kind <= 19) return (kind - 5) % 3;
    if (kind >= 20 && kind <= 22) return kind - 17;
    return 0;
}

void EyeTexture(PemuFace* f, s32 id) {
    for (PemuNode* n : {f->eyeA, f->eyeB}) {
        PemuModel* m = n ? PemuNodeModel(n) : nullptr;
        if (m) ChunkModelTexSet(&m->head, id, m->texIds);
    }
}

s32 Toward(s32 current, s32 target, s32 step) {
    // The cast to signed 16 bits takes the short way round: from 0x0100 to 0xFF00 the difference
    // is -512, not 65024.
    s32 d = static_cast<s16>(static_cast<u16>((target - current) & 0xFFFF));
    d = d > step ? step : d < -step ? -step : d;
    return current + d;
}
} // namespace

PemuFace* PemuFaceOf(Task* task) {
    return reinterpret_cast<PemuFace*>(PemuWorkOf(task)->spare);
}

void PemuEyeSet(s32 timer, s32 index, Task* task) {
    PemuFace* f = PemuFaceOf(task);
    if (index < 0 || index > 13) {
        GameLogWarn("PemuEyeSet: eye index %d out of range; the default is shown", index);
        index = f->eyeDefault >= 0 && f->eyeDefault <= 13 ? f->eyeDefault : 0;
    }
    // A timer of -1 holds the expression, since PemuFaceStep acts on 0 and above; a positive one
    // runs down to 0 and the default eye returns.
    f->eyeTimer = timer;
    f->eyeIndex = static_cast<s16>(index);
    // These are targets only; PemuFaceStep moves the angles toward them in limited steps.
    if (index == 9) {
        f->pitchTarget = 0x4000;
        f->rollTarget = 0;
    } else if (index == 10 || (index == 0 && f->eyeDefault == 10)) {
        f->pitchTarget = 0x3555;
        f->rollTarget = 0xE38;
    } else {
        f->pitchTarget = 0;
        f->rollTarget = 0;
    }
    const s32 kind = PemuSlotOf(task)->kind;
    const s32 row = f->eyeRow >= 0 && f->eyeRow <= 5 ? f->eyeRow : 0;
    s32 id;
    if (Special(kind)) {
        id = index == 7 ? kEyeByIndex[index] : kEyeByRow[row];
    } else {
        // Indices 0, 9 and 10 take the texture of the creature's row, so their entries in
        // kEyeByIndex are not read.
        id = Blinking(index) ? kEyeByRow[row] : kEyeByIndex[index];
    }
    EyeTexture(f, id);
}

void PemuMouthSet(s32 timer, Task* task, s32 index) {
    PemuFace* f = PemuFaceOf(task);
    f->mouthTimer = timer;
    if (index < 0 || index > 12) {
        GameLogWarn("PemuMouthSet: mouth index %d out of range; mouth 0 is shown", index);
        index = 0;
    }
    if (Special(PemuSlotOf(task)->kind)) index = 0;
    PemuModel* m = f->mouth ? PemuNodeModel(f->mouth) : nullptr;
    if (!m || !m->head.polygonChunks) return;
    u16* list = static_cast<u16*>(m->head.polygonChunks);
    s32 written = 0;
    for (u32 at = 0; written < 2;) {
        const u32 type = list[at] & 0xFF;
        if (type >= 8 && type < 16) {
            // Keeps the top two bits of the word and replaces the id: 0xE005 with id 11 becomes
            // 0xC00B.
            list[at + 1] = static_cast<u16>((list[at + 1] & 0xC000) | (kMouth[index][written] & 0x1FFF));
            ++written;
        }
        const s32 n = AlChunkWords(list + at);
        // A length of 0 would keep the walk in place for ever. The stripWords limit ends it for a
        // model with fewer than two such chunks.
        if (n <= 0 || at + static_cast<u32>(n) >= m->stripWords) break;
        at += static_cast<u32>(n);
    }
}

void PemuMouthDefault(Task* task) {
    PemuMouthSet(-1, task, PemuFaceOf(task)->mouthDefault);
}

void PemuFaceInit(Task* task) {
    PemuFace* f = PemuFaceOf(task);
    PemuSlot* s = PemuSlotOf(task);
    std::memset(f, 0, sizeof *f);
    f->one[0] = f->one[1] = 1.0f;
    const s32 kind = s->kind;
    f->eyeRow = static_cast<s16>(EyeRow(kind));
    // This changes the slot itself, not just the face, so the creature's stored eye kind becomes
    // 10.
    if (kind == 7 || kind == 10 || kind == 13 || kind == 16 || kind == 19 || kind == 22) s->lookA = 10;
    if (Special(kind)) {
        f->eyeIndex = f->eyeDefault = static_cast<s16>(kind - 9);
        f->mouthIndex = f->mouthDefault = 0;
    } else {
        s32 eye = s->lookA, mouth = s->lookB;
        if (eye > 13) {
            GameLogWarn("PemuFaceInit: eye kind %d out of range; eye 0 is taken", eye);
            eye = 0;
        }
        if (mouth > 12) {
            GameLogWarn("PemuFaceInit: mouth kind %d out of range; mouth 0 is taken", mouth);
            mouth = 0;
        }
        f->eyeIndex = f->eyeDefault = static_cast<s16>(eye);
        f->mouthIndex = f->mouthDefault = static_cast<s16>(mouth);
    }
    const PemuBody* b = PemuBodyOf(task);
    f->eyeA = b->nodes[18];
    f->eyeB = b->nodes[21];
    f->mouth = b->nodes[27];
    f->blinkPhase = 2;
    // The random first wait keeps creatures made together from blinking in unison.
    f->blinkWait = static_cast<s32>(PemuRand() * 300.0f);
    f->blinkValue = 0;
    // The two setters read the row, the defaults and the nodes, so they come after all of those
    // are filled in.
    PemuEyeSet(-1, f->eyeIndex, task);
    PemuMouthSet(-1, task, f->mouthDefault);
}

void PemuFaceStep(Task* task) {
    PemuFace* f = PemuFaceOf(task);
    if (f->eyeTimer > 0) {
        --f->eyeTimer;
    } else if (f->eyeTimer == 0) {
        PemuEyeSet(-1, f->eyeDefault, task);
    }
    if (f->mouthTimer > 0) {
        --f->mouthTimer;
    } else if (f->mouthTimer == 0) {
        PemuMouthSet(-1, task, f->mouthDefault);
    }
    f->pitch = Toward(f->pitch, f->pitchTarget, 1024);
    f->roll = Toward(f->roll, f->rollTarget, 512);
    // An expression that does not blink parks the blink in phase 3. The default case below leaves
    // it there until blinkHold is cleared, then goes back to waiting.
    if (f->blinkHold == 0 && !Blinking(f->eyeIndex)) {
        f->blinkHold = 1;
        f->pitch = 0;
        f->blinkPhase = 3;
        f->blinkValue = 0;
    } else if (f->blinkHold == 1 && Blinking(f->eyeIndex)) {
        f->blinkHold = 0;
    }
    switch (f->blinkPhase) {
    case 0:
        if (f->blinkValue > 4095) {
            f->blinkValue -= 4096;
        } else {
            f->blinkValue = 0;
            f->blinkPhase = 2;
            // About 85 in 100 blinks are followed by a wait of 100 to 500 frames; the rest by 5 at
            // most, which gives a quick second blink.
            f->blinkWait = PemuRand() < 0.85f ? static_cast<s32>(100.0f + PemuRand() * 400.0f)
                                              : static_cast<s32>(PemuRand() * 5.0f);
        }
        break;
    case 1:
        f->blinkValue += 4096;
        // With pitch 0, eight steps make 32768, still under the limit; the ninth is cut back to
        // 0x8000. Taking pitch off lets a lid that is already lowered close to the same total.
        if (f->blinkValue + f->pitch >= 32769) {
            f->blinkValue = 0x8000 - f->pitch;
            f->blinkPhase = 0;
        }
        break;
    case 2: {
        const s32 before = f->blinkWait;
        f->blinkWait = before - 1;
        if (before <= 0) {
            f->blinkWait = 0;
            f->blinkPhase = 1;
        }
        break;
    }
    default:
        if (f->blinkHold != 1) f->blinkPhase = 2;
        break;
    }
    // From pitch 0 in steps of 1024, fifteen steps give 15360, just short. The sixteenth gives
    // 16384, and texture 5 then replaces the row's own.
    if (!Special(PemuSlotOf(task)->kind) && f->eyeIndex == 9 && f->pitch >= 15361) EyeTexture(f, 5);
}

// The kindergarten's health centre (see the header).
#include "src/Pemu/stg_kinder/kinder_health.h"

#include <cstring>
#include <initializer_list>

#include <cmath>
#include <cstdio>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/random.h"
#include "src/Text.h"
#include "src/task.h"
#include "src/texture.h"

// Runs the health-centre room from one heap record that the callbacks reach through this global.
// KinderHealthExec makes the record on its first call; on later frames it runs Step, then the
// profile's input, the message window and the item's bounce. Step is a state machine: state 1
// waits for the queued texts to drain and opens the menu, and the choices lead back to it, except
// leaving, which ends in an idle state. ItemDisplay and Display only draw what the record holds.
// Callbacks first compare the record's room with their own task, and Destruct gives everything
// back.
KinderHealthRecord* KinderHealth = nullptr;

namespace {
// Makes a second creature from the visitor's slot and takes it out of normal play: collision,
// movement, AI and life are switched off and script control is switched on. The result can be
// null, or a task without data1 that is returned unchanged; KinderCopyRelease copes with both.
Task* CopyCreate(Task* pemu, bool lie) {
    if (!pemu || !pemu->data1) return nullptr;
    const f32 at[3] = {0.0f, 3.0f, -4.0f};
    Task* copy = CreatePemu(PemuSlotOf(pemu), 1, nullptr, at, lie ? 60985 : 0);
    if (!copy || !copy->data1) return copy;
    PemuWork* w = PemuWorkOf(copy);
    w->flags &= ~(PEMU_FLAG_COLLI | PEMU_FLAG_MOVE | PEMU_FLAG_AI | PEMU_FLAG_LIFE);
    w->flags |= PEMU_FLAG_SCRIPT;
    if (lie) PemuMotionTo(copy, 47, 15);
    return copy;
}

// The diagnosis window: a box that grows, the file's entry 113 over it and the diagnosis model
// turning; after 180 frames or a button its state (action) becomes 4. Its index is the diagnosis
// code, byte 3 is set once the label is made.
constexpr f32 kDiagnosisTop = 150.0f, kDiagnosisHeight = 150.0f;

void DiagnosisExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // State 0 goes straight on into the growth below, so the first frame already has a size above
    // zero.
    if (d->action == 0) {
        d->scale = {0.0f, 0.0f, 0.0f};
        d->action = 1;
    }
    // A finished window stays still in state 4 until the room's Step sees that state and retires
    // it.
    if (d->action == 4) return;
    // Width grows twice as fast as height: it is full on the 13th frame (12 x 0.08 is only 0.96),
    // the height after about 25.
    d->scale.x += 0.08f;
    d->scale.y += 0.04f;
    if (d->scale.x > 1.0f) d->scale.x = 1.0f;
    if (d->scale.y > 1.0f) d->scale.y = 1.0f;
    if (d->scale.x >= 1.0f && d->scale.y >= 1.0f && !d->byte3 && KinderHealth) {
        // Grown: the file's entry 113 as a centred black label.
        KinderLabel l = {};
        l.flags = KINDER_LABEL_CENTRED | KINDER_LABEL_LITERAL;
        l.text = AlMsgTableGet(KinderHealth->messages, 113);
        l.colour = 0xFF000000u;
        l.x = 320.0f;
        l.y = kDiagnosisTop + 14.0f;
        l.scale = 0.9f;
        if (l.text) KinderLabelCreate(task, &l);
        // Set even when the entry has no text, so the label is tried once and not on every later
        // frame.
        d->byte3 = 1;
    }
    d->ang[0] += 256;
    d->ang[1] += 512;
    // The timer also runs while the box grows, so the 180 frames include the growth. A button can
    // end the window before it is full size, in which case no label is made.
    if (++d->timer >= 180 || (PadPress[0] & 0x406)) d->action = 4;
}

// The box, 256 pixels wide at x 192 (one and a half times as wide, still centred, for texts other
// than Japanese), scaled about its centre by the growth; once grown, the model of the diagnosis
// code turning in it.
void DiagnosisDisplay(Task* task) {
    static const char* const kModels[6] = {"object_kinder_diagnosis0", "object_kinder_diagnosis1",
                                           "object_kinder_diagnosis2", "object_kinder_diagnosis3",
                                           "object_kinder_diagnosis4", "object_kinder_diagnosis5"};
    static DataExportTable<6> models = {kModels, "diagnosis window"};
    const TaskData1* d = task->data1;
    if (!d || d->action == 0 || d->action == 4) return;
    const f32 width = TextLanguage == 0 ? 256.0f : 384.0f;
    const f32 w = width * d->scale.x, h = kDiagnosisHeight * d->scale.y;
    if (w < 1.0f || h < 1.0f) return;
    // Half of what is still missing goes on each side. At half growth of the 256-pixel box, w is
    // 128 and the left edge 320 - 64 = 256; h is 75 and the top 150 + 37.5 = 187.5.
    const KinderPanel box = {320.0f - w * 0.5f, kDiagnosisTop + (kDiagnosisHeight - h) * 0.5f, -1.3f, 0xFFFFFFFFu, w, h,
                             0, {}, {}};
    KinderBoxDraw(box, 0, 0xFFFFFFFFu, -1.3f);
    // The index check keeps the lookup inside the six model names.
    if (d->scale.x < 1.0f || d->scale.y < 1.0f || d->index >= 6) return;
    KZS_OBJECT* model = models.Object(d->index);
    // KinderScreenPoint stands last because it pushes a matrix when it succeeds. If an earlier
    // test fails, nothing has been pushed and the return needs no pop.
    if (!model || !TexListSetIfLoaded(KinderObjTexList()) ||
        !KinderScreenPoint(320.0f, kDiagnosisTop + 95.0f, -30.0f))
        return;
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetDrawMatrices();
    kzDrawObject(model);
    kzPopMatrix();
}

// Frees the laid-out lines and marks no page as shown, which makes KinderProfileDraw build the
// texts again the next time it draws a page. Calling it twice does no harm, as each pointer is
// cleared.
void PageLinesFree(KinderHealthRecord* h) {
    for (AlGlyphList*& l : h->pageLines) {
        if (l) AlMsgTextFree(l);
        l = nullptr;
    }
    h->shownPage = -1;
}

// The profile's icons: 32 x 32 cells of the kindergarten's object textures' entry 1, eight to a
// row; the grades are icons 0-5, the medals icons 10-19.
KZS_SPRITE_FRAME g_profileIcons[20];

void ProfileIconDraw(s32 n, f32 x, f32 y) {
    if (n < 0 || n >= 20) return;
    // The table is filled on the first draw; a width of 0 means it is still empty. Icon 10, for
    // example, lies in column 2 of row 1, so its cell starts at u 64, v 32.
    if (g_profileIcons[n].width == 0)
        for (s32 i = 0; i < 20; i++) {
            const s16 u = static_cast<s16>(32 * (i % 8)), v = static_cast<s16>(32 * (i / 8));
            g_profileIcons[i] = {32, 32, 0, 0, u, v, static_cast<s16>(u + 32), static_cast<s16>(v + 32), 1, 0};
        }
    AlSpriteDraw(KinderObjTexList(), g_profileIcons, n, x, y, -1.2f, 1.0f, 1.0f, 2, 2);
}

// What a page draws besides its texts: page 0 the name, and for the five stats a gauge, the
// value in four digits and the grade icon; page 2 the icons of the medals won, two to a row.
void ProfileExtrasDraw(const KinderHealthRecord* h, const PemuSlot* slot) {
    if (h->page == 0) {
        PemuNameDraw(-1, 300.0f, 80.0f, 20.0f, 20.0f, 0xFFFFFFFFu, slot->name, 0);
        for (s32 i = 0; i < 5; i++) {
            const f32 y = 265.0f + 32.0f * static_cast<f32>(i);
            PemuStatGaugeDraw(slot->statPoints[i], 380.0f, y, 92.0f, 14.0f, 1.0f);
            PemuDigits4Draw(slot->statPoints[i], 476.0f, y - 3.0f, 0xFFFFFFFFu);
            AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
            ProfileIconDraw(slot->statGrade[i], 540.0f, y - 9.0f);
        }
    } else if (h->page == 2) {
        const u16 medals = KinderSlotWord(slot, 264);
        AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
        // The place follows the bit and not the number of medals won, so a missing medal leaves
        // its gap. Bit 3 is drawn at x 468, y 140.
        for (s32 i = 0; i < 10; i++)
            if (medals & (1u << i))
                ProfileIconDraw(KinderMedalIcon(i), 420.0f + 48.0f * static_cast<f32>(i % 2),
                                100.0f + 40.0f * static_cast<f32>(i / 2));
    }
}

// The profile's page: its texts laid out once per page (with their numbers) and drawn in a
// column, then the page's name, gauges and icons.
void KinderProfileDraw(KinderHealthRecord* h) {
    // A hidden profile drops its texts once. Opening it again therefore lays them out from the
    // slot's values at that moment.
    if (!h->profileShown || !h->pemu) {
        if (h->shownPage >= 0) PageLinesFree(h);
        return;
    }
    const PemuSlot* slot = PemuSlotOf(h->pemu);
    if (!slot) return;
    // Layout happens only when the page changes, so the numbers in the texts stay as they were
    // when the page was built, while the gauges and digits are read from the slot each time.
    if (h->shownPage != h->page) {
        PageLinesFree(h);
        s32 msgs[12];
        const s32 n = KinderProfileMessages(h->page, slot, h->mood, PemuKindRow(h->pemu), msgs, 12);
        for (s32 i = 0; i < n; i++) {
            const char* t = AlMsgTableGet(h->messages, msgs[i]);
            // A skipped text leaves its line null, since PageLinesFree cleared them all, and the
            // lines after it keep their own rows.
            if (!t) continue;
            char text[256];
            KinderProfileTextFill(msgs[i], slot, t, text, sizeof text);
            h->pageLines[i] = AlMsgTextBuild(text, TextLanguage == 0, 400);
        }
        h->shownPage = h->page;
    }
    for (s32 i = 0; i < 12; i++)
        if (const AlGlyphList* l = h->pageLines[i])
            AlMsgTextDrawClipped(l->count, l, 120.0f, 80.0f + 26.0f * i, -1.2f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
    ProfileExtrasDraw(h, slot);
}

// Clearing the global at the end makes the other callbacks return early and lets the next
// KinderHealthExec start with a fresh record. A task that does not own the record changes nothing.
void Destruct(Task* task) {
    KinderHealthRecord* h = KinderHealth;
    if (!h || h->room != task) return;
    PageLinesFree(h);
    KinderCopyRelease(&h->profileCopy);
    KinderCopyRelease(&h->checkupCopy);
    KinderWindowFree(&h->window);
    if (h->messages) FileFree(h->messages);
    KinderServiceEnd();
    MEM_FREE(h);
    KinderHealth = nullptr;
}

void Display(Task* task) {
    KinderHealthRecord* h = KinderHealth;
    if (!h || h->room != task) return;
    AlMsgWindowDraw(h->window);
    KinderProfileDraw(h);
}

// Queues one text, or two with a wait for the button between them when b is not negative.
void Queue(KinderHealthRecord* h, s32 a, s32 b = -1) {
    KinderWindowMsg(h->window, h->messages, a);
    if (b >= 0) {
        KinderWindowWait(h->window);
        KinderWindowMsg(h->window, h->messages, b);
    }
}

// Turns or closes the open profile. Left is tested before right and right before cancel, so one
// press does one thing. It runs after Step, so state 4 notices a closed profile on the next frame.
void KinderProfileStep(KinderHealthRecord* h) {
    if (!h->profileShown) return;
    const u32 press = PadPress[0];
    if (press & (KINDER_PAD_LEFT | 0x20000u)) {
        h->page = static_cast<u8>(KinderProfileTurn(h->page, -1));
        KinderSe(KINDER_SE_MOVE);
    } else if (press & (KINDER_PAD_RIGHT | 0x10004u)) {
        h->page = static_cast<u8>(KinderProfileTurn(h->page, 1));
        KinderSe(KINDER_SE_MOVE);
    } else if (press & 0x402u) {
        KinderCopyRelease(&h->profileCopy);
        h->profileShown = 0;
        KinderSe(KINDER_SE_CANCEL);
    }
    h->pageTurn = static_cast<u16>(h->pageTurn + 16);
}

// Runs one state per call, and a new state takes effect on the next frame. A branch can queue a
// text and set state 1 at once, because that state holds the menu back until the window is empty.
void Step(KinderHealthRecord* h) {
    Task* room = h->room;
    switch (h->state) {
    case 0: {
        KinderServiceBegin(0.0f, 6.0f, 16.0f);
        h->messages = KinderRoomMsgLoad("MsgAlKinderHe");
        h->pemu = KinderHeldPemu;
        // Read once on entry and kept for the whole stay. Without a creature it is -1, for which
        // KinderMoodMsg finds no text.
        h->mood = h->pemu ? PemuMoodCode(PemuSlotOf(h->pemu)) : -1;
        h->window = KinderWindowOpen(64.0f, 373.0f, 512.0f, 52.0f);
        h->doctor = KinderStaffFigureCreate(room, KINDER_FIGURE_DOCTOR, -5.75f, 0.0f, -2.5f, 4551);
        Queue(h, 107, 108);
        h->state = 1;
        break;
    }
    case 1:
        if (!KinderWindowEmpty(h->window)) break;
        {
            // The captions are entries 1, 0 and 2 in that order, and state 2 depends on it: cursor
            // 0 is the check-up, 1 the profile and 2 leaving.
            const char* captions[3] = {AlMsgTableGet(h->messages, 1), AlMsgTableGet(h->messages, 0),
                                       AlMsgTableGet(h->messages, 2)};
            KinderMenuOpen(&h->menu, room, 3, captions, 504.0f, 144.0f, 42.0f, 0xFF3252C4u);
        }
        h->state = 2;
        break;
    case 2: {
        if (!KinderMenuStep(&h->menu)) break;
        const s32 choice = h->menu.cursor;
        KinderMenuClose(&h->menu);
        if (choice == 0) {
            if (h->pemu) {
                // A creature of row 0 gets a copy and entry 110 but no diagnosis. Without a
                // creature, a carried item is looked at instead, and with neither, entry 109 is
                // queued.
                h->state = PemuKindRow(h->pemu) == 0 ? 8 : 5;
            } else if (GardenCarriedCategory != -1) {
                h->state = 9;
            } else {
                Queue(h, 109);
                h->state = 1;
            }
        } else if (choice == 1) {
            if (h->pemu && PemuKindRow(h->pemu) != 0) {
                Queue(h, 132);
                h->state = 3;
            } else {
                Queue(h, 109);
                h->state = 1;
            }
        } else {
            Queue(h, 112);
            h->state = 10;
        }
        break;
    }
    case 3:
        if (!KinderWindowEmpty(h->window)) break;
        h->profileShown = 1;
        h->page = 0;
        KinderCopyRelease(&h->profileCopy);
        h->profileCopy = CopyCreate(h->pemu, false);
        h->state = 4;
        break;
    case 4:
        if (!h->profileShown) h->state = 1;
        break;
    case 5: {
        // The copy of the last check-up stays in the room after its diagnosis, so it is released
        // here before the pointer is overwritten.
        KinderCopyRelease(&h->checkupCopy);
        h->checkupCopy = CopyCreate(h->pemu, true);
        // Picks one of the entries 114 to 119, given a random value from 0 up to but not including
        // 1.
        Queue(h, 114 + static_cast<s32>(6.0f * PemuRand()));
        KinderWindowWait(h->window);
        h->diagnosis = PemuDiagnose(h->pemu);
        if (h->diagnosis < 0) {
            Queue(h, 134);
            h->state = 1;
        } else {
            // Each code has a pair of entries: code 2 queues 124 and 125. A negative code means
            // nothing was found, and the diagnosis window is skipped.
            Queue(h, 120 + 2 * h->diagnosis, 121 + 2 * h->diagnosis);
            h->state = 6;
        }
        break;
    }
    case 6:
        if (!KinderWindowEmpty(h->window)) break;
        h->diagnosisWindow = TaskSpawnChild(TASK_DATA1, DiagnosisExec, room);
        if (h->diagnosisWindow && h->diagnosisWindow->data1) {
            h->diagnosisWindow->data1->index = static_cast<u8>(h->diagnosis);
            h->diagnosisWindow->disp = DiagnosisDisplay;
        }
        h->state = 7;
        break;
    case 7:
        // A window that could not be created counts as finished, so the room does not hang here.
        if (h->diagnosisWindow && h->diagnosisWindow->data1 && h->diagnosisWindow->data1->action != 4) break;
        KinderPieceRetire(&h->diagnosisWindow);
        h->state = 1;
        break;
    case 8:
        KinderCopyRelease(&h->checkupCopy);
        h->checkupCopy = CopyCreate(h->pemu, false);
        Queue(h, 110);
        h->state = 1;
        break;
    case 9:
        // The item is dropped from height 1 the first time only. Choosing the check-up again
        // repeats the text while the item stays as it is.
        if (!h->itemShown) {
            h->itemShown = 1;
            h->itemHeight = 1.0f;
            h->itemSpeed = 0.0f;
            h->itemFrame = 0.0f;
        }
        Queue(h, 111);
        h->state = 1;
        break;
    case 10:
        if (!KinderWindowEmpty(h->window)) break;
        KinderRoomRequest(KINDER_CORRIDOR, 5);
        // State 11 has no case, so the request is made once and Step then idles until the room
        // ends.
        h->state = 11;
        break;
    default:
        break;
    }
}
} // namespace

// Speed changes before height. From height 1 at speed 0 the item passes the floor on the 14th
// frame at speed -0.14; it is put back to 0 and leaves at +0.07. Once the rebound is below 0.01,
// the next frame's fall cancels it, so the height stays 0.
void KinderItemBounce(f32* height, f32* speed) {
    *speed -= 0.01f;
    *height += *speed;
    if (*height < 0.0f) {
        *height = 0.0f;
        if (*speed < 0.0f) *speed = -*speed / 2.0f;
    }
}

// The category is tested first, so the record is read only for category 2, and a null record
// counts as not animated.
s32 KinderItemAnimated(s32 category, const GardenItemRecord* item) {
    return category == 2 && item && item->kind >= 0 && item->kind < 21 ? 1 : 0;
}

s32 KinderProfileTurn(s32 page, s32 step) {
    page += step;
    if (page < 0) return 2;
    if (page > 2) return 0;
    return page;
}

// Gives the same entry as the first diagnosis text in Step, so profile and check-up agree: code 3
// gives 126 in both.
s32 KinderProfileDiagnosisMsg(const PemuSlot* slot) {
    const s32 code = PemuAilmentFind(slot);
    return code < 0 ? 134 : 120 + 2 * code;
}

// Codes 0 to 13 map in a straight line to 26 to 39, but the last three are out of order. The -1
// for other codes is dropped by KinderProfileMessages.
s32 KinderMoodMsg(s32 code) {
    if (code >= 0 && code <= 13) return 26 + code;
    if (code == 14) return 41;
    if (code == 15) return 42;
    if (code == 16) return 40;
    return -1;
}

// Values 11 to 19 count up from 1 to 9, while 1 to 10 count down from 10 to 1: 15 gives message 69
// with 5, and 3 gives 68 with 8. For 20 and for values without a text, number is left untouched,
// so the caller must not rely on it then.
s32 KinderProfileRankMsg(s32 t, s32* number) {
    if (t == 20) return 71;
    if (t >= 11 && t <= 19) {
        *number = t - 10;
        return 69;
    }
    if (t >= 1 && t <= 10) {
        *number = 11 - t;
        return 68;
    }
    return -1;
}

u16 KinderSlotWord(const PemuSlot* slot, s32 offset) {
    if (!slot || offset < 0 || offset + 2 > static_cast<s32>(sizeof(PemuSlot))) return 0;
    u16 v;
    // Copying the bytes allows any offset, odd ones included, without an alignment rule.
    std::memcpy(&v, reinterpret_cast<const u8*>(slot) + offset, sizeof v);
    return v;
}

// The table gives each medal bit its own icon from 10 to 19. ProfileIconDraw ignores the -1 of
// other bits.
s32 KinderMedalIcon(s32 bit) {
    static const s32 kIcons[10] = {14, 18, 15, 11, 10, 19, 17, 13, 16, 12};
    return bit >= 0 && bit < 10 ? kIcons[bit] : -1;
}

// The out array needs room for three numbers, the most that a message (67) writes.
s32 KinderProfileNumbers(s32 message, const PemuSlot* slot, s32* out) {
    if (!slot || !out) return 0;
    const u8 t = reinterpret_cast<const u8*>(slot)[266];
    switch (message) {
    case 65: out[0] = slot->ageTicks / 60; return 1; // the age
    case 66: out[0] = slot->rebirths; return 1;
    case 67:
        for (s32 i = 0; i < 3; i++)
            out[i] = KinderSlotWord(slot, 272 + 2 * i);
        return 3;
    case 68:
    // The number counts only if slot byte 266 really leads to the message asked for. With 15
    // there, message 69 gives 5, and 68 gives a count of 0.
    case 69: return KinderProfileRankMsg(t, &out[0]) == message ? 1 : 0;
    default: return 0;
    }
}

void KinderProfileTextFill(s32 message, const PemuSlot* slot, const char* text, char* out, s32 size) {
    if (!out || size <= 0) return;
    // KinderMsgFill replaces one placeholder per pass and cannot work in place, so the text moves
    // back and forth between two buffers. After the three numbers of message 67 the result is in
    // work[1]; k always names the newest one.
    char work[2][256];
    std::snprintf(work[0], sizeof work[0], "%s", text ? text : "");
    s32 numbers[3];
    const s32 count = KinderProfileNumbers(message, slot, numbers);
    s32 k = 0;
    for (s32 i = 0; i < count; i++) {
        char number[12];
        std::snprintf(number, sizeof number, "%d", numbers[i]);
        KinderMsgFill(work[1 - k], sizeof work[1 - k], work[k], number);
        k = 1 - k;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", work[k]);
}

s32 KinderProfileMessages(s32 page, const PemuSlot* slot, s32 mood, s32 row, s32* out, s32 max) {
    s32 list[12];
    s32 n = 0;
    // Drops negative numbers, which is how the lookups below say that they have no text, so a page
    // closes up instead of keeping an empty row.
    auto add = [&](s32 m) {
        if (m >= 0 && n < 12) list[n++] = m;
    };
    if (!slot) return 0;
    const u8* b = reinterpret_cast<const u8*>(slot);
    if (page == 0) {
        for (s32 m : {3, 4, 11, 9})
            add(m);
        add(16 + PemuKindSide(slot->kind));
        // Rows 1 to 7 give entries 19 to 25; row 0 and rows beyond 7 add no line.
        if (row >= 1 && row <= 7) add(18 + row);
    } else if (page == 1) {
        for (s32 m : {5, 6, 8, 7, 12})
            add(m);
        add(KinderMoodMsg(mood));
        add(PemuGradeBand(slot));
        add(65);
        add(66);
        // Looked up only: the check-up is where an ailment is healed.
        add(KinderProfileDiagnosisMsg(slot));
    } else {
        for (s32 m : {13, 15, 10, 14})
            add(m);
        add(67);
        // Needed only for the call; KinderProfileNumbers works the number out again when the text
        // is filled.
        s32 number = 0;
        add(KinderProfileRankMsg(b[266], &number));
    }
    const s32 count = n < max ? n : max;
    for (s32 i = 0; i < count; i++)
        out[i] = list[i];
    return count;
}

// Zeroes the slot the task reports before retiring it, so only tasks made by CopyCreate belong
// here: the visiting creature itself would lose its data. The caller's pointer is cleared, which
// makes a second release do nothing.
void KinderCopyRelease(Task** copy) {
    if (!copy || !*copy) return;
    Task* t = *copy;
    if (t->data1 && PemuSlotOf(t)) std::memset(PemuSlotOf(t), 0, PEMU_SLOT_USED);
    // The cleared copy is not drawn again before it is released.
    t->disp = nullptr;
    t->disp2 = nullptr;
    TaskRetire(t);
    *copy = nullptr;
}

namespace {
// The examination table's top, where a held item is shown.
constexpr KZS_VECTOR kTablePoint = {0.0f, 4.0f, -8.0f};

bool HeldItemAnimated() {
    return KinderItemAnimated(GardenCarriedCategory,
                              static_cast<const GardenItemRecord*>(GardenCarriedData)) != 0;
}

// The held item on the examination table: the model of its category (an animal, a fruit, a seed
// or headwear) raised by its bounce height, an animal posed by its motion at the item frame.
void ItemDisplay(Task* task) {
    // The caches are static, one per category, so each export keeps its lookup between frames.
    static DataExportCache models[4], animalMotion;
    static const char* const kModels[4] = {"object_kinder_exam_animal", "object_kinder_exam_fruit",
                                           "object_kinder_exam_seed", "object_kinder_exam_headwear"};
    KinderHealthRecord* h = KinderHealth;
    if (!h || h->room != task || !h->itemShown) return;
    s32 k = -1;
    switch (GardenCarriedCategory) {
    case 2: k = 0; break;
    case 3: k = 1; break;
    case 7: k = 2; break;
    case 9: k = 3; break;
    default: return;
    }
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&models[k], kModels[k], "examination table"));
    // The push is tested last, so a return here leaves the matrix stack as it was.
    if (!model || !TexListSetIfLoaded(KinderObjTexList()) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, kTablePoint.x, kTablePoint.y + h->itemHeight, kTablePoint.z);
    kzSetDrawMatrices();
    auto* motion = HeldItemAnimated() ? static_cast<KZS_MOTION*>(DataExportOnce(
                                            &animalMotion, "motion_kinder_exam_animal", "examination table"))
                                      : nullptr;
    // The frame count must be above zero because the next lines divide by it. Without a usable
    // motion the model is drawn unposed.
    if (motion && motion->frameCount > 0) {
        const f32 n = static_cast<f32>(motion->frameCount);
        // Wraps the ever-growing item frame into the motion: with 20 frames, 45.5 becomes 45.5 -
        // 40 = 5.5.
        kzDrawMotion(motion, model, h->itemFrame - n * std::floor(h->itemFrame / n));
    } else {
        kzDrawObject(model);
    }
    kzPopMatrix();
}
} // namespace

void KinderHealthExec(Task* task) {
    if (!KinderHealth) {
        auto* h = static_cast<KinderHealthRecord*>(MEM_ALLOC(sizeof(KinderHealthRecord)));
        // With no record made, the callbacks are not set either, and the next frame tries again.
        if (!h) return;
        std::memset(h, 0, sizeof *h);
        h->room = task;
        // Zeroed memory would claim that page 0 is already laid out, and its texts would never be
        // built.
        h->shownPage = -1;
        KinderHealth = h;
        task->dest = Destruct;
        task->disp = ItemDisplay; // the table's item among the models
        task->disp2 = Display;    // the windows and the profile over the picture
    }
    KinderHealthRecord* h = KinderHealth;
    if (h->room != task) return;
    Step(h);
    KinderProfileStep(h);
    // Comes after Step, so a text queued in this frame is already in the window when it advances.
    AlMsgWindowStep(h->window);
    if (h->itemShown) {
        KinderItemBounce(&h->itemHeight, &h->itemSpeed);
        // Advances only for an item that has a motion, by the same test that ItemDisplay uses; 100
        // frames move the motion on by 7.
        if (HeldItemAnimated()) h->itemFrame += 0.07f;
    }
}

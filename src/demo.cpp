// Demo files (see demo.h).
#include "src/demo.h"

#include <cstdio>
#include <cstring>

#include "engine/file_stream.h"
#include "engine/log.h"
#include "engine/resource_file.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/Text.h"
#include "src/texture.h"

namespace {

void Swap32(void* word) {
    if (ByteSwapSeen(word)) return;
    u8* b = static_cast<u8*>(word);
    const u8 t0 = b[0], t1 = b[1];
    b[0] = b[3];
    b[1] = b[2];
    b[2] = t1;
    b[3] = t0;
}

void Swap16(void* word) {
    if (ByteSwapSeen(word)) return;
    u8* b = static_cast<u8*>(word);
    const u8 t = b[0];
    b[0] = b[1];
    b[1] = t;
}

// A record turned into the demo files' big-endian order, word by word (no conversion pass is
// open while a recording is written, and a copy is never a converted word).
void RecordToFileOrder(PadDemoFrame* r) {
    for (s32 p = 0; p < 2; p++) {
        r->held[p] = __builtin_bswap32(r->held[p]);
        r->pressed[p] = __builtin_bswap32(r->pressed[p]);
        r->stickX[p] = (s16)__builtin_bswap16((u16)r->stickX[p]);
        r->stickY[p] = (s16)__builtin_bswap16((u16)r->stickY[p]);
        u32 w;
        std::memcpy(&w, &r->stick[p].angle, 4);
        w = __builtin_bswap32(w);
        std::memcpy(&r->stick[p].angle, &w, 4);
        std::memcpy(&w, &r->stick[p].magnitude, 4);
        w = __builtin_bswap32(w);
        std::memcpy(&r->stick[p].magnitude, &w, 4);
    }
}

// A demo file that would not fit the buffer is refused.
bool FitsBuffer(const char* name) {
    int32_t size = 0;
    if (ResourceFileSizeGet(name, &size) != 0) return true; // missing: the loader says so
    if (size > (int32_t)PAD_DEMO_BUFFER_BYTES) {
        GameLogWarn("demo: %s has %d bytes, more than the demo buffer's %u; not loaded", name, (int)size,
                    (unsigned)PAD_DEMO_BUFFER_BYTES);
        return false;
    }
    return true;
}

// The press-start picture of Japanese and English text: one entry filled from its archive.
KZS_TEXTURE_NAME g_pressStartEntry[1] = {{"pressstart", 0, nullptr}};
KZS_TEXTURE_LIST g_pressStartList = {g_pressStartEntry, 1};
bool g_pressStartLoaded = false;
bool g_pressStartMissingLogged = false;

bool LocalisedPressStart() {
    return TextLanguage > 1;
}

} // namespace

void DemoRecordSwap(DemoRecord* r) {
    if (!r) return;
    for (s32 p = 0; p < 2; p++) {
        Swap32(&r->held[p]);
        Swap32(&r->pressed[p]);
        Swap16(&r->stickX[p]);
        Swap16(&r->stickY[p]);
        Swap32(&r->stick[p].angle);
        Swap32(&r->stick[p].magnitude);
    }
}

void DemoLoad() {
    const char* suffix = TwoPlayerMode ? "_2p" : "";
    char bin[32], prs[32];
    std::snprintf(bin, sizeof(bin), "demo%02d%s.bin", (int)StageNumber, suffix);
    std::snprintf(prs, sizeof(prs), "demo%02d%s.prs", (int)StageNumber, suffix);
    PadDemoFrame* buffer = PadDemoBuffer();
    s32 loaded = -1;
    if (FitsBuffer(bin)) loaded = FileLoadWhole(bin, nullptr, buffer, PAD_DEMO_BUFFER_BYTES);
    if (loaded == -1) FilePrsLoadTo(prs, buffer, PAD_DEMO_BUFFER_BYTES);
    // A stick magnitude runs from 0 to 1 (full at the stick's edge): a damaged file's (not a
    // number, negative, above full) is held within, so playback never hands a player a speed
    // that is not one.
    u32 held = 0;
    for (u32 n = 0; n < PAD_DEMO_RECORDS; n++) {
        DemoRecordSwap(&buffer[n]);
        for (PlayerStickRecord& s : buffer[n].stick) {
            if (s.magnitude >= 0.0f && s.magnitude <= 1.0f) continue;
            s.magnitude = s.magnitude > 1.0f ? 1.0f : 0.0f;
            held++;
        }
    }
    if (held)
        GameLogWarn("demo: %u stick magnitudes of stage %d's demo lay outside 0..1; held within", held,
                    (int)StageNumber);
}

void DemoWrite(const char* fileName) {
    if (!fileName) return;
    FileStream file;
    if (!file.Open(fileName, FILE_OPEN_WRITE)) {
        char text[300];
        std::snprintf(text, sizeof(text), "Open file %s error.", fileName);
        EngineDebugOutput(text);
        return;
    }
    //! a recording longer than the buffer keeps only the records the buffer holds
    u32 count = GameFrameCount < 0 ? 0u : (u32)GameFrameCount + 1;
    if (count > PAD_DEMO_RECORDS) count = PAD_DEMO_RECORDS;
    // Demo files hold their records big-endian, as the loader reads them: each record is written
    // turned into that order (the buffer itself stays in the machine's order).
    bool wrote = true;
    const PadDemoFrame* records = PadDemoBuffer();
    for (u32 n = 0; n < count && wrote; n++) {
        PadDemoFrame out = records[n];
        RecordToFileOrder(&out);
        u32 written = 0;
        wrote = file.Write(&out, (u32)sizeof out, &written) && written == sizeof out;
    }
    // A full disk leaves a short recording: said, so that it is not taken for a whole one.
    if (!file.Close() || !wrote) {
        char text[300];
        std::snprintf(text, sizeof(text), "Write file %s error.", fileName);
        EngineDebugOutput(text);
    }
}

void DemoWriteStage(s32 stage) {
    char name[32], path[32];
    std::snprintf(name, sizeof(name), "gd_PC/demo%02d_2p.bin", (int)stage);
    DemoWrite(PathNormalizeCopy(name, path, sizeof(path)));
}

void DemoPressStartLoad() {
    if (LocalisedPressStart()) {
        PressStartPictureLoad();
        return;
    }
    if (g_pressStartLoaded) return;
    if (TexArchiveLoad("PRESSSTART", &g_pressStartList) == -1) {
        if (!g_pressStartMissingLogged)
            GameLogWarn("demo: texture archive PRESSSTART missing; demo play shows no press-start picture");
        g_pressStartMissingLogged = true;
        return;
    }
    g_pressStartLoaded = true;
}

void DemoPressStartRelease() {
    if (g_pressStartLoaded) kzReleaseTextureList(&g_pressStartList);
    g_pressStartLoaded = false;
    PressStartPictureRelease();
}

void DemoPressStartDraw() {
    if (!(RealFrameCount & 0x40)) return;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    if (LocalisedPressStart()) {
        PressStartPictureDraw();
    } else if (g_pressStartLoaded) {
        // The picture's whole texture, 256 x 32, centred low on the 640 x 480 screen.
        kzSetTextureList(&g_pressStartList);
        kzSetTexture(0);
        HudQuad(192.0f, 344.0f, 448.0f, 376.0f, 0.01f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

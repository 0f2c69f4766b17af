// Cut-scene movies (see event_movie.h).
#include "src/Event/event_movie.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/asyn_do.h"
#include "engine/path.h"
#include "engine/resource_file.h"
#include "engine/shader_manager.h"
#include "engine/sound_system.h"
#include "port/loading_screen.h"
#include "port/message_pump.h"
#include "port/render_glue.h"
#include "src/Event/event_mode.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzpreset.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"

u8 MovieParamBlock[MOVIE_PARAM_BLOCK_SIZE];
s32 MoviePlaying = 0;
s32 MoviePlaneOverlay = 0;
u8 MovieAllPads = 0;
Task* TextureMovieTask = nullptr;
Task* EffectMovieTask = nullptr;
f32 MovieFrameCounter = 0.0f;

namespace {
// The parameter block: the file name, the open flag and two words.
struct MovieParams {
    char name[512];
    s32 open;
    s32 words[2];
};
static_assert(sizeof(MovieParams) <= MOVIE_PARAM_BLOCK_SIZE);
MovieParams& Params() {
    return *reinterpret_cast<MovieParams*>(MovieParamBlock);
}

// The texture entry a movie shows in, with its surface as it was.
struct MovieTexState {
    KZS_TEXTURE_NAME* entry;
    KZS_TEXTURE_SURFACE saved;
    bool kept;
};
MovieTexState g_tex = {};

// The effect movie's placement from its timeline record.
struct EffectMovieParams {
    s32 x, y;
    f32 depth;
    s32 kind;
};
EffectMovieParams g_effect = {};

MoviePlayer* Current() {
    SoundSystem* s = SoundSystem::Instance();
    return s ? s->current : nullptr;
}

void PlayerRelease() {
    SoundSystem* s = SoundSystem::Instance();
    if (!s || !s->current) return;
    if (s->movie) s->movie->ReleasePlayer(s->current);
    s->current = nullptr;
}

// Depth test on with the depth function the renderer's presets give code 3, depth writes off.
void DepthForMovie() {
    kzRenderStateSet(3, 1);
    kzRenderStateSet(4, kzRenderPresetDepthFunc(3));
    kzRenderStateSet(5, 0);
}

KZS_TEXTURE_SURFACE* SurfaceOf(KZS_TEXTURE_NAME* entry) {
    return entry && entry->slot ? entry->slot->surface : nullptr;
}

// Keeps the entry's surface as it is, to be put back when the movie ends.
void EntryKeep(KZS_TEXTURE_NAME* entry) {
    g_tex = {};
    KZS_TEXTURE_SURFACE* s = SurfaceOf(entry);
    if (!s) return;
    g_tex = {entry, *s, true};
}

void EntryRestore() {
    if (g_tex.kept)
        if (KZS_TEXTURE_SURFACE* s = SurfaceOf(g_tex.entry)) *s = g_tex.saved;
    g_tex = {};
}

// The entry shows the movie's current frame.
void EntryShowFrame(KzDeviceTexture* frame) {
    KZS_TEXTURE_SURFACE* s = SurfaceOf(g_tex.entry);
    if (!g_tex.kept || !s || !frame) return;
    s->format = 6;
    s->info[0] = 640;
    s->info[1] = 480;
    s->flags = KZ_SURFACE_SHARED;
    s->deviceTexture = frame;
}

// ---- The plane drawn over movie 409 in the first story ----
constexpr u32 kPlaneLoadAddress = 0x8162FE60u;
struct PlaneHeader {
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* tree;
    KZS_MOTION* motion;
    KZS_MOTION* camera;
};
static_assert(sizeof(PlaneHeader) == 16);
u8* g_plane = nullptr;
f32 g_planeFrame = 0.0f;
KZS_CAMERA g_planeCamera = {};

PlaneHeader* PlaneLoad() {
    enum : u32 { PLANE_BUFFER = 0x100000 };
    s32 size = 0;
    if (FileLoadWhole("pibboPlain.prs", &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0) return nullptr;
    g_plane = static_cast<u8*>(MemAllocG(PLANE_BUFFER, "movie", 1));
    if (!g_plane) return nullptr;
    const s32 expanded = PrsExpand(FileWorkBuffer, (u32)size, g_plane, PLANE_BUFFER);
    if (expanded < (s32)sizeof(PlaneHeader)) {
        GameLogWarn("movie: pibboPlain.prs is short or does not expand; the plane is not drawn");
        MemFreeG(g_plane, "movie", 2);
        g_plane = nullptr;
        return nullptr;
    }
    ConsoleBufferRegister(kPlaneLoadAddress, g_plane, (u32)expanded);
    PlaneHeader* h = reinterpret_cast<PlaneHeader*>(g_plane);
    ConvertResolveOnly(kPlaneLoadAddress);
    ByteSwapBegin();
    EventPointerConvert(&h->texList);
    EventPointerConvert(&h->tree);
    EventPointerConvert(&h->motion);
    EventPointerConvert(&h->camera);
    if (h->texList && (!ConvertSpanValid(h->texList, sizeof(KZS_TEXTURE_LIST)) || ((uintptr_t)h->texList & 3) != 0))
        h->texList = nullptr;
    if (h->texList) ByteSwapTextureList(h->texList);
    if (h->tree && (!ConvertSpanValid(h->tree, KZS_OBJECT_CHUNK_SIZE) || ((uintptr_t)h->tree & 3) != 0)) {
        GameLogWarn("movie: the plane's model runs past pibboPlain.prs or lies inside a word; it is not drawn");
        h->tree = nullptr;
    }
    if (h->tree) ByteSwapObjectTree(h->tree, nullptr);
    EventMotionConvert(&h->motion);
    EventMotionConvert(&h->camera);
    ByteSwapEnd();
    ConvertResolveOnly(0);
    if (h->texList) TexArchiveLoad("pibboPlainTex", h->texList);
    return h;
}

void PlaneRelease() {
    if (!g_plane) return;
    PlaneHeader* h = reinterpret_cast<PlaneHeader*>(g_plane);
    // The plane's list lives in the buffer freed here: its release takes it out of the texture
    // states too.
    if (h->texList) kzReleaseTextureList(h->texList);
    ConvertRegionRelease(g_plane);
    MemFreeG(g_plane, "movie", 3);
    g_plane = nullptr;
}

void PlaneDraw() {
    if (!g_plane) return;
    const PlaneHeader* h = reinterpret_cast<const PlaneHeader*>(g_plane);
    StageLightSet(0);
    kzSetTextureList(h->texList); // without a list of its own the plane draws untextured
    if (h->camera) kzSetCameraMotion(&g_planeCamera, h->camera, g_planeFrame);
    if (h->tree && h->motion) {
        kzDrawMotion(h->motion, h->tree, g_planeFrame); // its own motion state and node routine
    }
    g_planeFrame += 0.5f;
}

// ---- Movie tasks ----
// The shared start of both tasks: a new player, the movie opened and started.
void TaskMovieOpen(const char* name) {
    MovieReset();
    g_tex = {};
    MovieLoadDisplayQuiet(true);
    MovieOpenStart(name);
    MovieLoadDisplayQuiet(false);
}

void MovieTaskExec(Task* task) {
    SoundSystem* s = SoundSystem::Instance();
    if (s && s->movie) s->movie->Update();
    MoviePlayer* p = Current();
    // A movie that could not be opened (its player stays closed) ends as the blocking player's
    // does: waiting for an end it never reaches would refuse the event's later movies.
    const s32 status = p ? p->GetStatus() : MOVIE_ERROR;
    if (status == MOVIE_ENDED || status == MOVIE_ERROR || status == MOVIE_CLOSED) TaskRetire(task);
}

void TextureMovieDisplay(Task*) {
    if (GamePauseByte) return;
    MoviePlayer* p = Current();
    if (KzDeviceTexture* frame = p ? p->GetFrameTexture() : nullptr) {
        kzSetTextureList(EventTexList);
        EntryShowFrame(frame);
    }
}

void TextureMovieDestroy(Task*) {
    EntryRestore();
    MovieClose();
    PlayerRelease();
    TextureMovieTask = nullptr;
}

void EffectMovieDisplay2(Task*) {
    if (GamePauseByte) return;
    DepthForMovie();
    BlendFuncSet(4, 1, 1);
    MovieDrawFrame((f32)g_effect.x, (f32)g_effect.y, 640.0f, 480.0f, g_effect.depth, 0xFFFFFFFFu);
}

void EffectMovieDestroy(Task*) {
    EntryRestore();
    MovieClose();
    PlayerRelease();
    EffectMovieTask = nullptr;
}
} // namespace

void MovieLoadDisplayQuiet(bool on) {
    static int32_t display = 0;
    static uint8_t capture = 0, overlay = 0;
    if (on) {
        display = NowLoadingMode;
        capture = CaptureWanted;
        overlay = LoadingIconReady;
        NowLoadingMode = 0;
        CaptureWanted = 1;
        LoadingIconReady = 0;
    } else {
        NowLoadingMode = display;
        CaptureWanted = capture;
        LoadingIconReady = overlay;
    }
}

std::string MovieFileName(const char* name) {
    std::string n = name ? name : "";
    for (char& c : n)
        c = (char)std::tolower((unsigned char)c);
    if (n.find(".m1v") != std::string::npos && n.size() >= 3) n.replace(n.size() - 3, 3, "sfd");
    return n;
}

void MovieReset() {
    std::memset(MovieParamBlock, 0, sizeof(MovieParamBlock));
    std::snprintf(Params().name, sizeof(Params().name), "%s", "sample.sfd");
    Params().open = 1;
    SoundSystem* s = SoundSystem::Instance();
    if (!s) return;
    PlayerRelease();
    s->current = s->movie ? s->movie->CreatePlayer() : nullptr;
}

s32 MovieOpen(const char* name, s32 width, s32 height) {
    MoviePlayer* p = Current();
    if (!p) return -1;
    const MovieOpenSettings settings = {0, 24000000, width, height, 3};
    const std::string path = PathNormalize(ResourcePath(MovieFileName(name)));
    return p->Open(path.c_str(), &settings) ? 1 : 0;
}

s32 MovieOpenStart(const char* name) {
    std::snprintf(Params().name, sizeof(Params().name), "%s", name ? name : "");
    DebugPrintf("play movie [%s]\n", Params().name);
    DepthForMovie();
    const s32 opened = MovieOpen(name, 640, 480);
    if (MoviePlayer* p = Current()) {
        p->Start(0);
        p->SetAudioChannel(MovieFileName(name) == "e0401_m.sfd" ? 0 : VoiceLanguage > 0 ? 1 : 0);
    }
    return opened;
}

void MovieClose() {
    if (MoviePlayer* p = Current()) p->Close();
}

s32 MovieStatusMap(s32 status) {
    switch (status) {
    case 0:
    case 2:
        return 0;
    case 1:
        return 1;
    case 3:
    case 5:
        return 2;
    case 4:
        return 3;
    default:
        return 4;
    }
}

// The frame's depth: the front for z above -1, else -1 / (z + 1). A z of -1 itself (a timeline
// layer's depth field of 1) or one that is no number has no depth by that rule, and the quad's
// corners would be no numbers: it is drawn at the front, said once.
namespace {
f32 MovieFrameDepth(f32 z) {
    if (z > -1.0f) return 0.0f;
    if (z < -1.0f) return -1.0f / (z + 1.0f);
    static bool said = false;
    if (!said) {
        said = true;
        GameLogWarn("movie: a frame depth of %g has no place; the frame is drawn at the front", (double)z);
    }
    return 0.0f;
}
} // namespace

void MovieDrawFrame(f32 x, f32 y, f32 width, f32 height, f32 z, u32 colour) {
    MoviePlayer* p = Current();
    KzDeviceTexture* frame = p ? p->GetFrameTexture() : nullptr;
    if (!frame) return;
    TextureBinding binding = {};
    binding.texture = frame;
    binding.palette = -1;
    const QuadRecord quad = {x, y, width, height, MovieFrameDepth(z), 0.0f, 0.0f, 1.0f, 1.0f,
                             (colour << 8) | (colour >> 24)};
    TextureQuadDraw(&binding, &quad);
}

// The library's movie table gives the scale for the movie's frame (neutral for other movies).
void MovieColourScaleSet(s32 movie, f32 frame) {
    KzColourScaleMovieFrame = frame;
    kzColourScaleMovie(movie);
}

void MoviePlayBlocking(const char* name, s32 number) {
    KZS_CAMERA camera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
    kzSetCamera(&camera);
    MoviePlaying = 1;
    const bool plane = MoviePlaneOverlay != 0;
    if (plane) {
        if (PlaneLoad()) {
            static const f32 kPlaneLight[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 1.0f, 1.0f, 1.0f};
            std::memcpy(&StageLightRecords[0], kPlaneLight, sizeof(kPlaneLight));
            g_planeFrame = 0.0f;
            g_planeCamera = camera;
        } else {
            GameLogWarn("movie %d: the plane overlay pibboPlain.prs cannot be read; it is not drawn", (int)number);
        }
    }
    MovieReset();
    g_tex = {};
    const s32 opened = MovieOpenStart(name);
    KZS_TEXTURE_LIST* forMovie = EventForMovieTextures();
    EntryKeep(forMovie && forMovie->count > 0 ? &forMovie->entries[0] : nullptr);
    MoviePlayer* player = Current();
    //! a movie that cannot be played would keep the loop running until Start: it ends at once
    if (!player || opened != 1) {
        GameLogWarn("movie %s (%d) cannot be played; it is skipped", name ? name : "(none)", (int)number);
    } else {
        bool quit = false, byStartOrEnd = false;
        for (;;) {
            SceneEnd();
            ScenePresent();
            MessageFramePresented();
            if (MessagePumpOne() == PumpResult::Quit) {
                quit = true;
                break;
            }
            kzReadPads();
            SceneBegin();
            SceneClear(KzBackColour.rgb & 0xFFFFFFu);
            PadReadAll();
            kzSetCamera(&camera);
            TaskRunLevels();
            if (SoundSystem* s = SoundSystem::Instance())
                if (s->movie) s->movie->Update();
            if (player->GetStatus() == MOVIE_ENDED) {
                byStartOrEnd = true;
                break;
            }
            if (PlayerPad[0].press & 0x08) {
                byStartOrEnd = true;
                break;
            }
            if (MovieAllPads && ((PortPad[1]->press | PortPad[2]->press | PortPad[3]->press) & 0x08)) {
                byStartOrEnd = true;
                break;
            }
            if (EventRestartRequest) break;
            if (ResetIfRequested()) {
                EventResetDone = 1;
                break;
            }
            kzColourWritesOn();
            kzResetDrawState();
            MovieColourScaleSet(number, MovieFrameCounter);
            MovieFrameCounter += 1.0f;
            MovieDrawFrame(0.0f, 0.0f, 640.0f, 480.0f, -10000.0f, 0xFFFFFFFFu);
            const f32 f = EventSideBarWidth(number);
            if (f > 0.0f) {
                ColourQuadDraw(-f, 0.0f, f, 480.0f, 0.0f);
                ColourQuadDraw(640.0f, 0.0f, f, 480.0f, 0.0f);
            }
            if (plane) PlaneDraw();
        }
        MovieFrameCounter = 0.0f;
        player->Stop();
        SceneBegin();
        SceneClear(KzBackColour.rgb & 0xFFFFFFu);
        if (quit) MessageQuitPost();
        if (byStartOrEnd) MovieAllPads = 0;
    }
    MovieClose();
    PlayerRelease();
    EntryRestore();
    PlaneRelease();
    // The overlay belongs to the movie it was asked for: a later movie played without the
    // loader (the one after an event) does not inherit it.
    MoviePlaneOverlay = 0;
    MoviePlaying = 0;
}

void ColourQuadDraw(f32 x, f32 y, f32 width, f32 height, f32 depth) {
    const KzScreenColVertex v[4] = {{x, y, depth, 0u},
                                    {x + width, y, depth, 0u},
                                    {x, y + height, depth, 0u},
                                    {x + width, y + height, depth, 0u}};
    kzDrawPolygon2D(0, 4, v);
}

void EffectMovieStart(const char* name, s32 x, s32 y, f32 depth, s32 kind) {
    if (TextureMovieTask || EffectMovieTask) return;
    Task* t = TaskSpawn(TASK_DATA1, 1, MovieTaskExec, "effectMovieExec");
    if (!t) return;
    g_effect = {x, y, depth, kind};
    EffectMovieTask = t;
    TaskMovieOpen(name);
    KZS_TEXTURE_LIST* forMovie = EventForMovieTextures();
    EntryKeep(forMovie && forMovie->count > 0 ? &forMovie->entries[0] : nullptr);
    t->disp2 = EffectMovieDisplay2;
    t->dest = EffectMovieDestroy;
}

void TextureMovieStart(const char* name, s32 texture) {
    if (TextureMovieTask || EffectMovieTask) return;
    Task* t = TaskSpawn(TASK_DATA1, 1, MovieTaskExec, "textureMovieExec");
    if (!t) return;
    TextureMovieTask = t;
    TaskMovieOpen(name);
    const bool valid = EventTexList && texture >= 0 && (u32)texture < EventTexList->count;
    EntryKeep(valid ? &EventTexList->entries[texture] : nullptr);
    t->disp = TextureMovieDisplay;
    t->dest = TextureMovieDestroy;
}

s32 EventMoviePauseHook(s32 pause) {
    if (MoviePlayer* p = Current()) {
        if (pause == 1)
            p->Pause();
        else
            p->Resume();
    }
    return 0;
}

s32 EventMovieStatusHook(s32) {
    MoviePlayer* p = Current();
    return MovieStatusMap(p ? p->GetStatus() : -1);
}

s32 EventMovieStopHook(s32) {
    if (MoviePlayer* p = Current()) p->Stop();
    return 0;
}

void EventMovieTasksRelease() {
    if (TextureMovieTask) TaskRelease(TextureMovieTask);
    if (EffectMovieTask) TaskRelease(EffectMovieTask);
}

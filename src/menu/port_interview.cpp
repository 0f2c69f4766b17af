// The bonus video (menu 22): the interview movie full width or letterboxed, with subtitles for the
// French, Spanish, German and Italian text languages, timed by the port's millisecond clock.
#include <cstdio>

#include "engine/sound_system.h"
#include "port/render_glue.h"
#include "port/timer.h"
#include "src/Event/event_movie.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/menu/menu.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/sound.h"

// Plays a movie as a menu page with timed subtitles over it. InterviewOpen starts the movie and
// samples the clock, then InterviewMenuHandler updates, draws and steps on each call. The elapsed
// milliseconds become frames at 60 a second, which pick a line from tables built on first use.
// InterviewRec carries the fade, the two clock readings and the current subtitle index between
// calls. When the movie ends, fails or is left by a press, the player is released and the page
// fades out before the help panel returns.
InterviewRecord InterviewRec;

namespace {
enum : s32 { FIRST_FRAME = 3200, LAST_FRAME = 20700, MOVIE_W = 1280, MOVIE_H = 720 };
constexpr s32 kEntryCount[6] = {0, 79, 84, 93, 95, 97};

// The lines the translations cycle through (each starts with the centring code).
const char* const kLines[6][6] = {
    {"", "", "", "", "", ""},
    {"\aWe wanted every stage to feel fast.", "\aThe hero had to be easy to pick up.",
     "\aThe rival pushed the team further.", "\aThe garden grew from a small idea.",
     "\aMusic set the pace for each level.", "\aThank you for playing."},
    {"\aNous voulions des niveaux rapides.", "\aLe heros devait etre facile a prendre en main.",
     "\aLe rival a pousse l'equipe plus loin.", "\aLe jardin est ne d'une petite idee.",
     "\aLa musique donne le rythme.", "\aMerci d'avoir joue."},
    {"\aQueriamos que cada fase fuera rapida.", "\aEl heroe debia ser facil de manejar.",
     "\aEl rival empujo al equipo.", "\aEl jardin nacio de una idea pequena.", "\aLa musica marca el ritmo.",
     "\aGracias por jugar."},
    {"\aJede Stufe sollte schnell wirken.", "\aDer Held sollte leicht zu steuern sein.",
     "\aDer Rivale trieb das Team an.", "\aDer Garten begann als kleine Idee.",
     "\aDie Musik gibt das Tempo vor.", "\aDanke fuers Spielen."},
    {"\aVolevamo livelli veloci.", "\aL'eroe doveva essere facile da usare.",
     "\aIl rivale ha spinto la squadra.", "\aIl giardino e nato da una piccola idea.",
     "\aLa musica detta il ritmo.", "\aGrazie per aver giocato."},
};

// 98 columns hold the largest count, 97, plus the end entry that stops the search in
// InterviewUpdate.
SubtitleEntry g_tables[6][98];
bool g_built = false;

// Spreads a language's lines evenly between the first and the last subtitle frame.
void BuildTables() {
    // Language 0 has no entries, so the inner loop, which divides by n, does not run and its end
    // entry lands at index 0.
    for (s32 lang = 0; lang < 6; lang++) {
        const s32 n = kEntryCount[lang];
        for (s32 i = 0; i < n; i++) {
            // With 79 entries, entry 0 starts at 3200 and entry 1 at 3200 + 17500 / 79 = 3421, so
            // entry 0 ends at 3411. The 10 frames between them leave the screen without text, and
            // the last entry runs to LAST_FRAME itself.
            const s32 first = FIRST_FRAME + (LAST_FRAME - FIRST_FRAME) * i / n;
            const s32 next = FIRST_FRAME + (LAST_FRAME - FIRST_FRAME) * (i + 1) / n;
            g_tables[lang][i] = {first, i == n - 1 ? LAST_FRAME : next - 10, kLines[lang][i % 6]};
        }
        g_tables[lang][n] = {-1, -1, ""};
    }
    g_built = true;
}

f64 NowMs() {
    Timer* t = Timer::Instance();
    return t ? t->ElapsedMs() : 0.0;
}

s32 ElapsedFrames() {
    // 53350 ms after the opening gives frame 3201, the first on which a subtitle can show.
    return static_cast<s32>((InterviewRec.nowMs - InterviewRec.openMs) * 60.0 / 1000.0);
}

MoviePlayer* Player() {
    SoundSystem* s = SoundSystem::Instance();
    return s ? s->current : nullptr;
}
} // namespace

const SubtitleEntry* InterviewSubtitlesOf(s32 language, s32* count) {
    // An index out of range returns null and leaves count unwritten; language 0 returns a table
    // that holds just the end entry.
    if (language < 0 || language > 5) return nullptr;
    if (!g_built) BuildTables();
    if (count) *count = kEntryCount[language];
    return g_tables[language];
}

const SubtitleEntry* InterviewSubtitles() {
    return InterviewSubtitlesOf(TextLanguage, nullptr);
}

void InterviewOpen() {
    if (MusicStatePtr && MusicBusy()) MusicStop();
    if (SoundSystem* s = SoundSystem::Instance()) {
        if (s->movie && !s->current) s->current = s->movie->CreatePlayer();
        // The movie front end opens the file from the resource folder, as every movie.
        if (MoviePlayer* p = s->current)
            if (MovieOpen(TextLanguage == 0 ? "interview_jp.sfd" : "interview.sfd", MOVIE_W, MOVIE_H) == 1)
                p->Start(0);
    }
    MenuStep = 0;
    InterviewRec.h.show = 1;
    // Both readings come from one sample taken after the movie is opened, so the elapsed time
    // starts at 0 without the opening. The subtitle index has to restart with them, because
    // InterviewUpdate only moves it forward.
    InterviewRec.openMs = InterviewRec.nowMs = NowMs();
    InterviewRec.subtitle = 0;
}

s32 InterviewStep() {
    if (!PortPageStepDue(InterviewRec.h)) return 0;
    MoviePlayer* p = Player();
    if (p) p->Update();
    // A movie that cannot be played counts as finished.
    const bool ended = !p || p->GetStatus() == MOVIE_ENDED || p->GetStatus() == MOVIE_ERROR ||
                       p->GetStatus() == MOVIE_CLOSED;
    if (ended || (PadPress[0] & 0x2)) {
        // Closing clears the show word but not the fade level; step 3 then waits until
        // InterviewUpdate has faded the page out.
        InterviewClose();
        MenuStep = 3;
        SeStart(static_cast<SeId>(0x8009), nullptr, 0, 0);
    }
    return 0;
}

void InterviewUpdate() {
    InterviewRecord& r = InterviewRec;
    PortFadeStep(&r.h, &r.fade);
    if (const SubtitleEntry* t = InterviewSubtitles()) {
        const s32 e = ElapsedFrames();
        // This loops so that after a stall it passes all the lines that have expired. The end
        // entry's -1 stops it inside the table.
        while (t[r.subtitle].first != -1 && t[r.subtitle].last < e)
            r.subtitle++;
    }
    // Read after the search, so InterviewDraw works with a later time; its own range test hides a
    // line that ran out in between.
    r.nowMs = NowMs();
}

void InterviewDraw() {
    const InterviewRecord& r = InterviewRec;
    if (r.fade == 0.0f) return;
    const u32 c = PortFadeColour(r.fade);
    MenuSetSpriteFade(r.fade); // the constant colour, and the strip words kept for the sprite pass
    const f32 aspect = MenuAspect();
    const bool wide = aspect > 1.0f;
    if (MoviePlayer* p = Player()) {
        if (PortTextureObj* frame = p->GetFrameTexture()) {
            TextureBinding binding = {};
            binding.texture = frame;
            binding.palette = -1;
            // Both shapes are 16:9. At an aspect of 4/3 the picture is 853.3 wide from x -106.7,
            // centred on 320; otherwise 640 x 360 leaves bars of 60 above and below.
            if (wide)
                TextureRectDraw(&binding, -(aspect - 1.0f) * 320.0f, 0, 640.0f * aspect, 480, -10000.0f, 0, 0,
                                1, 1, c);
            else
                TextureRectDraw(&binding, 0, 60, 640, 360, -10000.0f, 0, 0, 1, 1, c);
        }
    }
    if (TextLanguage < 2) return;
    const SubtitleEntry* t = InterviewSubtitles();
    if (!t) return;
    const SubtitleEntry& s = t[r.subtitle];
    const s32 e = ElapsedFrames();
    if (s.first != -1 && s.first < e && e <= s.last) {
        const f32 point[2] = {340.0f, wide ? 430.0f : 420.0f};
        MenuTextShowOffset(s.text, point, 0.85f, -9000.0f);
    }
}

void InterviewClose() {
    InterviewRec.h.show = 0;
    InterviewRec.h.active = 0;
    if (SoundSystem* s = SoundSystem::Instance()) {
        if (MoviePlayer* p = s->current) {
            p->Stop();
            p->Close();
            if (s->movie) s->movie->ReleasePlayer(p);
            // Player() and the next opening take a non-null current for a live player, so it must
            // not outlast the release.
            s->current = nullptr;
        }
    }
}

s32 InterviewMenuHandler() {
    // The update comes first because it sets busy, which the step reads at step 3 to know whether
    // the fade-out is still running.
    InterviewUpdate();
    InterviewDraw();
    return InterviewStep();
}

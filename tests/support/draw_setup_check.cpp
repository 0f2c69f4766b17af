// The draw set-up watch: the recording devices' draw observer and the library's world-strip
// observer, read against the programs' layer codes and the library's matrix stack.
#include "tests/support/draw_setup_check.h"

#include <execinfo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/render_device.h"
#include "platform/gpu.h"
#include "platform/recording_gpu.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/task_disp.h"

namespace {

DrawSetupCheck* g_watch = nullptr;

bool IsIdentity(const float* m, uint32_t step) {
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            if (std::fabs(m[r * step + c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return false;
    return true;
}

// With ZEL_DRAW_CHECK_TRACE set, the callers' return addresses (binary and offset, for addr2line)
// join each line, so that every site gives a line of its own.
std::string Trace() {
    if (!std::getenv("ZEL_DRAW_CHECK_TRACE")) return "";
    void* frames[12];
    const int n = backtrace(frames, 12);
    char** names = backtrace_symbols(frames, n);
    std::string text;
    for (int i = 3; names && i < n; ++i)
        text += std::string(" <- ") + names[i];
    std::free(names);
    return text;
}

} // namespace

DrawSetupCheck::DrawSetupCheck()
    : outer_(g_watch), outerDraw_(plat::RecordingGpu::drawObserver), outerStrip_(kzWorldStripObserver) {
    g_watch = this;
    plat::RecordingGpu::drawObserver = &DrawSetupCheck::OnDraw;
    kzWorldStripObserver = &DrawSetupCheck::OnWorldStrip;
}

DrawSetupCheck::~DrawSetupCheck() {
    g_watch = outer_;
    plat::RecordingGpu::drawObserver = outerDraw_;
    kzWorldStripObserver = outerStrip_;
}

bool DrawSetupCheck::TexturesIgnored(const plat::GpuDrawRecord& d) {
    // Layer 0 samples stage 0 under code 0 or 3; a layer k below the layer count draws under code 1.
    const float c0 = d.layerCodes[0];
    if (c0 < 0.5f || (c0 > 2.5f && c0 < 3.5f)) return false;
    const int layers = (int)(d.textureLayers + 0.5f);
    for (int k = 0; k < layers && k < 8; ++k)
        if (d.layerCodes[k] > 0.5f && d.layerCodes[k] < 1.5f) return false;
    return true;
}

void DrawSetupCheck::OnDraw(plat::RecordingGpu& gpu, const plat::GpuDrawRecord& d) {
    if (!g_watch || !TexturesIgnored(d)) return;
    // Flat by design: the silhouette pass, and drawings into a texture (shadow and light
    // textures), whose models keep their texture coordinates.
    if (TaskDrawExtraActive || !(d.target == gpu.BackBuffer())) return;
    bool coordinates = false;
    for (const plat::GpuVertexElement& e : gpu.DeclarationElements(d.declaration))
        if (e.stream != 255 && e.usage == Orvex::RenderCore::USAGE_TEXCOORD) coordinates = true;
    if (!coordinates) return;
    ++g_watch->untexturedCoordinates;
    char line[160];
    std::snprintf(line, sizeof line,
                  "vertices with texture coordinates drawn while the pixel program reads no texture "
                  "(stride %u, layer code %g)",
                  d.stride, d.layerCodes[0]);
    g_watch->Note(line + Trace());
}

void DrawSetupCheck::OnWorldStrip(int32_t textured) {
    const auto* gpu = dynamic_cast<const plat::RecordingGpu*>(plat::GpuCurrent);
    if (!g_watch || !gpu || !kzMatrixStack.current) return;
    if (!IsIdentity(gpu->VertexConstant(0), 4)) return;
    float current[16];
    kzMatrixTo4x4(current, kzMatrixStack.current);
    if (IsIdentity(current, 4)) return;
    ++g_watch->unitWorldStrips;
    g_watch->Note(std::string(textured ? "textured" : "coloured") +
                  " world strip drawn under the unit world matrix while the matrix stack holds another" + Trace());
}

void DrawSetupCheck::Note(const std::string& line) {
    ++seen_[line];
}

std::vector<std::string> DrawSetupCheck::Take() {
    std::vector<std::string> lines;
    for (const auto& [line, count] : seen_)
        lines.push_back(line + ": " + std::to_string(count) + " draws");
    seen_.clear();
    return lines;
}

void DrawSetupCheck::Report(const char* who) {
    for (const std::string& line : Take())
        ADD_FAILURE() << who << ": " << line;
}

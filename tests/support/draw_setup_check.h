// A watch over the draws a test makes for two set-up faults of the graphics library's callers:
// a draw whose vertices carry texture coordinates while the pixel program ignores every texture
// stage (the untextured set-up before a textured strip), and a world strip drawn under the unit
// world matrix while the matrix stack holds another (a strip after the model set-up, which
// uploads the unit matrix). It sees every recording device's draws and the library's world
// strips while it lives; watches nest, the innermost one taking the faults. The shared drawing
// fixtures keep one and report what it saw at their end. Not counted: the silhouette pass and
// drawings into textures, flat by design. With ZEL_DRAW_CHECK_TRACE set in the environment each
// line carries its callers' addresses (binary and offset, for addr2line).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plat {
struct GpuDrawRecord;
class RecordingGpu;
} // namespace plat

class DrawSetupCheck {
  public:
    DrawSetupCheck();
    ~DrawSetupCheck();
    DrawSetupCheck(const DrawSetupCheck&) = delete;
    DrawSetupCheck& operator=(const DrawSetupCheck&) = delete;

    // The faults seen since the start or the last Take, one line for each kind and shape of draw
    // with the number of draws; the list starts anew.
    std::vector<std::string> Take();
    // A test failure naming `who` for each line Take gives.
    void Report(const char* who);

    // Draws of each kind seen since the start (not reset by Take).
    uint32_t untexturedCoordinates = 0, unitWorldStrips = 0;

    // True when a draw's pixel program, as set at the draw, reads no texture stage.
    static bool TexturesIgnored(const plat::GpuDrawRecord& draw);

  private:
    static void OnDraw(plat::RecordingGpu& gpu, const plat::GpuDrawRecord& draw);
    static void OnWorldStrip(int32_t textured);
    void Note(const std::string& line);

    DrawSetupCheck* outer_;
    void (*outerDraw_)(plat::RecordingGpu&, const plat::GpuDrawRecord&);
    void (*outerStrip_)(int32_t);
    std::map<std::string, uint32_t> seen_;
};

// The OpenGL device's own shader programs: one per program of the shader manager's table
// (0 interface, 1 to 8 lit with the "_s", fog and palette variants, 9 unlit, 10 smoke,
// 11 shadow generation, 12 normal-based coordinates), reading the same constant registers.
#pragma once
#include <string>

namespace plat {

constexpr int GlProgramCount = 13;

// Vertex attribute locations the programs read; the device binds declaration elements to them.
enum GlAttribute {
    GlAttrPosition = 0,
    GlAttrNormal = 1,
    GlAttrColour0 = 2,
    GlAttrColour1 = 3,
    GlAttrTexcoord0 = 4, // to 7
    GlAttrBlendWeight = 8,
    GlAttrBlendIndices = 9,
    GlAttrCount = 10
};

// Vertex and pixel constant registers the programs declare (c0 up to these counts).
constexpr int GlVertexRegisters = 192;
constexpr int GlPixelRegisters = 176;

// GLSL text of program n's vertex (fragment false) or fragment stage; "" for an unknown n.
std::string GlProgramSource(int program, bool fragment);
// GLSL of the program that shows a frame on a window: one quad (four strip vertices numbered
// 0 to 3, no attributes) over the whole target with the texture of stage 0 (its texels read
// directly, the nearest one per pixel), its first row at the top.
std::string GlPresentSource(bool fragment);

} // namespace plat

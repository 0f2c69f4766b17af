// GLSL of the OpenGL device's programs. One text serves every program; each program's feature
// switches are defines put in front of it.
//
// Registers read (vertex): c0-c3 world (rows), c8-c11 projection (columns), c12-c14 inverse
// world transposed (normals), c20+k light k's position or far point, c24+k its direction,
// c28+k its colour, c66 material colour, c68 ambient colour. Pixel: c50 fog (enable, near, far), c51 fog
// colour, c70 colour scale.
#include "platform/gl_programs.h"

namespace plat {

namespace {

const char* const kVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour0;
layout(location = 3) in vec4 aColour1;
layout(location = 4) in vec4 aTexcoord0;
layout(location = 5) in vec4 aTexcoord1;
uniform vec4 vc[176];
uniform int uAttributes; // bit per attribute location present in the declaration
uniform float uPointSize;
out vec4 vColour;
out vec2 vTexcoord0;
out vec2 vTexcoord1;
out float vDepth;

bool Has(int location) { return (uAttributes & (1 << location)) != 0; }

void main() {
    vec4 p = vec4(aPosition.xyz, 1.0);
    vec4 w = vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), dot(vc[3], p));
    vec4 c = vc[8] * w.x + vc[9] * w.y + vc[10] * w.z + vc[11] * w.w;
    // Rows are drawn top first (as the data's textures are stored) and depth runs 0 to 1.
    gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
    gl_PointSize = uPointSize;
    vDepth = abs(w.z);

    vec4 material = vc[66];
    if (material == vec4(0.0)) material = vec4(1.0); // an unset material draws as white
    vec4 colour = Has(2) ? aColour0 : material;
    vec3 n = vec3(0.0, 0.0, 1.0);
    if (Has(1)) {
        n = vec3(dot(vc[12].xyz, aNormal), dot(vc[13].xyz, aNormal), dot(vc[14].xyz, aNormal));
        n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
    }
#ifdef LIT
    // A scene whose ambient and light colours are all black has set no lights: drawn unlit.
    vec3 lights = vc[68].rgb + vc[28].rgb + vc[29].rgb + vc[30].rgb + vc[31].rgb;
    if (Has(1) && lights != vec3(0.0)) {
        vec3 light = vc[68].rgb;
        vec3 toFirst = vc[20].xyz - w.xyz;
        if (length(toFirst) > 0.0) light += vc[28].rgb * max(dot(n, normalize(toFirst)), 0.0);
        for (int k = 1; k < 4; ++k) {
            vec3 d = vc[24 + k].xyz;
            if (length(d) > 0.0) light += vc[28 + k].rgb * max(dot(n, -normalize(d)), 0.0);
        }
        colour.rgb *= min(light, vec3(1.0));
    }
#endif
    vColour = colour;
    vec4 uv = vec4(aTexcoord0.xy, 0.0, 1.0);
#ifdef NORMAL_UV
    uv = vec4(n.x * 0.5 + 0.5, 0.5 - n.y * 0.5, 0.0, 1.0);
#endif
    vTexcoord0 = uv.xy;
    vTexcoord1 = Has(5) ? aTexcoord1.xy : aTexcoord0.xy;
}
)";

const char* const kFragment = R"(
uniform vec4 pc[176];
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform int uTextures;     // bit 0: stage 0 bound, bit 1: stage 1 bound, bit 2: stage 0 holds alpha only
uniform ivec4 uAlphaTest;  // x: comparison (0 off, 1 never ... 8 always), y: reference 0-255
in vec4 vColour;
in vec2 vTexcoord0;
in vec2 vTexcoord1;
in float vDepth;
out vec4 oColour;

bool AlphaPasses(float alpha) {
    int a = int(alpha * 255.0 + 0.5);
    int r = uAlphaTest.y;
    switch (uAlphaTest.x) {
    case 1: return false;
    case 2: return a < r;
    case 3: return a == r;
    case 4: return a <= r;
    case 5: return a > r;
    case 6: return a != r;
    case 7: return a >= r;
    default: return true;
    }
}

void main() {
    vec4 c = vColour;
    if ((uTextures & 1) != 0) {
        vec4 t = texture(uTexture0, vTexcoord0);
#ifdef PALETTE
        if ((uTextures & 2) != 0) {
            float index = (uTextures & 4) != 0 ? t.a : t.r;
            t = texture(uTexture1, vec2((index * 255.0 + 0.5) / 256.0, 0.5));
        }
#endif
        c *= t;
    }
#ifdef SMOKE
    c.a *= c.a;
#endif
#ifdef SHADOW
    c = vec4(0.0, 0.0, 0.0, c.a);
#endif
#ifdef FOG
    if (pc[50].x > 0.5) {
        float span = max(pc[50].z - pc[50].y, 0.000001);
        float f = clamp((pc[50].z - vDepth) / span, 0.0, 1.0);
        c.rgb = mix(pc[51].rgb, c.rgb, f);
    }
#endif
    if (pc[70].w != 0.0) c.rgb *= pc[70].xyz;
    if (uAlphaTest.x != 0 && !AlphaPasses(c.a)) discard;
    oColour = c;
}
)";

} // namespace

std::string GlProgramSource(int program, bool fragment) {
    if (program < 0 || program >= GlProgramCount) return "";
    std::string defines = "#version 330 core\n";
    if (program >= 1 && program <= 8) {
        defines += "#define LIT 1\n";
        int bits = program - 1;
        if (bits & 2) defines += "#define FOG 1\n";
        if (bits & 4) defines += "#define PALETTE 1\n";
    }
    if (program == 10) defines += "#define SMOKE 1\n";
    if (program == 11) defines += "#define SHADOW 1\n";
    if (program == 12) defines += "#define NORMAL_UV 1\n";
    return defines + (fragment ? kFragment : kVertex);
}

} // namespace plat

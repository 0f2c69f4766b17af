// GLSL of the OpenGL device's programs. One text serves every program; each program's feature
// switches are defines put in front of it.
//
// Registers read (vertex): c0-c3 world (rows), c8-c11 projection (columns), c12-c14 inverse
// world transposed (normals), c20+k light k's position, c24+k its direction, c28+k its colour,
// c32+k its spot factors (a0, a1, a2, cosine of the cut-off), c36+k its distance factors (k0, k1,
// k2); per lighting channel i (0 colour, 2 alpha): c40+i material source, c44+i ambient source,
// c48+i diffuse function, c52+i lighting on, c56+i attenuation kind and c70+4i+k light k's mask;
// c66 material colour, c68 ambient colour; c140 the mode of texture matrix 0 (+ 0.5); c155 the
// number of texture layers; c160+4j texture matrix j ("blend matrix" j). Pixel: c0-c7 per
// texture layer (0 textured, 4 no texture, 1 a further layer), c50 fog (enable, near, far), c51
// fog colour, c70 colour scale.
//
// Lighting channel (lit programs): the material is the material register when the channel's
// material source is 1, else the vertex colour; with lighting on it is multiplied by the ambient
// (register or vertex colour) plus each masked light's colour times its diffuse factor (N.L
// clamped at 0 when the diffuse function is 1, else 1) times its attenuation. Light 0 is the
// scene's directional light, coming from its far position. Lights 1 to 3 come from their
// directions when the attenuation kind is 0; with kind 0.5 they are spot lights and with kind
// 1 point lights at their positions, weakened by 1 / (k0 + k1 d + k2 d^2) (factors that give no
// positive divisor leave the light whole) and, for spots, by a0 + a1 c + a2 c^2 of the angle's
// cosine c (nothing beyond the cut-off). The alpha channel takes its material source only, and
// the second colour channel (1 and 3, the library's specular set-up) is not drawn.
//
// Texture layers: layer 0's coordinates come from texture matrix 0 applied, by the mode in
// c140, to the model position (0), the model normal (1) or the texture coordinates (u, v, 1, 1)
// (2); the interface program keeps the coordinates as given. Layers 1 to 7 apply their own
// matrix to their own coordinates when the vertex has them, else to layer 0's, or in the "_s"
// programs (light layers) to the position. The matrix's third output divides the first two, so
// a projection can be given; a layer whose divisor is not positive shows nothing. A texture
// matrix never set (all zero) leaves the coordinates as they stand (a light layer then shows
// nothing). Layer 0 samples stage 0 unless its pixel register says "no texture"; a further
// layer k is drawn while k < c155 and its pixel register is 1. In the "_s" programs such layers
// are projected light textures: the j-th reads stage 5, 6, 7, 3 or 4 and lays its colour over
// the surface by its alpha (outside the light's square the border colour, alpha 0, leaves the
// surface alone). In the other programs layer k multiplies with the texture of stage k.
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
layout(location = 6) in vec4 aTexcoord2;
layout(location = 7) in vec4 aTexcoord3;
uniform vec4 vc[192];
uniform int uAttributes; // bit per attribute location present in the declaration
uniform float uPointSize;
out vec4 vColour;
out vec3 vLayer[8]; // s, t and divisor per texture layer
flat out int vLayers;
out float vDepth;

bool Has(int location) { return (uAttributes & (1 << location)) != 0; }
bool On(float v) { return v > 0.5; }

// A colour register never set (all zero) draws as white.
vec4 Register(vec4 r) { return r == vec4(0.0) ? vec4(1.0) : r; }

vec3 Transform(int first, vec4 v) {
    return vec3(dot(vc[first], v), dot(vc[first + 1], v), dot(vc[first + 2], v));
}

bool Unset(int first) {
    return vc[first] == vec4(0.0) && vc[first + 1] == vec4(0.0) && vc[first + 2] == vec4(0.0) &&
           vc[first + 3] == vec4(0.0);
}

#ifdef LIT
// The light channel's sum of ambient and lights for a surface at w with normal n.
vec3 Lighting(int ch, vec3 n, vec3 w, vec4 vertexColour) {
    vec3 sum = On(vc[44 + ch].x) ? vc[68].rgb : vertexColour.rgb;
    vec3 colours = sum;
    for (int k = 0; k < 4; ++k) {
        if (!On(vc[70 + 4 * ch + k].x)) continue;
        colours += vc[28 + k].rgb;
        float kind = vc[56 + ch].x;
        vec3 toLight = vc[20 + k].xyz - w;
        float attenuation = 1.0;
        if (k > 0 && kind < 0.25) {
            toLight = length(vc[24 + k].xyz) > 0.0 ? -vc[24 + k].xyz : toLight;
        } else if (k > 0) {
            float d = length(toLight);
            vec3 f = vc[36 + k].xyz;
            float divisor = f.x + f.y * d + f.z * d * d;
            if (divisor > 0.0) attenuation = 1.0 / divisor;
            vec3 axis = vc[24 + k].xyz;
            if (kind < 0.75 && length(axis) > 0.0 && d > 0.0) {
                float c = dot(-toLight / d, normalize(axis));
                vec4 s = vc[32 + k];
                attenuation *= c < s.w ? 0.0 : max(s.x + s.y * c + s.z * c * c, 0.0);
            }
        }
        if (length(toLight) == 0.0) continue;
        float diffuse = On(vc[48 + ch].x) ? max(dot(n, normalize(toLight)), 0.0) : 1.0;
        sum += vc[28 + k].rgb * diffuse * attenuation;
    }
    //! A channel whose ambient and lights are all black has been given no lights: drawn unlit.
    return colours == vec3(0.0) ? vec3(1.0) : min(sum, vec3(1.0));
}
#endif

void main() {
    vec4 p = vec4(aPosition.xyz, 1.0);
    vec4 w = vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), dot(vc[3], p));
    vec4 c = vc[8] * w.x + vc[9] * w.y + vc[10] * w.z + vc[11] * w.w;
    // Rows are drawn top first (as the data's textures are stored) and depth runs 0 to 1.
    gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
    gl_PointSize = uPointSize;
    vDepth = abs(w.z);

    vec4 vertexColour = Has(2) ? aColour0 : Register(vc[66]);
    vec3 n = vec3(0.0, 0.0, 1.0);
    if (Has(1)) {
        n = vec3(dot(vc[12].xyz, aNormal), dot(vc[13].xyz, aNormal), dot(vc[14].xyz, aNormal));
        // A zero normal (the port's disc model has them) takes no light from any direction.
        n = length(n) > 0.0 ? normalize(n) : vec3(0.0);
    }
    vec4 colour = vertexColour;
#ifdef LIT
    colour.rgb = On(vc[40].x) ? Register(vc[66]).rgb : vertexColour.rgb;
    colour.a = On(vc[42].x) ? Register(vc[66]).a : vertexColour.a;
    if (Has(1) && On(vc[52].x)) colour.rgb *= Lighting(0, n, w.xyz, vertexColour);
#endif
    vColour = colour;

    vec4 uv0 = vec4(aTexcoord0.xy, 1.0, 1.0);
#ifdef NORMAL_UV
    vec3 layer0 = vec3(n.x * 0.5 + 0.5, 0.5 - n.y * 0.5, 1.0);
#else
    vec3 layer0 = uv0.xyz;
#endif
#ifndef INTERFACE
    if (!Unset(160)) {
        float mode = vc[140].x;
        vec4 source = mode < 1.0 ? p : mode < 2.0 ? vec4(Has(1) ? aNormal : vec3(0.0, 0.0, 1.0), 1.0) : uv0;
        layer0 = Transform(160, source);
    }
#endif
    vLayer[0] = layer0;
    vec4 own[3] = vec4[3](aTexcoord1, aTexcoord2, aTexcoord3);
    for (int k = 1; k < 8; ++k) {
        bool hasOwn = k < 4 && Has(4 + k);
#ifdef LIGHTS
        bool projected = !hasOwn;
#else
        bool projected = false;
#endif
        vec4 source = hasOwn ? vec4(own[min(k, 3) - 1].xy, 1.0, 1.0) : projected ? p : uv0;
        vLayer[k] = !Unset(160 + 4 * k) ? Transform(160 + 4 * k, source) : projected ? vec3(0.0) : source.xyz;
    }
    vLayers = int(vc[155].x + 0.5);
}
)";

const char* const kFragment = R"(
uniform vec4 pc[176];
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
uniform sampler2D uTexture4;
uniform sampler2D uTexture5;
uniform sampler2D uTexture6;
uniform sampler2D uTexture7;
uniform int uTextures;     // bit n: stage n bound; bit 8: stage 0 holds alpha only
uniform ivec4 uAlphaTest;  // x: comparison (0 off, 1 never ... 8 always), y: reference 0-255
in vec4 vColour;
in vec3 vLayer[8];
flat in int vLayers;
in float vDepth;
// Every render target bound receives the same colour.
layout(location = 0) out vec4 oColour;
layout(location = 1) out vec4 oColour1;
layout(location = 2) out vec4 oColour2;
layout(location = 3) out vec4 oColour3;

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

bool Bound(int stage) { return (uTextures & (1 << stage)) != 0; }

vec4 Sample(int stage, vec2 uv) {
    switch (stage) {
    case 0: return texture(uTexture0, uv);
    case 1: return texture(uTexture1, uv);
    case 2: return texture(uTexture2, uv);
    case 3: return texture(uTexture3, uv);
    case 4: return texture(uTexture4, uv);
    case 5: return texture(uTexture5, uv);
    case 6: return texture(uTexture6, uv);
    default: return texture(uTexture7, uv);
    }
}

// A layer's coordinates, false when its divisor puts it behind the projector.
bool LayerUv(vec3 t, out vec2 uv) {
    uv = t.z > 0.0 ? t.xy / t.z : vec2(0.0);
    return t.z > 0.0;
}

// A further layer is drawn while its pixel register is 1.
bool LayerOn(int k) { return k < vLayers && pc[k].x > 0.5 && pc[k].x < 1.5; }

// Every layer is sampled before any test of whether it is drawn: a sampling with implicit
// derivatives must run in uniform control flow (the coordinate's divisor varies per pixel), else
// the level of detail is undefined and some drivers read the wrong texels.
void main() {
    vec4 c = vColour;
    vec2 uv;
    // Layer 0: stage 0 unless its register says "no texture" (4) or it carries a light (1).
    bool inFront = LayerUv(vLayer[0], uv);
    vec4 t = texture(uTexture0, uv);
#ifdef PALETTE
    float index = (uTextures & 256) != 0 ? t.a : t.r;
    vec4 entry = textureLod(uTexture1, vec2((index * 255.0 + 0.5) / 256.0, 0.5), 0.0);
    if (Bound(1)) t = entry;
#endif
    if (Bound(0) && (pc[0].x < 0.5 || (pc[0].x > 2.5 && pc[0].x < 3.5)) && inFront) c *= t;
#ifdef LIGHTS
    const int kLightStages[5] = int[5](5, 6, 7, 3, 4);
    int light = 0;
    for (int k = 0; k < 8 && light < 5; ++k) {
        if (!LayerOn(k)) continue; // the same for every pixel of a draw
        int stage = kLightStages[light++];
        inFront = LayerUv(vLayer[k], uv);
        t = Sample(stage, uv);
        if (Bound(stage) && inFront) c.rgb = mix(c.rgb, t.rgb, t.a);
    }
#else
    for (int k = 1; k < 8; ++k) {
#ifdef PALETTE
        if (k == 1) continue; // stage 1 holds the palette
#endif
        if (!LayerOn(k) || !Bound(k)) continue; // the same for every pixel of a draw
        inFront = LayerUv(vLayer[k], uv);
        t = Sample(k, uv);
        if (inFront) c *= t;
    }
#endif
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
    oColour1 = c;
    oColour2 = c;
    oColour3 = c;
}
)";

} // namespace

std::string GlPresentSource(bool fragment) {
    if (fragment)
        return "#version 330 core\n"
               "uniform sampler2D uTexture0;\n"
               "in vec2 vUv;\n"
               "out vec4 oColour;\n"
               "void main() {\n"
               "    ivec2 size = textureSize(uTexture0, 0);\n"
               "    ivec2 at = clamp(ivec2(vUv * vec2(size)), ivec2(0), size - 1);\n"
               "    oColour = texelFetch(uTexture0, at, 0);\n"
               "}\n";
    return "#version 330 core\n"
           "out vec2 vUv;\n"
           "void main() {\n"
           "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
           "    vUv = vec2(corner.x, 1.0 - corner.y);\n"
           "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
           "}\n";
}

std::string GlProgramSource(int program, bool fragment) {
    if (program < 0 || program >= GlProgramCount) return "";
    std::string defines = "#version 330 core\n";
    if (program == 0) defines += "#define INTERFACE 1\n";
    if (program >= 1 && program <= 8) {
        defines += "#define LIT 1\n";
        int bits = program - 1;
        if (bits & 1) defines += "#define LIGHTS 1\n";
        if (bits & 2) defines += "#define FOG 1\n";
        if (bits & 4) defines += "#define PALETTE 1\n";
    }
    if (program == 10) defines += "#define SMOKE 1\n";
    if (program == 11) defines += "#define SHADOW 1\n";
    // The port's models are lit: the normal-and-texture program follows the lighting channels too.
    if (program == 12) defines += "#define NORMAL_UV 1\n#define LIT 1\n";
    return defines + (fragment ? kFragment : kVertex);
}

} // namespace plat

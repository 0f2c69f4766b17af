// The stand-in shader package (see shader_package.h).
#include "tests/support/shader_package.h"

#include <cstring>

#include "tests/support/package_writer.h"

// Builds a 12-byte header, one 40-byte record per constant, then the name. "obj/TarvoVS.wvu" has 4
// constants and 15 characters: 12 + 4 * 40 + 15 = 187 bytes.
std::vector<uint8_t> ShaderMemberBytes(const std::string& member) {
    struct Constant {
        const char* name;
        uint32_t set, reg;
    };
    static const Constant kVertex[] = {
        {"World", 0, 0}, {"Projection", 0, 8}, {"WorldInvT", 0, 12}, {"Screen", 0, 104}};
    static const Constant kPixel[] = {
        {"Fog", 0, 50}, {"FogColour", 0, 51}, {"ColourScale", 0, 70}, {"Base", 3, 0}, {"Palette", 3, 1}};
    // The size test keeps size() - 4 from wrapping on short names; a bare ".wpu" therefore counts
    // as a vertex member.
    const bool pixel = member.size() > 4 && member.compare(member.size() - 4, 4, ".wpu") == 0;
    const Constant* list = pixel ? kPixel : kVertex;
    // Must match the length of the chosen table, since it sizes the buffer and bounds the loop.
    uint32_t count = pixel ? 5 : 4;
    std::vector<uint8_t> out(12 + count * 40, 0);
    std::memcpy(out.data(), "ZSHD", 4);
    uint32_t kind = pixel ? 1 : 0;
    std::memcpy(out.data() + 4, &kind, 4);
    std::memcpy(out.data() + 8, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = out.data() + 12 + i * 40;
        // Copies at most 31 characters into the zero-filled 32-byte field, so the name stays
        // terminated.
        std::strncpy((char*)e, list[i].name, 31);
        std::memcpy(e + 32, &list[i].set, 4);
        std::memcpy(e + 36, &list[i].reg, 4);
    }
    // No terminator is added; the name runs to the end of the member and makes each member's bytes
    // differ.
    out.insert(out.end(), member.begin(), member.end());
    return out;
}

// Vertex members come first, then pixel members, and ShaderPackageImage keeps this order.
std::vector<std::string> ShaderPackageMembers() {
    static const char* const kVertex[] = {"TarvoUIVS", "TarvoVS", "TarvoVS_NoLighting", "TarvoVS_ShadowGen",
                                          "TarvoVS_NormalUV"};
    static const char* const kPixel[] = {"TarvoUIPS",     "TarvoPS",        "TarvoPS_s",     "TarvoPS_f",
                                         "TarvoPS_s_f",   "TarvoPS_p",      "TarvoPS_s_p",   "TarvoPS_f_p",
                                         "TarvoPS_s_f_p", "TarvoPS_Simple", "TarvoPS_Smoke", "TarvoPS_ShadowGen",
                                         "TarvoPS_ca"};
    std::vector<std::string> members;
    for (const char* v : kVertex)
        members.push_back(std::string("obj/") + v + ".wvu");
    for (const char* p : kPixel)
        members.push_back(std::string("obj/") + p + ".wpu");
    return members;
}

std::vector<uint8_t> ShaderPackageImage(const std::vector<std::string>& members) {
    std::vector<PakFixtureMember> list;
    // An empty list means the full set, so an image without members cannot be requested here.
    for (const std::string& m : members.empty() ? ShaderPackageMembers() : members)
        list.push_back({m, ShaderMemberBytes(m), ""});
    return PakFixtureImage(list);
}

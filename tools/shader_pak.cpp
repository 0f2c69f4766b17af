// Writes a shader package in our stand-in member format: for every program member a header
// ("ZSHD", kind 0 vertex / 1 pixel, constant count), the constant records {name[32], register
// set, register} and a few bytes of code. Usage: shader_pak <output.pak> [member ...]
// (no members: the thirteen program pairs).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/package.h"

static std::vector<uint8_t> Member(bool pixel, const std::string& name) {
    struct Constant {
        const char* name;
        uint32_t set, reg;
    };
    static const Constant kVertex[] = {
        {"World", 0, 0}, {"Projection", 0, 8}, {"WorldInvT", 0, 12}, {"Screen", 0, 104}};
    static const Constant kPixel[] = {
        {"Fog", 0, 50}, {"FogColour", 0, 51}, {"ColourScale", 0, 70}, {"Base", 3, 0}, {"Palette", 3, 1}};
    const Constant* list = pixel ? kPixel : kVertex;
    uint32_t count = pixel ? 5 : 4;
    std::vector<uint8_t> out(12 + count * 40, 0);
    std::memcpy(out.data(), "ZSHD", 4);
    uint32_t kind = pixel ? 1 : 0;
    std::memcpy(out.data() + 4, &kind, 4);
    std::memcpy(out.data() + 8, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = out.data() + 12 + i * 40;
        std::strncpy((char*)e, list[i].name, 31);
        std::memcpy(e + 32, &list[i].set, 4);
        std::memcpy(e + 36, &list[i].reg, 4);
    }
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shader_pak <output.pak> [member ...]\n");
        return 2;
    }
    std::vector<std::string> members;
    for (int i = 2; i < argc; ++i)
        members.push_back(argv[i]);
    if (members.empty()) {
        const char* vs[] = {"TarvoUIVS", "TarvoVS", "TarvoVS_NoLighting", "TarvoVS_ShadowGen",
                            "TarvoVS_NormalUV"};
        const char* ps[] = {"TarvoUIPS",     "TarvoPS",        "TarvoPS_s",     "TarvoPS_f",
                            "TarvoPS_s_f",   "TarvoPS_p",      "TarvoPS_s_p",   "TarvoPS_f_p",
                            "TarvoPS_s_f_p", "TarvoPS_Simple", "TarvoPS_Smoke", "TarvoPS_ShadowGen",
                            "TarvoPS_ca"};
        for (const char* v : vs)
            members.push_back(std::string("obj/") + v + ".wvu");
        for (const char* p : ps)
            members.push_back(std::string("obj/") + p + ".wpu");
    }
    Package* package = PackageCreate();
    for (const std::string& m : members) {
        bool pixel = m.size() > 4 && m.compare(m.size() - 4, 4, ".wpu") == 0;
        std::vector<uint8_t> bytes = Member(pixel, m);
        package->AddBytes(m, m, bytes.data(), (uint32_t)bytes.size());
    }
    bool ok = package->Save(argv[1]);
    delete package;
    if (!ok) {
        std::fprintf(stderr, "shader_pak: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

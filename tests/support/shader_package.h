// The shader package in our stand-in member format, shared by tools/shader_pak and the demo data:
// for every program member a header ("ZSHD", kind 0 vertex / 1 pixel, constant count), the
// constant records {name[32], register set, register} and the member's name as its code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One member's bytes (a ".wpu" member is a pixel shader, the others vertex shaders).
std::vector<uint8_t> ShaderMemberBytes(const std::string& member);
// The members of the thirteen program pairs ("obj/TarvoVS.wvu", ...).
std::vector<std::string> ShaderPackageMembers();
// The package image of the given members (default: all of ShaderPackageMembers) as Package::Save
// writes it.
std::vector<uint8_t> ShaderPackageImage(const std::vector<std::string>& members = {});

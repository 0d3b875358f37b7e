// The archive settings file as the upload assembles it: every ArchItem from the first.

#include <pugixml.hpp>

#include "FuzzSupport.h"
#include "config/ArchiveAssembly.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    const pugi::xml_node first = doc.child("ArchItem");  // items stand beside VRX_Archives
    if (!first) return 0;
    std::string error;
    std::vector<std::string> descriptions;
    _VRX_Arch arch;
    fuzz::CSilentPrompter prompter;
    AssembleArchiveSettings(error, &descriptions, arch, first, prompter);
    return 0;
}

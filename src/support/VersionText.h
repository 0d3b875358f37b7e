#pragma once
#include <string>

namespace quillon {

struct VersionFields {
    std::string productName, productVersion, companyName, legalCopyright;
};

// The About text: "<product>  ver: <version>\n<company>\n<copyright>", or "Info not avaliable"
// when any of the four values is missing.
std::string VersionText(const VersionFields& fields);
// The program's own version text.
std::string VersionText();

}  // namespace quillon

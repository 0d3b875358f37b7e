/*
 * Assembles the About text from four version fields, taking the program's own values from
 * build-time macros.
 */
#include "support/VersionText.h"

#include "support/VersionInfo.h"

namespace quillon {

std::string VersionText(const VersionFields& f) {
    // A single empty field is enough to return the fixed text instead of a partial one.
    if (f.productName.empty() || f.productVersion.empty() || f.companyName.empty() || f.legalCopyright.empty())
        return "Info not avaliable";
    return f.productName + "  ver: " + f.productVersion + "\n" + f.companyName + "\n" + f.legalCopyright;
}

std::string VersionText() {
    return VersionText({QUILLON_PRODUCT_NAME, QUILLON_PRODUCT_VERSION, QUILLON_COMPANY_NAME, QUILLON_LEGAL_COPYRIGHT});
}

}  // namespace quillon

// The meter configuration check over an arbitrary XML document.

#include <pugixml.hpp>

#include "FuzzSupport.h"
#include "config/MeterConfigCheck.h"
#include "config/ValueSelection.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    // Input that pugixml cannot parse is dropped before the check.
    if (!doc.load_buffer(data, size)) return 0;
    CMyPList<_mbus_meterDsc> meters;
    CMyPList<_mbus_dataDsc> datas;
    _xmlwalk_load_rdout_cfg checker(meters, datas);
    fuzz::CSilentPrompter prompter;
    // The value table is built only when the check passes, from the data descriptors that the
    // checker filled in.
    if (CheckMeterConfig(doc.document_element(), checker, prompter)) MakeValueTable(SelectableItems(datas));
    return 0;
}

// The read-out control file reader, and the text it generates read back.

#include "FuzzSupport.h"
#include "readout/ReadoutCfg.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::WriteInput("control.cfg", data, size);
    std::string error;
    ReadoutCfg cfg;
    if (ReadReadoutCfg(path, error, 1, cfg)) {
        // A connection the reader took must give a text the reader takes again.
        const std::string text = MakeReadoutCfgText(cfg.connection, cfg.askPassword);
        const auto again = fuzz::WriteInput("control-again.cfg", reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
        ReadoutCfg second;
        if (!ReadReadoutCfg(again, error, 1, second)) __builtin_trap();
    }
    return 0;
}

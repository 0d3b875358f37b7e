// The QRSP engine fed with arbitrary replies: the first byte picks the value type and where the
// reply is split into two chunks; the rest is what the PLC "sent".

#include "FuzzSupport.h"
#include "device/FakeQrspDev.h"
#include "device/ValueType.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const int types[] = {VtByte, VtWord, VtInt, VtLongword, VtLongint, VtFloat, VtBit};
    const int type = types[data[0] % 7];
    const std::string reply(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t split = reply.empty() ? 0 : data[1] % (reply.size() + 1);
    test::CFakeQrspDev dev;
    dev.replyTimeoutMs = 0;
    int frames = 0;
    dev.link.answer = [&](const std::string&) -> std::vector<std::string> {
        if (++frames > 3) return {};
        return {reply.substr(0, split), reply.substr(split)};
    };
    std::uint8_t bytes[64] = {};
    if (data[1] & 0x80)
        dev.WriteMem(0x30000000, bytes, type == VtBit ? 1 : 8, type, false, nullptr);
    else
        dev.ReadMem(0x30000000, 8, type == VtBit ? VtByte : type, false, nullptr);
    return 0;
}

#pragma once
// Filtering and parsing of the PLC's reply frames, chunk by chunk as they arrive.

#include <string>
#include <string_view>

#include "device/QrspCall.h"

namespace quillon {

// Filters a received chunk into `out` (replacing its content): a chunk that starts with '>' is
// dropped; hex digits of either case pass; any byte that cannot occur in a reply becomes
// "\xNN", which the parser then refuses as an unknown character.
void FilterQrspReply(std::string_view raw, std::string& out);

enum class QrspParse {
    More,     // no final reply yet: keep reading
    Final,    // the reply to the last request frame has been accepted
    Failed,   // call.error holds the reason
};

// Parses a filtered chunk; may stop inside a frame and go on with the next chunk. Data bytes of
// a read go into the call's buffer.
QrspParse ParseQrspReply(QRSP_CALL_X& call, std::string_view text);

}  // namespace quillon

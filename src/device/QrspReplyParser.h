#pragma once
// Filtering and parsing of the PLC's reply frames, chunk by chunk as they arrive.

#include <string>
#include <string_view>

#include "device/QrspCall.h"

namespace quillon {

// The part of a received chunk that goes to the parser: a chunk that starts with '>' (a text
// line of the PLC's own) is dropped whole. Nothing else is rewritten: the parser reads hex
// digits of either case as upper case (the checksum included) and refuses every byte outside
// the reply alphabet as an unknown character where it stands, so no escaped copy is needed.
std::string_view FilterQrspReply(std::string_view raw);

enum class QrspParse {
    More,     // no final reply yet: keep reading
    Final,    // the reply to the last request frame has been accepted
    Failed,   // call.error holds the reason
};

// Parses a filtered chunk; may stop inside a frame and go on with the next chunk. Data bytes of
// a read go into the call's buffer.
QrspParse ParseQrspReply(QRSP_CALL_X& call, std::string_view text);

}  // namespace quillon

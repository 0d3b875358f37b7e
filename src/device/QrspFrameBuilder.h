#pragma once
// Builds the request frames of a QRSP call, one at a time.

#include <string>

#include "device/QrspCall.h"

namespace quillon {

// Appends the next request frame of `call` (with its checksum and CR) to the stream's sendText,
// behind whatever is there already (the station prefix before the first frame), and advances
// `done`. False when no frame was built; `call.error` tells whether that is an error.
bool BuildQrspFrame(QRSP_CALL_X& call);

// Finishes `sendText` + `frameText` into a frame: "#", the checksum of every character so far
// as two upper-case hex digits, and CR.
void FinishQrspFrame(QrspStream& stream);

void AppendHexByte(std::string& text, unsigned byte);

}  // namespace quillon

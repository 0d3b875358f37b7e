#pragma once
// The QRSP error codes and their texts. Code paths pass codes; every text is made here.
//
// A code's low byte is the engine's own error; for an error reply (10) bits 8-15 carry the
// PLC's sub-code. Codes whose low byte is not one of the engine's (0x6004, 0x70A1, ...) have
// texts of their own or the generic one.

#include <string>

namespace quillon {

namespace qrsp {
enum Error : int {
    ErrNone = 0,
    ErrParam = 1,
    ErrStation = 2,
    ErrAlignment = 3,
    ErrNoMemory = 4,
    ErrSpace = 5,
    ErrRange = 6,
    ErrChar = 7,
    ErrChecksum = 8,
    ErrFrame = 9,
    ErrReply = 10,
    ErrUnspecified = 11,
    ErrIndex = 12,
    ErrTooMany = 13,
    ErrNullCallback = 14,
    ErrTimeout = 15,
    ErrDataType = 16,
    ErrZeroLength = 17,
    ErrLink = 18,
    ErrCancelled = 19,
    ErrBitIndex = 0x6004,
    ErrNoFrame = 0x70A1,    // the builder made no frame and named no error
    ErrReadIncomplete = 0x71A1,
    ErrWriteIncomplete = 0x72A1,
};
}  // namespace qrsp

// The message for `code`: the table entry of its low byte, for 10 with the PLC sub-code's text.
std::string QrspErrorMessage(int code);
// The complete text a failed memory operation leaves in the connection.
std::string QrspErrorText(int code);
// The texts of a refused bit index.
std::string QrspBitIndexText(bool write, unsigned bit);

}  // namespace quillon

#pragma once
// Codes of the element types a memory operation moves; the same for every kind of connection.

namespace quillon {

enum ValueType : int {
    VtBit = 0,        // only for the bit operations: a write of this type carries a bit command
    VtByte = 1,
    VtWord = 2,
    VtInt = 18,       // signed 2 bytes, moved like VtWord
    VtLongword = 4,
    VtLongint = 20,   // signed 4 bytes, moved like VtLongword
    VtFloat = 36,     // IEEE single, moved like VtLongword
};

}  // namespace quillon

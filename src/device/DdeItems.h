#pragma once
// What the DDE server is asked and what it answers: the value types with their names and text
// widths, the item strings of reads, writes and bits, and the parsing of replies.

#include <cstdint>
#include <string>

namespace quillon {

struct DdeValueType {
    int code;          // value type code of the memory operations
    const char* name;  // as the item strings name it
    int size;          // bytes of one element
    int width;         // room of one value in a reply or request, separator included
};

// The record of a value type code, null when the DDE server has no such type.
const DdeValueType* FindDdeValueType(int code);

// Elements per transaction: what fits into 252 characters of a reply, or 216 of a request.
inline int DdeReadPerTransaction(const DdeValueType& t) { return 252 / t.width; }
inline int DdeWritePerTransaction(const DdeValueType& t) { return 216 / t.width; }

// "mem;read;abs;TYPE;STATION;xADDRESS;count:M"
std::string DdeReadItem(const DdeValueType& t, unsigned station, std::uint32_t address, unsigned count);
// "mem;write;abs;TYPE;STATION;xADDRESS;##V1#V2#...#Vm##" for the `count` elements at `data`
// (PC order).
std::string DdeWriteItem(const DdeValueType& t, unsigned station, std::uint32_t address, const std::uint8_t* data,
                         unsigned count);
// "mem;read;abs;TYPE?BIT;STATION;xADDRESS;" and "mem;write;abs;TYPE?BIT;STATION;xADDRESS;0|1".
std::string DdeReadBitItem(const DdeValueType& t, unsigned bit, unsigned station, std::uint32_t address);
std::string DdeWriteBitItem(const DdeValueType& t, unsigned bit, unsigned station, std::uint32_t address,
                            bool value);

// Parses the reply to a read of `count` elements into `out` (PC order): one bare value for a
// single element, "##V1#...#Vm##" for more. A float sent as "-1.#QNAN0e+000" becomes 0xFF7FFFFF,
// the most negative finite float. False when the reply has another form or a value does not
// fit its type.
bool ParseDdeReadReply(const DdeValueType& t, const std::string& reply, unsigned count, std::uint8_t* out);

// The text of the failure when a reply has an unexpected form.
std::string DdeUnexpectedReplyText(const std::string& reply);

}  // namespace quillon

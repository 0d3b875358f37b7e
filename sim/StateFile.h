#pragma once
#include <string>

#include "sim/PlcMemory.h"

namespace plcsim {

// The memory image kept across runs, as text:
//
//   quillon-plcsim state 1
//   # any comment line
//   30000000: 03 0A 11 00 00 00 00 00 00 00 00 00 00 00 00 00
//   ...
//   end
//
// One line per 16-byte block that is not all zero, led by its address (8 hex digits), bytes in
// memory order; the zeros after a block's last non-zero byte are left out. Blocks of the spaces 0x91..0x94
// appear under 0x01..0x04, whose memory they share. "end" closes the file, so a truncated file is noticed.

// Loads `path` into `memory`. A missing file leaves the memory alone and returns false; a file that
// is not a state file, is cut short or names addresses outside the memory map throws
// std::runtime_error that says which line is wrong.
bool LoadStateFile(const std::string& path, PlcMemory& memory);

// Writes a temporary file beside `path` and renames it into place. Throws std::runtime_error.
void SaveStateFile(const std::string& path, const PlcMemory& memory);

}  // namespace plcsim

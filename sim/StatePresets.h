#pragma once
#include <string>
#include <vector>

namespace plcsim {

class ArchiveLibrary;
class PlcMemory;

// The presets of --preset: "demo" (DemoPreset.h), and states of the library that a read-out must
// handle and that plain recording seldom or never produces. Each state preset starts from the
// demo's archives and then leaves the library's memory as the state has it:
//
//   overwriting      archive 1 (wrapped): the slot at writePos is being overwritten (writing set,
//                    flags bit 3), half-written with a newer time and junk values
//   oldest-newer     archive 1 (wrapped): the oldest slot already holds a record newer than the
//                    newest, without the writing flag (a write caught half-way)
//   unwritten-slots  archive 1 (wrapped): its three oldest slots were never written
//   bad-change-ring  the change ring's write offset names no record (0xFFF0, ring marked full)
//   medium-table-2   the heat meter's descriptor has flags bit 5 (the second medium table), medium 12
//   odd-events       change records with events 0, 4, 5 and 200 besides the usual ones
//   clock-backwards  the PLC clock was set back 6 hours 3 hours ago: archive 1's newest records
//                    are older than the ones before them
//   library-error    the library stopped with error code 19 (no archives)
//   overrun          when the first read-out resumes archive 1, 250 records (more than its ring of
//                    200 holds) fall due at once: the next read-out finds records overwritten
const std::vector<std::string>& PresetNames();

// Applies a state preset to a library already running the demo's archives; "demo" does nothing.
// Throws std::invalid_argument for an unknown name.
void ApplyStatePreset(const std::string& name, ArchiveLibrary& library, PlcMemory& memory);

}  // namespace plcsim

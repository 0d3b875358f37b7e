#pragma once
// What a read-out that did not end normally may have left beside an archive CSV, recognised before
// the CSV is read again.

#include <filesystem>

namespace quillon {

class CPrompter;

// Works at the file a CSV path names (a symbolic link's target, where the read-out writes).
// A CSV missing while its new copy and its backup exist is a swap cut between its steps (the new
// copy was complete before the swap began): it is finished. A new copy beside an existing CSV is
// a copy that never got in place: it is removed, and the records it held are read again from the
// PLC. Each is told. False (told) when a leftover could not be dealt with.
bool RecoverInterruptedSwap(const std::filesystem::path& csv, CPrompter& prompter);

}  // namespace quillon

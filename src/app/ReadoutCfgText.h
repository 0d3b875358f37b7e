#pragma once
// The starting text of a read-out control file, for the user to copy: the connection is chosen
// in the connection dialog and remembered for the next time.

#include <optional>
#include <string>

#include "app/AppState.h"

namespace quillon {

// The text shown, or nothing when the user cancelled.
std::optional<std::string> MakeReadoutCfgTextFlow(CAppState& app);

}  // namespace quillon

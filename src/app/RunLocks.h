#pragma once
// One task at a time per archive file and per PLC: a read-out or upload holds OS locks on the
// files it writes and on the PLC it talks to, taken before it connects, so a second run (a
// scheduled read-out while the window reads, two timers) stops at once and touches nothing.

#include <filesystem>
#include <vector>

#include "app/AppState.h"
#include "support/FileLock.h"

namespace quillon {

struct RunLocks {
    std::vector<CFileLock> held;
};

// Takes the lock of every archive CSV in `csvFiles` (held on its check file, which a read-out
// never replaces) and of the PLC that `connection` reaches (a lock file that every user and
// scheduler of the machine shares). Waits up to app.lockWaitSeconds for locks another run holds, honouring a stop request.
// False (told) when one stays taken: nothing is held then. A lock that cannot be made at all (a
// missing folder) is not a reason to stop: the task itself reports what is wrong there.
bool LockTask(CAppState& app, const ConnectSettings& connection, const std::vector<std::filesystem::path>& csvFiles,
              RunLocks& locks);

// The name of the PLC a connection reaches, for its lock file; empty when it has none here.
std::string ConnectionTargetName(const ConnectSettings& connection);

}  // namespace quillon

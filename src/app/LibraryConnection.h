#pragma once
// The first steps of every task that talks to the archive library: open the connection, keep it
// alive, read the PLC's system information and the library's reference block and addresses.

#include <array>
#include <memory>

#include "app/AppState.h"
#include "device/KVDev.h"
#include "device/KVDevConnTimer.h"
#include "readout/ArchLibLayout.h"

namespace quillon {

struct LibraryConnection {
    std::unique_ptr<CKVDev> device;
    std::unique_ptr<_kvdev_conn_timer> keepAlive;
    ArchLibAddrs addrs;
    std::array<std::uint8_t, kLibRefSize> refImage{};
    _archLibRef ref;
    ConnectSettings settings;  // as the connection was opened, for opening it again

    // The PLC this connection first reached: its family code and device number.
    std::uint8_t deviceType = 0;
    int deviceNumber = -1;

    // Turns the progress bar red and shows the connection's error (unless the user asked to stop).
    void ReportDeviceFailure(CAppState& app) const;
};

// Opens and reads as far as the library's addresses and memory limit. False when anything failed;
// the message has been shown.
bool OpenLibraryConnection(CAppState& app, const ConnectSettings& settings, LibraryConnection& lib);

// After a failure: drops the connection and opens it once more with the same settings, silently.
// True when the same PLC answers again (its system information read). On failure the device is
// the virtual connection that refuses everything, so later calls fail cleanly.
bool ReopenLibraryConnection(CAppState& app, LibraryConnection& lib);

}  // namespace quillon

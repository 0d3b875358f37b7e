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

    // Turns the progress bar red and shows the connection's error (unless the user asked to stop).
    void ReportDeviceFailure(CAppState& app) const;
};

// Opens and reads as far as the library's addresses and memory limit. False when anything failed;
// the message has been shown.
bool OpenLibraryConnection(CAppState& app, const ConnectSettings& settings, LibraryConnection& lib);

}  // namespace quillon

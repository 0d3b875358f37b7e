/*
 * Opens a link to the PLC's archive library and reads the PLC's system information, the library's
 * reference block and its addresses. Both the opening and the reopen go through StartDevice.
 * StartDevice applies the open hook, the station number and the keep-alive timer.
 * OpenLibraryConnection records the settings, the type and the device number. The reopen compares
 * against these and accepts only the same PLC.
 */
#include "app/LibraryConnection.h"

#include <algorithm>

#include "device/ConnectionFailureText.h"
#include "device/OpenConnection.h"
#include "device/ValueType.h"
#include "support/Prompter.h"

namespace quillon {

void LibraryConnection::ReportDeviceFailure(CAppState& app) const {
    // The progress is marked as failed before the error text. The text is skipped when a stop was
    // requested or when there is no device.
    app.prompter.SetProgress({0, 1, 1, true});
    if (!app.stopRequest && device) app.prompter.Error(device->lastErrorText);
}

namespace {

void StartDevice(CAppState& app, LibraryConnection& lib) {
    CKVDev& dev = *lib.device;
    if (app.onConnectionOpened) app.onConnectionOpened(dev);
    // The station comes from the settings' qrspDevNumber, narrowed to one byte.
    dev.station = static_cast<std::uint8_t>(lib.settings.qrspDevNumber);
    dev.infoPtr = dev.info.data();
    lib.keepAlive = std::make_unique<_kvdev_conn_timer>(&dev, app.tickSource);
}

}  // namespace

bool ReopenLibraryConnection(CAppState& app, LibraryConnection& lib) {
    // The timer holds a pointer to the device, so it is destroyed before the device.
    lib.keepAlive.reset();
    // Let go of the old link first: a USB device is held by one program (and one object) at a time.
    lib.device.reset();
    std::string error;
    // Not cut short by a stop request: this opening exists to leave the PLC recording after one.
    const bool opened = OpenConnection(error, app.prompter, lib.settings, lib.device, app.listenAddress);
    app.prompter.SetStatus({});
    if (!opened || !lib.device) {
        // A failed reopen leaves a freshly built CKVDev in place rather than an empty pointer.
        lib.device = std::make_unique<CKVDev>();
        return false;
    }
    StartDevice(app, lib);
    CKVDev& dev = *lib.device;
    // The link is refused unless the info reads and both the type byte and the device number equal
    // those recorded at the first opening.
    if (!dev.RefreshInfo(false, &app.prompter) || dev.info[242] != lib.deviceType ||
        dev.deviceNumber != lib.deviceNumber) {
        lib.keepAlive.reset();
        lib.device = std::make_unique<CKVDev>();
        return false;
    }
    return true;
}

bool OpenLibraryConnection(CAppState& app, const ConnectSettings& settings, LibraryConnection& lib) {
    CPrompter& p = app.prompter;
    std::string error;
    // Unlike the reopen, this opening gets the stop flag, so the user can cut it short without an
    // error shown.
    if (!OpenConnection(error, p, settings, lib.device, app.listenAddress, nullptr, &app.stopRequest)) {
        if (!app.stopRequest) p.Error(ConnectionFailureText(settings, error));
        return false;
    }
    lib.settings = settings;
    StartDevice(app, lib);
    CKVDev& dev = *lib.device;
    if (!dev.RefreshInfo(true, &p)) return false;
    lib.deviceType = dev.info[242];
    lib.deviceNumber = dev.deviceNumber;

    lib.addrs = ArchLibAddrs::ForFamily(IsFamilyA(dev.info[242]), app.appSettings.libRefAddr);
    auto ref = dev.ReadMem(lib.addrs.refAddr, static_cast<std::int32_t>(kLibRefSize), VtByte, false, &p);
    if (!ref) {
        lib.ReportDeviceFailure(app);
        return false;
    }
    // The raw image is kept beside its decoded form, because the upload copies bytes straight from
    // it.
    std::copy_n(ref.get(), kLibRefSize, lib.refImage.begin());
    lib.ref = _archLibRef::Decode(lib.refImage.data());
    // The addresses that depend on the reference are completed only after it is decoded.
    lib.addrs.Complete(lib.ref);
    if (!lib.addrs.familyA) {
        auto limit = dev.ReadMem(kMemLimitAddr, 4, VtLongword, false, &p);
        if (!limit) {
            lib.ReportDeviceFailure(app);
            return false;
        }
        lib.addrs.memLimit = GetU32(limit.get());
    }
    return true;
}

}  // namespace quillon

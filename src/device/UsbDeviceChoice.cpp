/*
 * Finds the HID devices with the PLC's vendor and product ids and keeps those whose manufacturer
 * string matches and that answer a read of their system information. The probing runs inside the
 * erase_if predicate, so candidates are tried one after another and any failure drops that device.
 * A raised stop request drops all the rest. When no device is left, the refusals recorded during
 * enumeration choose the message. When several are left, the user picks one from lines built from
 * the label texts and the device number.
 */
#include "device/UsbDeviceChoice.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "device/ConnectSettings.h"
#include "device/KVDevUsb.h"
#include "device/OpenConnection.h"
#include "device/ValueType.h"
#include "support/Prompter.h"

namespace quillon {

namespace {

constexpr std::uint32_t kSysInfoAddr = 0x20000000;
const char* const kManufacturer = "KORVANEX";

// A label text kept from its highest offset downwards, ending before the first zero byte.
std::string LabelText(const CKVDev& device, int high, int length) {
    std::string text;
    // Walks from `high` down to `high - length + 1` and stops early at a zero byte. For example,
    // high 216 and length 10 take info[216], info[215], … info[207], so the text's first character
    // lies at the highest offset.
    for (int offset = high; offset > high - length && device.info[offset] != 0; --offset)
        text += static_cast<char>(device.info[offset]);
    return text;
}

// Reads the whole system information (as longwords, the identification read the PLC expects).
bool Identify(CKVDevUsb& device, int station) {
    // The station comes from the settings and is set before the read that must reach it. The image
    // is copied into info before UpdateDeviceNumber runs, so that call sees the bytes just read.
    device.station = static_cast<std::uint8_t>(station);
    device.infoPtr = device.info.data();
    // A null result means the device did not answer; the caller then removes it from the
    // candidates.
    auto image = device.ReadMem(kSysInfoAddr, 256, VtLongword, false, nullptr);
    if (!image) return false;
    std::copy_n(image.get(), 256, device.info.begin());
    device.UpdateDeviceNumber();
    return true;
}

}  // namespace

std::string UsbDeviceLine(const CKVDev& device) {
    // The device number is zero-padded to four digits (7 gives 0007) between the 10-character
    // label at 216 and the 8-character label at 237.
    return fmt::format("{}--{:04}--{}", LabelText(device, 216, 10), static_cast<unsigned>(device.deviceNumber),
                       LabelText(device, 237, 8));
}

std::string UsbPermissionText(const std::string& path, const std::string& reason) {
    return fmt::format(
        "Automat na USB ({}) nelze otevřít: chybí oprávnění ({}).\n"
        "Nainstalujte pravidlo udev 70-quillon.rules, které přístup povolí přihlášenému uživateli:\n"
        "  sudo cp res/70-quillon.rules /etc/udev/rules.d/ && sudo udevadm control --reload-rules "
        "&& sudo udevadm trigger\n"
        "(cmake --install je nainstaluje samo), potom automat odpojte a znovu připojte.",
        path, reason);
}

std::string UsbBusyText(const std::string& path) {
    return fmt::format("Automat na USB ({}) právě používá jiný program (jiné spuštění Quillonu). Zkuste to znovu, "
                       "až skončí.",
                       path);
}

bool OpenUsbConnection(std::string& errorText, CPrompter& prompter, const ConnectSettings& settings,
                       std::unique_ptr<CKVDev>& connection, IHidBackend& hid,
                       const std::atomic<int>* stopRequest) {
    std::vector<std::unique_ptr<CKVDevUsb>> found;
    std::vector<UsbOpenFailure> failures;
    EnumerateUsbDevices(hid, prompter, found, CKVDevUsb::kVendorId, CKVDevUsb::kProductId, &failures);

    // A null stopRequest is never treated as stopped.
    auto stopped = [&] { return stopRequest && stopRequest->load() != 0; };
    // Returning true removes the device. After a stop, every remaining device is removed without
    // being touched. The || short-circuits, so Identify runs only for a device whose manufacturer
    // matched.
    std::erase_if(found, [&](const std::unique_ptr<CKVDevUsb>& device) {
        if (stopped()) return true;
        device->stopRequest = stopRequest;  // a stop ends the wait for a device that does not answer
        std::string manufacturer;
        return !device->ReadManufacturer(manufacturer) || manufacturer != kManufacturer ||
               !Identify(*device, settings.qrspDevNumber);
    });

    // Checked again after the loop, so a stop raised during the last probe reports as stopped
    // rather than as no device found.
    if (stopped()) {
        errorText = kOpeningStoppedText;
        return false;
    }
    if (found.empty()) {
        // Finds the first recorded failure of the given kind.
        auto refused = [&](HidOpenRefusal kind) {
            return std::find_if(failures.begin(), failures.end(), [&](auto& f) { return f.refusal == kind; });
        };
        const auto busy = refused(HidOpenRefusal::Busy), denied = refused(HidOpenRefusal::Denied);
        // A busy device takes precedence over a denied one; only when neither was recorded does
        // the generic not-found text apply.
        errorText = busy != failures.end()     ? UsbBusyText(busy->path)
                    : denied != failures.end() ? UsbPermissionText(denied->path, denied->errorText)
                                               : "Na USB nenalezen žádný dostupný automat KORVANEX.";
        return false;
    }
    std::size_t chosen = 0;
    // A single device is taken without asking the user.
    if (found.size() > 1) {
        std::vector<std::string> lines;
        for (const auto& device : found) lines.push_back(UsbDeviceLine(*device));
        const std::optional<int> answer = prompter.ComboSelect("Vyber z připojených zařízení", lines);
        if (!answer) {
            errorText = "Akce stornována.";
            return false;
        }
        // An index outside the list is reported as an error rather than used.
        if (*answer < 0 || static_cast<std::size_t>(*answer) >= found.size()) {
            errorText = "Vyběr zařízení ukončen chybou.";
            return false;
        }
        chosen = static_cast<std::size_t>(*answer);
    }
    // Cleared before ownership moves to `connection`, so the probing's stop pointer does not stay
    // attached to the chosen device.
    found[chosen]->stopRequest = nullptr;  // the task decides what a stop means for its calls
    connection = std::move(found[chosen]);
    return true;
}

}  // namespace quillon

#include <hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <fmt/format.h>

#include "device/HidBackend.h"
#include "support/FileLock.h"

namespace quillon {

namespace {

// Keeps a device to this program. hidapi opens devices shared, and a second program's frames
// would break the first one's transfer (and leave its archive paused); a program that finds the
// device held must not send it anything. Linux: an exclusive flock on a lock file named after the
// device's number (released by the kernel when the program ends, however it ends), in a folder
// every user and every session shares, so that a scheduled read-out (no runtime folder of its own)
// meets the GUI's hold. The device node itself is not opened for it: opening a HID node is an act
// on the device, which the hold must not be. Windows: a named mutex per device path.
class CDeviceHold {
public:
    CDeviceHold() = default;
    CDeviceHold(const CDeviceHold&) = delete;
    CDeviceHold& operator=(const CDeviceHold&) = delete;
    ~CDeviceHold() { Release(); }

    // False when another program holds the device. A device whose hold cannot be had at all (no
    // node to name it, no folder for the lock file) is left unguarded: hidapi's own open decides.
    bool Take(const std::string& path) {
#ifdef _WIN32
        std::wstring name = L"Global\\quillon-usb-";
        for (unsigned char c : path) name += (c == '\\' || c < 32) ? L'_' : static_cast<wchar_t>(c);
        mutex_ = ::CreateMutexW(nullptr, FALSE, name.c_str());
        if (!mutex_) return true;
        const DWORD r = ::WaitForSingleObject(mutex_, 0);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return true;
        Release();
        return false;
#else
        struct stat node;
        if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return true;
        std::string error;
        return lock_.TryLockShared(fmt::format("quillon-usb-{}-{}.lock", major(node.st_rdev), minor(node.st_rdev)),
                                   error) != CFileLock::Result::Busy;
#endif
    }

private:
    void Release() {
#ifdef _WIN32
        if (mutex_) {
            ::ReleaseMutex(mutex_);
            ::CloseHandle(mutex_);
            mutex_ = nullptr;
        }
#else
        lock_.Release();
#endif
    }

#ifdef _WIN32
    HANDLE mutex_ = nullptr;
#else
    CFileLock lock_;
#endif
};

// hidapi's wide strings are UCS-4 on Linux; the manufacturer string is plain ASCII on our devices,
// and anything else must not match it by accident.
std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class HidapiDevice : public IHidDevice {
public:
    HidapiDevice(hid_device* device, std::unique_ptr<CDeviceHold> hold) : device_(device), hold_(std::move(hold)) {}
    ~HidapiDevice() override { hid_close(device_); }

    bool SetFeature(const std::uint8_t* report, std::size_t size) override {
        return hid_send_feature_report(device_, report, size) >= 0;
    }
    bool GetFeature(std::uint8_t* report, std::size_t size) override {
        return hid_get_feature_report(device_, report, size) >= 0;
    }
    bool Manufacturer(std::string& text) override {
        wchar_t buffer[33] = {};  // 64 bytes of UTF-16 on the wire: at most 32 characters
        if (hid_get_manufacturer_string(device_, buffer, 33) < 0) return false;
        text = WideToUtf8(buffer);
        return true;
    }
    std::string ErrorText() override { return WideToUtf8(hid_error(device_)); }

private:
    hid_device* device_;
    std::unique_ptr<CDeviceHold> hold_;  // let go of after the device is closed
};

class HidapiBackend : public IHidBackend {
public:
    bool Init(std::string& errorText) override {
        std::lock_guard lock(mutex_);
        if (ready_) return true;
        if (hid_init() != 0) {
            errorText = "Failed to initialise the HID library.";
            const std::string why = WideToUtf8(hid_error(nullptr));
            if (!why.empty()) errorText += "\n" + why;
            return false;
        }
        ready_ = true;
        return true;
    }

    std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        std::vector<HidDeviceEntry> found;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (hid_device_info* d = list; d; d = d->next) {
            if (d->vendor_id == vendorId && d->product_id == productId && d->path)
                found.push_back({d->path, d->vendor_id, d->product_id});
        }
        hid_free_enumeration(list);
        return found;
    }

    std::unique_ptr<IHidDevice> Open(const std::string& path, std::string& errorText,
                                     HidOpenRefusal& refusal) override {
        auto hold = std::make_unique<CDeviceHold>();
        if (!hold->Take(path)) {
            errorText = "held by another program";
            refusal = HidOpenRefusal::Busy;
            return nullptr;
        }
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        const int error = errno;
        if (device) return std::make_unique<HidapiDevice>(device, std::move(hold));
        errorText = WideToUtf8(hid_error(nullptr));
        if (errorText.empty()) errorText = std::strerror(error);
        const bool denied = error == EACCES || error == EPERM ||
                            errorText.find(std::strerror(EACCES)) != std::string::npos;
        refusal = denied ? HidOpenRefusal::Denied : HidOpenRefusal::None;
        return nullptr;
    }

private:
    std::mutex mutex_;
    bool ready_ = false;
};

}  // namespace

IHidBackend& SystemHidBackend() {
    static HidapiBackend backend;
    return backend;
}

}  // namespace quillon

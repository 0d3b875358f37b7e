#include <hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "device/HidBackend.h"

namespace quillon {

namespace {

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
    explicit HidapiDevice(hid_device* device) : device_(device) {}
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

    std::unique_ptr<IHidDevice> Open(const std::string& path, std::string& errorText, bool& denied) override {
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        const int error = errno;
        if (device) return std::make_unique<HidapiDevice>(device);
        errorText = WideToUtf8(hid_error(nullptr));
        if (errorText.empty()) errorText = std::strerror(error);
        denied = error == EACCES || error == EPERM ||
                 errorText.find(std::strerror(EACCES)) != std::string::npos;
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

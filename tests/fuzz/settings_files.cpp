// The two settings files of the data folder: the first byte picks which one is read.

#include "FuzzSupport.h"
#include "app/AppSettings.h"
#include "device/ConnectSettings.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto path = fuzz::WriteInput("settings.xml", data + 1, size - 1);
    if (data[0] & 1) {
        ConnectSettings s = ConnectSettings::StartupDefaults();
        if (LoadConnectSettings(s, path) && s.Type == ConnectSettings::TypeTcp) {
            // A password that loaded is one the encoding writes back the same.
            std::uint32_t again = 0;
            if (!DecodePassword(EncodePassword(s.tcpPasswdNumber), again) || again != s.tcpPasswdNumber) __builtin_trap();
        }
    } else {
        AppSettings s;
        LoadAppSettingsFrom(s, path, LocaleInfo::FromNames("cs_CZ.UTF-8", "cs_CZ.UTF-8"));
    }
    return 0;
}

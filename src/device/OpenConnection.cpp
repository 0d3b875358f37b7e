/*
 * Opens the connection kind chosen in the settings. TCP is opened here by a polling loop that
 * drives the prompter's status line and progress bar. USB goes through OpenUsbConnection, which
 * uses the given or the system HID backend. DDE is opened through CKVDevDde.
 */
#include "device/OpenConnection.h"

#include <algorithm>

#include "device/ConnectSettings.h"
#include "device/HidBackend.h"
#include "device/KVDevDde.h"
#include "device/KVDevTcp.h"
#include "device/TickCount.h"
#include "device/UsbDeviceChoice.h"
#include "support/Prompter.h"

namespace quillon {

namespace {

constexpr int kListenTimeoutMs = 7000;
constexpr int kConnectTimeoutMs = 4000;
constexpr int kWaitStepMs = 300;
// Used instead of 300 ms when a stop request may arrive, so a stop is noticed sooner.
constexpr int kStopWaitStepMs = 50;  // how often a stop request is looked at while waiting

bool OpenTcp(std::string& errorText, CPrompter& prompter, const ConnectSettings& settings,
             std::unique_ptr<CKVDev>& connection, const std::string& listenAddress,
             const std::atomic<int>* stopRequest) {
    auto owned = std::make_unique<CKVDevTcp>();
    CKVDevTcp& tcp = *owned;
    // The connection is replaced before opening, so after a failure `connection` holds the
    // unopened TCP object.
    connection = std::move(owned);
    tcp.SetPassword(settings.tcpPasswdNumber);

    const bool listen = settings.tcpListenMode != 0;
    // The progress range is this time limit in ms, for example 0..7000 in listen mode.
    const int t = listen ? kListenTimeoutMs : kConnectTimeoutMs;
    const auto range = static_cast<unsigned>(t);
    prompter.SetStatus("spojování...");
    prompter.SetProgress({0, range, 0, false});

    bool started;
    if (listen) {
        if (settings.tcpPortNumber < 0 || settings.tcpPortNumber > 0xFFFF) {
            errorText = "Chybné nastavení spojení.";
            started = false;
        } else {
            started = tcp.Listen(static_cast<std::uint16_t>(settings.tcpPortNumber), t, errorText, listenAddress);
        }
    } else {
        started = tcp.Connect(settings.tcpIP, settings.tcpService, t, errorText);
    }

    const std::int64_t start = TickCountMs();
    // The loop has no deadline of its own. It ends only on a stop request, a socket failure or an
    // open socket, and the time limit is handed to Connect or Listen. A stop is checked first, so
    // it wins even if the socket opened in the same Poll.
    while (started) {
        tcp.Poll();
        if (stopRequest && stopRequest->load() != 0) {
            errorText = kOpeningStoppedText;
            break;
        }
        if (tcp.HasFailed()) {
            errorText = tcp.SocketErrorText();
            break;
        }
        if (tcp.IsOpen()) {
            tcp.lastActivity = TickCountMs();
            // Host and service are stored only in client mode; in listen mode the PLC dials in.
            if (!listen) {
                tcp.host = settings.tcpIP;
                tcp.service = settings.tcpService;
            }
            prompter.SetStatus("");
            return true;
        }
        // Clamped to the range, so 7500 ms in listen mode shows 7000.
        const auto elapsed = static_cast<unsigned>(std::clamp<std::int64_t>(TickCountMs() - start, 0, t));
        prompter.SetProgress({0, range, elapsed, false});
        tcp.Wait(stopRequest ? kStopWaitStepMs : kWaitStepMs);
    }
    // Every failure path leaves the bar full with its last flag set.
    prompter.SetProgress({0, range, range, true});
    return false;
}

}  // namespace

bool OpenConnection(std::string& errorText, CPrompter& prompter, const ConnectSettings& settings,
                    std::unique_ptr<CKVDev>& connection, const std::string& listenAddress, IHidBackend* hid,
                    const std::atomic<int>* stopRequest) {
    switch (settings.Type) {
        case ConnectSettings::TypeTcp:
            return OpenTcp(errorText, prompter, settings, connection, listenAddress, stopRequest);
        case ConnectSettings::TypeUsb:
            return OpenUsbConnection(errorText, prompter, settings, connection, hid ? *hid : SystemHidBackend(),
                                     stopRequest);
        case ConnectSettings::TypeDde: {
            // Unlike TCP, `connection` is replaced only when the DDE device opened.
            auto dde = std::make_unique<CKVDevDde>(settings.ddeService);
            if (!dde->Open(errorText)) return false;
            connection = std::move(dde);
            return true;
        }
        default:
            errorText = "Chybné nastavení spojení.";
            return false;
    }
}

}  // namespace quillon

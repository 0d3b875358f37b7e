/*
 * Turns a command's connection options into ConnectSettings and opens a PLC connection from them.
 * The options are bound as strings so that Settings can parse and range-check them and give its
 * own messages. Open runs Settings, OpenTrace, ApplyUsbChoice, OpenConnection and RefreshInfo in
 * that order, and stops at the first failure with 2 for a bad option or 1 for a failed connection.
 * A traced connection holds a raw pointer to traceFile_, so this object must outlive it.
 */
#include "cli/ConnectionOptions.h"

#include <CLI/CLI.hpp>

#include "cli/CliPrompter.h"
#include "cli/FrameTrace.h"
#include "device/ConnectSettings.h"
#include "device/ConnectionFailureText.h"
#include "device/KVDev.h"
#include "device/OpenConnection.h"
#include "support/NumberText.h"

namespace quillon::cli {

// Anything ReadNumber marks as plus, or that IsUnsignedUpTo refuses for max, is rejected. value is
// written only on success, so on failure the caller's value stays as it was.
bool ParseCliNumber(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    NumberText number = ReadNumber(text);
    if (number.plus || !number.IsUnsignedUpTo(max)) return false;
    value = number.magnitude;
    return true;
}

// Empty text gives nothing without setting errorText, so callers tell "not given" from "bad" by
// errorText alone. Values 1 to 1000 become 0-based, so "3" gives 2; "0" and anything above 1000
// are errors.
std::optional<int> ParseUsbIndex(const std::string& text, std::string& errorText) {
    std::uint64_t value = 0;
    if (text.empty()) return std::nullopt;
    if (!ParseCliNumber(text, 1000, value) || value == 0) {
        errorText = "--usb-index: expected the number of a device in the list (1, 2, ...), got \"" + text + "\"";
        return std::nullopt;
    }
    return static_cast<int>(value - 1);
}

CConnectionOptions::CConnectionOptions() = default;
CConnectionOptions::~CConnectionOptions() = default;

void CConnectionOptions::AddTo(CLI::App& command) {
    auto* tcp = command.add_option("--tcp", tcp_, "connect to the PLC at HOST:PORT")->type_name("HOST:PORT");
    auto* listen = command.add_option("--listen", listen_, "wait for the PLC to connect to PORT")->type_name("PORT");
    auto* usb = command.add_flag("--usb", usb_, "the PLC on USB");
    auto* dde = command.add_option("--dde", dde_, "through the DDE server SERVICE")->type_name("SERVICE");
    // CLI11's excludes works both ways, so these three lines cover all six pairs of the four
    // kinds, and a command line can name at most one.
    tcp->excludes(listen, usb, dde);
    listen->excludes(usb, dde);
    usb->excludes(dde);
    command.add_option("--password", password_, "connection password (0 = none)")->type_name("N");
    command.add_option("--station", station_, "ZERoze station address of the PLC (0-31)")->type_name("N");
    command.add_option("--usb-index", usbIndex_, "with several PLCs on USB: take the N-th offered (1 = first)")
        ->type_name("N");
    command.add_option("--trace", trace_, "write every frame sent and received to FILE")->type_name("FILE");
}

int CConnectionOptions::Settings(ConnectSettings& settings, std::string& errorText) const {
    // Only the kind options decide between the saved settings and the defaults; --password,
    // --station and --usb-index apply on top of either.
    const bool named = !tcp_.empty() || !listen_.empty() || usb_ || !dde_.empty();
    if (!named) LoadConnectSettingsInForce(settings);
    if (named) {
        settings = ConnectSettings::StartupDefaults();
        std::uint64_t port = 0;
        if (!tcp_.empty()) {
            // The last colon splits, so an IPv6 host keeps its own colons: "[::1]:8501" gives host
            // "[::1]", stripped below to "::1", and port 8501. A colon at position 0 means an
            // empty host and is rejected.
            const auto colon = tcp_.rfind(':');
            if (colon == std::string::npos || colon == 0 || !ParseCliNumber(tcp_.substr(colon + 1), 0xFFFF, port)) {
                errorText = "--tcp: expected HOST:PORT, got \"" + tcp_ + "\"";
                return 2;
            }
            settings.Type = ConnectSettings::TypeTcp;
            settings.tcpIP = tcp_.substr(0, colon);
            if (settings.tcpIP.size() > 2 && settings.tcpIP.front() == '[' && settings.tcpIP.back() == ']')
                settings.tcpIP = settings.tcpIP.substr(1, settings.tcpIP.size() - 2);  // [IPv6]:port
        } else if (!listen_.empty()) {
            if (!ParseCliNumber(listen_, 0xFFFF, port)) {
                errorText = "--listen: expected a port number, got \"" + listen_ + "\"";
                return 2;
            }
            settings.Type = ConnectSettings::TypeTcp;
            settings.tcpListenMode = 1;
        } else if (usb_) {
            settings.Type = ConnectSettings::TypeUsb;
        } else {
            settings.Type = ConnectSettings::TypeDde;
            settings.ddeService = dde_;
        }
        // For --usb and --dde the port is still 0, so the port fields become 0 and "0"; for
        // --listen they hold the port to wait on.
        settings.tcpPortNumber = static_cast<int>(port);
        settings.tcpPort = settings.tcpService = std::to_string(port);
    }
    std::uint64_t value = 0;
    // The index is only checked here; it reaches the prompter through ApplyUsbChoice.
    if (!usbIndex_.empty() && !ParseUsbIndex(usbIndex_, errorText)) return 2;
    if (!password_.empty()) {
        if (!ParseCliNumber(password_, 0xFFFFF, value)) {
            errorText = "--password: expected a number from 0 to 1048575, got \"" + password_ + "\"";
            return 2;
        }
        settings.tcpPasswdNumber = static_cast<std::uint32_t>(value);
        settings.tcpPasswd = std::to_string(value);
    }
    if (!station_.empty()) {
        if (!ParseCliNumber(station_, 31, value)) {
            errorText = "--station: expected a number from 0 to 31, got \"" + station_ + "\"";
            return 2;
        }
        settings.qrspDevNumber = static_cast<int>(value);
        settings.qrspDev = std::to_string(value);
    }
    return 0;
}

int CConnectionOptions::OpenTrace(std::string& errorText) {
    // Returns 0 at once when a file is already open, so Open can run after a task's own OpenTrace
    // without truncating the file again.
    if (trace_.empty() || traceFile_) return 0;
    traceFile_ = std::make_unique<CFrameTrace>(trace_);
    if (!traceFile_->IsOpen()) {
        errorText = "--trace: cannot write \"" + trace_ + "\"";
        return 2;
    }
    return 0;
}

void CConnectionOptions::ApplyUsbChoice(CPrompter& prompter) const {
    std::string ignored;
    // Only a CCliPrompter takes the choice. The error text is dropped because Settings already
    // rejects a bad value. Without --usb-index, comboChoice is set to nothing.
    if (auto* cli = dynamic_cast<CCliPrompter*>(&prompter)) cli->comboChoice = ParseUsbIndex(usbIndex_, ignored);
}

void CConnectionOptions::Trace(CKVDev& connection) const {
    if (traceFile_) {
        CFrameTrace* trace = traceFile_.get();
        connection.SetTrace([trace](bool sent, std::string_view text) { trace->Add(sent, text); });
    }
}

int CConnectionOptions::Open(CPrompter& prompter, std::unique_ptr<CKVDev>& connection, std::string& errorText) {
    ConnectSettings settings;
    // Settings goes first so that a bad option returns 2 before the trace file is created or
    // truncated.
    if (int rc = Settings(settings, errorText)) return rc;
    if (int rc = OpenTrace(errorText)) return rc;
    ApplyUsbChoice(prompter);
    if (!OpenConnection(errorText, prompter, settings, connection)) {
        errorText = ConnectionFailureText(settings, errorText);
        return 1;
    }
    connection->station = static_cast<std::uint8_t>(settings.qrspDevNumber);
    connection->infoPtr = connection->info.data();
    Trace(*connection);
    if (!connection->RefreshInfo(false, nullptr)) {
        errorText = connection->lastErrorText;
        return 1;
    }
    return 0;
}

}  // namespace quillon::cli

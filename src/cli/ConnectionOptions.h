#pragma once
// The connection options every PLC command of quillon-cli takes, and the opening they lead to:
// --tcp HOST:PORT | --listen PORT | --usb | --dde SERVICE, --password N, --station N, --trace FILE,
// --usb-index N.
// Without a kind of connection the settings of "ConnectSettings.xml" are used.

#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace quillon {
class CKVDev;
class CPrompter;
struct ConnectSettings;
}  // namespace quillon

namespace quillon::cli {

class CFrameTrace;

class CConnectionOptions {
public:
    CConnectionOptions();
    ~CConnectionOptions();

    void AddTo(CLI::App& command);

    // The settings these options give (over the file's when no kind is named). Returns 0, or the
    // exit code 2 with the reason when an option's value is bad.
    int Settings(ConnectSettings& settings, std::string& errorText) const;

    // Opens the connection, sets its station and reads the PLC's system information. Returns 0,
    // 1 when the PLC cannot be reached, 2 for a bad option; the reason is in `errorText`.
    int Open(CPrompter& prompter, std::unique_ptr<CKVDev>& connection, std::string& errorText);

    // For tasks that open their connection themselves: opens the --trace file (0, or 2 with the
    // reason), then Trace() attaches it to each connection they open.
    int OpenTrace(std::string& errorText);
    void Trace(CKVDev& connection) const;
    // Hands --usb-index to the prompter that will be asked to choose among several USB devices.
    void ApplyUsbChoice(CPrompter& prompter) const;

private:
    std::string tcp_;
    std::string listen_;
    bool usb_ = false;
    std::string dde_;
    std::string password_;
    std::string station_;
    std::string trace_;
    std::string usbIndex_;
    std::unique_ptr<CFrameTrace> traceFile_;
};

// --usb-index N (1 the first device offered): the index, or nothing when not given or bad.
std::optional<int> ParseUsbIndex(const std::string& text, std::string& errorText);

// A number given on the command line: decimal or 0x-hexadecimal, at most `max`.
bool ParseCliNumber(const std::string& text, std::uint64_t max, std::uint64_t& value);

}  // namespace quillon::cli

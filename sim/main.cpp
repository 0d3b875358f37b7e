// quillon-plcsim: the simulated PLC. Serves QRSP over TCP until SIGINT or SIGTERM.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>

#include "sim/Faults.h"
#include "sim/PlcCalendar.h"
#include "sim/PlcSim.h"
#include "sim/StatePresets.h"
#ifdef QUILLON_SIM_USB
#include "sim/usb/UsbHidBed.h"
#endif

namespace {

// The help footer, shown after the fault syntax; the exit codes listed are the ones main and
// ServeUsb return.
constexpr const char* kExitCodes =
    "Exit codes: 0 stopped by SIGINT/SIGTERM (state saved), 1 cannot serve (address in use, broken\n"
    "state file, state not saved), 2 bad arguments.\n"
    "State file: text, first line \"quillon-plcsim state 1\", then one line per 16-byte block of\n"
    "memory that is not all zero (\"30000000: 03 0A 11\", memory order, the zeros after a block's\n"
    "last non-zero byte left out), then \"end\".\n"
    "A missing file starts with zeroed memory; a broken one is refused and left alone.";

// Splits at the last colon, so "[::1]:5000" gives host "::1" and port 5000; the port must be
// 1..65535 in decimal digits only, and an empty host or port fails.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    unsigned long value = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        // Checking before each multiply stops the value long before unsigned long could overflow,
        // however many digits follow.
        if (text[i] < '0' || text[i] > '9' || value > 65535) return false;
        value = value * 10 + unsigned(text[i] - '0');
    }
    if (value == 0 || value > 65535) return false;
    host = text.substr(0, colon);
    // Brackets come off only when something lies between them, so "[]" stays as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = std::uint16_t(value);
    return true;
}

// Each device its own PLC; served until SIGINT or SIGTERM, then every state saved and the test
// bed's folder removed.
int ServeUsb(const plcsim::SimConfig& base, int devices, sigset_t& stopSignals) {
#ifdef QUILLON_SIM_USB
    // Returns the bad-arguments code, as the other option clashes do.
    if (!base.connectHost.empty()) {
        std::cerr << "quillon-plcsim: --usb and --connect exclude each other\n";
        return 2;
    }
    std::vector<std::unique_ptr<plcsim::PlcSim>> plcs;
    std::vector<plcsim::PlcSim*> served;
    int rc = 0;
    try {
        for (int i = 0; i < devices; ++i) {
            plcsim::SimConfig config = base;
            // Every device copies the base settings, with TCP off, no password and device numbers
            // counting up from the base.
            config.tcp = false;
            config.password = 0;  // the USB link is never scrambled
            config.deviceNumber = base.deviceNumber + i;
            // The first device keeps the state file name and later ones add their number: --state
            // s with three devices uses s, s.2 and s.3.
            if (i > 0 && !config.stateFile.empty()) config.stateFile += "." + std::to_string(i + 1);
            plcs.push_back(std::make_unique<plcsim::PlcSim>(config));
            // Each simulator is started before the bed is built over all of them; if one fails to
            // start, the loop below still calls Stop on every one created, the failed one
            // included.
            plcs.back()->Start();
            served.push_back(plcs.back().get());
        }
        // The bed is destroyed at the end of the try block, before any simulator stops.
        plcsim::UsbHidBed bed(served);
        std::printf("UMOCKDEV_DIR=%s\nready on usb (%d device%s)\n", bed.Dir().c_str(), devices,
                    devices == 1 ? "" : "s");
        std::fflush(stdout);
        int signal = 0;
        // Waits for SIGINT or SIGTERM, which main has already blocked for every thread.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "quillon-plcsim: " << e.what() << "\n";
        rc = 1;
    }
    // A failing Stop sets exit code 1, but the remaining simulators still get their Stop call.
    for (auto& plc : plcs) {
        try {
            plc->Stop();
        } catch (const std::exception& e) {
            std::cerr << "quillon-plcsim: " << e.what() << "\n";
            rc = 1;
        }
    }
    return rc;
#else
    (void)base, (void)devices, (void)stopSignals;
    std::cerr << "quillon-plcsim: this build has no USB device support (umockdev)\n";
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"quillon-plcsim - a simulated PLC that speaks QRSP over TCP, or as USB HID devices (--usb)"};
    app.footer(std::string(plcsim::kFaultHelp) + "\n\n" + kExitCodes);

    int port = 0;
    std::string bind = "127.0.0.1", connect, family, stateFile, preset, clockStart;
    int station = 31;
    std::uint32_t password = 0;
    // These stay empty unless given, so only explicit values override the family's settings.
    std::optional<int> deviceType, subType;
    double clockRate = 1;
    std::vector<std::string> faults;
    bool usb = false;
    int usbDevices = 1;

    // Port 0 lets the system choose, and the chosen port is printed once serving.
    auto* portOpt = app.add_option("--port", port, "Listen on this TCP port (0 = any free port, printed)")
                        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", bind, "Address to listen on")->capture_default_str();
    app.add_option("--connect", connect, "Dial Quillon's listen mode at HOST:PORT instead of listening")
        ->excludes(portOpt);
    app.add_option("--station", station, "QRSP station address 0..31")
        ->check(CLI::Range(0, 31))
        ->capture_default_str();
    // The upper bound 0xFFFFF is the 1048575 named in the help: 20 bits, as many as PasswordKey
    // reads in its four 5-bit groups.
    app.add_option("--password", password, "Connection password 0..1048575 (0 = no scrambling)")
        ->check(CLI::Range(0u, 0xFFFFFu));
    app.add_option("--family", family,
                   "Device family: ordinary (type 49) or A (type 65, 261888-byte archive flash)")
        ->check(CLI::IsMember({"ordinary", "A"}));
    app.add_option("--device-type", deviceType, "Device type code (system information byte 242)")
        ->check(CLI::Range(0, 255));
    app.add_option("--sub-type", subType, "Device sub-code (system information byte 204)")
        ->check(CLI::Range(0, 255));
    app.add_option("--state", stateFile, "Memory image: loaded at start, saved at stop");
    // Each fault is parsed here only to check it; a parse failure becomes a CLI11 validation
    // error, so it ends as a bad argument with code 2.
    app.add_option("--fault", faults, "Scripted fault, repeatable (syntax below)")
        ->each([](const std::string& f) {
            try {
                plcsim::ParseFault(f);
            } catch (const std::invalid_argument& e) {
                throw CLI::ValidationError(e.what());
            }
        });
    app.add_option("--preset", preset,
                   "demo: two archives already recording for 3 simulated days (kept in --state); or the\n"
                   "demo's archives left in a state a read-out must handle:\n"
                   "  overwriting      archive 1's oldest slot is being overwritten (writing, flags bit 3)\n"
                   "  oldest-newer     archive 1's oldest slot holds a record newer than the newest\n"
                   "  unwritten-slots  archive 1's ring has wrapped with three slots never written\n"
                   "  bad-change-ring  the change ring's write offset names no record\n"
                   "  medium-table-2   the heat meter's descriptor asks for the second medium table\n"
                   "  odd-events       change records with undefined events (0, 4, 5, 200)\n"
                   "  clock-backwards  the PLC clock was set back 6 hours, 3 hours ago\n"
                   "  library-error    the library stopped with error code 19\n"
                   "  overrun          when a read-out resumes archive 1, 250 records fall due at once\n"
                   "                   (its ring holds 200): the next read-out finds records overwritten")
        ->check(CLI::IsMember(plcsim::PresetNames()));
    app.add_option("--clock-start", clockStart,
                   "PLC clock start \"YYYY-MM-DD HH:MM:SS\" (no zone; default: the real UTC time)")
        ->check([](const std::string& text) {
            return plcsim::ParsePlcTime(text) ? std::string() : "expected \"YYYY-MM-DD HH:MM:SS\" from 1970 on";
        });
    app.add_option("--clock-rate", clockRate, "Simulated seconds per real second (0 stops the clock)")
        ->check(CLI::Range(0.0, 1e6))
        ->capture_default_str();

    auto* usbOpt = app.add_flag("--usb", usb,
                                "Serve the PLC as a USB HID device through umockdev instead of TCP; prints "
                                "UMOCKDEV_DIR=<folder> for the program's environment (see scripts/with-usb-plcsim.sh)");
    usbOpt->excludes(portOpt);
    // Allows 0 to 8 devices, and the option is refused without --usb.
    app.add_option("--usb-devices", usbDevices,
                   "With --usb: this many devices, each its own PLC (device numbers 1001, 1002, ...; the "
                   "state of device N>1 in FILE.N)")
        ->check(CLI::Range(0, 8))
        ->needs(usbOpt)
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help requests print help and exit through CLI11 with its own code instead of 2.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "quillon-plcsim: " << e.what() << "\n(see --help)\n";
        return 2;
    }

    // The family's configuration, or the defaults without --family, is the base that the type
    // options then override.
    plcsim::SimConfig config = family.empty() ? plcsim::SimConfig{} : plcsim::FamilyConfig(family);
    if (deviceType) config.deviceType = *deviceType;
    if (subType) config.subType = *subType;
    config.bindAddress = bind;
    config.port = std::uint16_t(port);
    // Parsed here rather than by CLI11, so a bad HOST:PORT exits with code 2 and a message naming
    // the value.
    if (!connect.empty() && !ParseHostPort(connect, config.connectHost, config.connectPort)) {
        std::cerr << "quillon-plcsim: --connect wants HOST:PORT with a port 1..65535, not \"" << connect
                  << "\"\n";
        return 2;
    }
    config.station = station;
    config.password = password;
    config.faults = faults;
    config.stateFile = stateFile;
    // The option's validator has already checked this text, so it is parsed again only to store
    // the result.
    if (!clockStart.empty()) config.clockStart = plcsim::ParsePlcTime(clockStart);
    config.clockRate = clockRate;
    config.preset = preset;

    // The signals are taken by sigwait below; block them before the server thread starts so that
    // it inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started later inherit this mask, so only sigwait receives the two signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The USB path returns its own exit code and never reaches the TCP server below.
    if (usb) return ServeUsb(config, usbDevices, stopSignals);

    plcsim::PlcSim sim(config);
    try {
        sim.Start();
    } catch (const std::exception& e) {
        std::cerr << "quillon-plcsim: " << e.what() << "\n";
        return 1;
    }
    if (config.connectHost.empty()) {
        // With --port 0 this reports the port actually bound.
        std::printf("ready on %u\n", unsigned(sim.Port()));
    } else {
        std::printf("ready, dialing %s:%u\n", config.connectHost.c_str(), unsigned(config.connectPort));
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    try {
        // Stop can throw, e.g. when the state cannot be saved, which exits with 1 as the footer
        // lists.
        sim.Stop();
    } catch (const std::exception& e) {
        std::cerr << "quillon-plcsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

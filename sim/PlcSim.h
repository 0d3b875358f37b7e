#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/ArchiveHeader.h"
#include "sim/ArchiveSettings.h"
#include "sim/LibraryLayout.h"

namespace plcsim {

class PlcMemory;

struct SimConfig {
    std::string bindAddress = "127.0.0.1";  // never bind anything else unless told
    std::uint16_t port = 0;                 // 0 = ephemeral
    std::string connectHost;                // non-empty: dial Quillon's listen mode instead,
    std::uint16_t connectPort = 0;          //   retrying until it listens (and again after a close)
    int station = 31;                       // 0..31
    std::uint32_t password = 0;             // 0..0xFFFFF, 0 = no scrambling
    int deviceType = 49;                    // memory map keys (system-information bytes 242 and 204)
    int subType = 0;
    int flashSelector = 0;    // byte 241: 1 -> 7936-byte, 2 -> 261888-byte archive flash (type 65 only)
    int deviceNumber = 1001;  // bytes 252-253 of the system information, big-endian
    std::vector<std::string> faults;  // same syntax as --fault
    std::string stateFile;            // load at start, save at stop (and on demand)
    bool tcp = true;                  // false: no socket; the frames come through OpenPacketLink

    // The PLC clock (seconds since 1970, no zone): where it starts (nothing: the real UTC time when
    // the simulator is made) and how many simulated seconds pass per real second once started
    // (0: it moves only through SetClock and AdvanceClock).
    std::optional<std::uint32_t> clockStart;
    double clockRate = 0;
    // "demo": archives already recording when a PLC without archives starts (see DemoPreset.h);
    // the other names leave the library in a state a read-out must handle (StatePresets.h).
    std::string preset;
};

// "ordinary" -> type 49; "A" -> type 65 with flashSelector 2. Throws std::invalid_argument otherwise.
SimConfig FamilyConfig(const std::string& family);

// Watches a range of PLC memory as the client reads and writes it over the wire. Called on the I/O
// thread with the memory lock held, so it works on `memory` directly (never through PlcSim::Read or
// Write). Addresses are those of the storage: a page write into 0x91..0x94 arrives as 0x01..0x04.
struct MemoryHook {
    std::uint32_t first = 0;  // inclusive range of addresses the hook cares about
    std::uint32_t last = 0xFFFFFFFF;
    std::function<void(std::uint32_t address, std::size_t count, PlcMemory& memory)> beforeRead;
    std::function<void(std::uint32_t address, std::size_t count, PlcMemory& memory)> afterWrite;
};

// Sees every request frame (unscrambled, without CR) and the reply text as it went out before
// scrambling (empty when nothing was sent). Called on the I/O thread.
using FrameObserver = std::function<void(const std::string& request, const std::string& reply)>;

// One connection without a socket, for a transport that carries the frames in packets (the USB
// HID device and its feature reports): request bytes go in, reply bytes come out once they are
// due. Never scrambled. Thread-safe.
class PacketLink {
public:
    virtual ~PacketLink() = default;
    virtual void Put(const std::uint8_t* bytes, std::size_t count) = 0;
    // Up to `max` bytes of reply that are due now; never parts of two replies (so a '>' line
    // always travels alone). Empty when nothing is due.
    virtual std::string Take(std::size_t max) = 0;
    // An "unplug" (or "close") fault hit: the device is gone for this connection.
    virtual bool Gone() const = 0;
};

class PlcSim {
public:
    explicit PlcSim(SimConfig config);
    ~PlcSim();  // stops and joins
    PlcSim(const PlcSim&) = delete;
    PlcSim& operator=(const PlcSim&) = delete;

    // Binds (or starts dialing) and serves on its own thread; throws std::runtime_error with a
    // clear text on failure (bad configuration or fault, broken state file, address in use).
    void Start();
    // Stops serving and saves the state file. Throws std::runtime_error when saving fails.
    void Stop();
    std::uint16_t Port() const;  // the bound port (0 while dialing)

    // Thread-safe memory access in PLC memory order (little-endian); throws std::out_of_range for
    // unmapped ranges. Writes here bypass the memory hooks and the archive library: the library acts
    // on what the PC writes over the wire (command byte, pause bits) and on the calls below.
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t count) const;
    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

    void AddFault(const std::string& fault);  // same syntax as --fault; counted from when it is added
    void ClearFaults();
    std::uint64_t FramesServed() const;  // request frames answered or swallowed so far
    std::uint64_t Connections() const;   // connections accepted/dialled/opened so far
    // A new connection through packets (the USB device opened again); counts as a connection.
    std::shared_ptr<PacketLink> OpenPacketLink();
    void SaveState() const;              // writes stateFile now (nothing when it is empty)

    // --- The archive library (ArchiveLibrary.h; gateway items and values in MbusGateway.h) ---
    // All of these throw std::logic_error when the device has no memory for the library.
    LibraryLayout ArchiveLayout() const;
    std::uint32_t Clock() const;
    // Sets the clock; records that would have fallen due in between are not written (one due at
    // plcTime itself is).
    void SetClock(std::uint32_t plcTime);
    // Moves the clock on, writing every record that falls due on the way before it returns.
    void AdvanceClock(std::uint32_t seconds);
    // Leaves what an upload of these settings would leave; returns the library state (2 running,
    // 0 invalid settings, 248 not enough memory).
    std::uint8_t ConfigureArchives(const ArchiveSettings& settings, const std::string& fileName = "sim.arcm",
                                   std::uint32_t fileTime = 0);
    ArchiveHeader ReadArchiveHeader(int archive) const;  // archive 0 is the first
    ValueRecord ReadValueRecord(int archive, std::uint32_t slot) const;  // slot: index in the ring
    ChangeRecord ReadChangeRecord(std::uint32_t slot) const;             // first archive's ring
    // Gateway test hooks: change records follow at the current PLC time.
    void SetMeterId(int meter, std::uint32_t id);
    void SetMeterError(int meter, bool inError, std::uint8_t appError = 0);

    // Set before Start.
    void AddMemoryHook(MemoryHook hook);
    void SetFrameObserver(FrameObserver observer);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plcsim

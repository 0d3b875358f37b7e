#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ArchiveHeader.h"
#include "sim/ArchiveSchedule.h"
#include "sim/ArchiveSettings.h"
#include "sim/LibraryLayout.h"
#include "sim/PlcMemory.h"

namespace plcsim {

// The archiving library of the PLC program. It works on the PLC memory it is given and keeps
// everything the PC may read there: the reference block, the settings area, the archive table
// with the headers, the value rings and the change ring of the first archive. Not synchronised:
// PlcSim calls it with its memory lock held.
//
// Reference block: command (17 stops the archives, 31 starts them from the uploaded settings; the
// library sets it back to 0 when it has acted on 31), cfgSignature, dataAddr, cfgSize, archSize,
// numArchives, libState (2 running, 0 no valid settings, 248 the settings need more memory than
// offered), libLevel 2 (the PC keeps the file name and time there).
//
// At run time the ordinary family's settings area holds the uploaded block list with each archive
// block widened by the descriptors of its meters (14 bytes each, at offset 22 + c, before the order
// numbers); the head, the block lengths and the signature are rewritten to match. Family 'A' keeps
// the list as uploaded at 0x30000600 and the first archive's meter descriptors at 0x230001FE.
class ArchiveLibrary {
public:
    ArchiveLibrary(LibraryLayout layout, PlcMemory& memory);

    const LibraryLayout& Layout() const { return layout_; }

    // Writes the program's constants into the reference block (and the memory-size word) and picks
    // up archives that the memory describes as running (a loaded state file). Records that fell due
    // while the PLC was off are not written.
    void Boot(std::uint32_t now);

    // The PC wrote [address, address + count) (storage addresses): acts on the command byte, and
    // writes what was held back when a pause bit was cleared.
    void AfterWrite(std::uint32_t address, std::size_t count);

    std::uint32_t Now() const { return now_; }
    // Moves the clock; records that would have fallen due in between are not written (one due at
    // plcTime itself is).
    void SetClock(std::uint32_t plcTime);
    // Moves the clock forward to plcTime, writing every record that falls due on the way.
    void AdvanceTo(std::uint32_t plcTime);

    // Does what an upload does (command 17, numArchives 0, the settings image, the signature, file
    // name and time, command 31); returns the resulting libState.
    std::uint8_t Configure(const ArchiveSettings& settings, const std::string& fileName, std::uint32_t fileTime);

    // Gateway test hooks: a meter answers with another identification number, or enters or leaves
    // an error state (appError: the application error byte reported with it).
    void SetMeterId(int meter, std::uint32_t id);
    void SetMeterError(int meter, bool inError, std::uint8_t appError);

    // A change record as the gateway would report it (any event code).
    void InjectChange(const ChangeRecord& record) { Change(record); }
    // The meter's descriptor flags (bit 5: the second medium-name table) and medium code.
    void SetMeterDescriptor(int meter, std::uint8_t flags, std::uint8_t medium);
    // When the PC next resumes the first archive (clears its pause bit), the clock jumps `seconds`
    // ahead and every record due on the way is written at once.
    void JumpOnResume(std::uint32_t seconds) { jumpOnResume_ = seconds; }
    // The library stops with an error code in libState (no archives).
    void ReportError(std::uint8_t code) { Fail(code); }
    // The header of an archive as the PC reads it (0 is the first), and writing it back as it is.
    ArchiveHeader ReadHeader(std::size_t archive) const { return Header(archive); }
    void WriteHeader(std::size_t archive, const ArchiveHeader& h) { Store(archive, h); }

    bool Running() const { return running_; }
    std::uint8_t LibState() const;

private:
    struct Archive {
        ArchiveSetup setup;
        ArchiveSchedule schedule;
        std::vector<int> meters;  // gateway meter of each meter with values
    };
    struct Meter {
        std::uint32_t id = 0;  // what the gateway reports
        bool error = false;
        std::uint8_t appErr = 0;
        std::uint32_t knownId = 0;  // what the library last saw
        std::uint8_t flags = 0, medium = 0xFF;  // descriptor flags and medium (0xFF: the gateway's)
        bool knownError = false;
        std::uint8_t dataErr = 0;
        bool watched = false;
    };

    std::uint8_t Apply();
    void Fail(std::uint8_t libState);
    void Adopt(const ArchiveSettings& settings);
    std::vector<std::uint8_t> Descriptor(int meter) const;
    void WriteRunTimeSettings();
    // Family 'A': the descriptors of the archive's meters at the one meter-information address.
    void PublishMeters(std::size_t archive);
    void CatchUp();
    void WriteValueRecord(const Archive& a, ArchiveHeader& h, std::uint32_t t);
    void Change(const ChangeRecord& record);
    void FlushChanges();
    void PollMeters();
    ArchiveHeader Header(std::size_t archive) const;
    void Store(std::size_t archive, const ArchiveHeader& h);
    std::uint32_t HeaderAddr(std::size_t archive) const { return layout_.tableAddr + std::uint32_t(56 * archive); }
    void SetRef(std::size_t offset, const std::vector<std::uint8_t>& bytes);

    LibraryLayout layout_;
    PlcMemory& memory_;
    std::uint32_t now_ = 0;
    bool running_ = false;
    ArchiveSettings settings_;
    std::vector<Archive> archives_;
    std::vector<Meter> meters_;
    std::vector<ChangeRecord> heldChanges_;  // while the first archive is paused
    std::uint32_t jumpOnResume_ = 0;
};

}  // namespace plcsim

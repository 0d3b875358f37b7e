#pragma once
#include <cstdint>
#include <vector>

namespace plcsim {

// The 56-byte header of an archive in the archive table. Ring addresses are relative to the data
// base. The library keeps its own schedule in bytes the PC does not use: the time the next record
// falls due at offset 9 and, at offset 13, 1 when no record is due any more.
struct ArchiveHeader {
    static constexpr std::size_t kSize = 56;
    static constexpr std::uint8_t kGatewayWorks = 0x01, kChangeRingFull = 0x10, kPause = 0x01;

    std::uint8_t type = 0;
    std::uint32_t begin = 0, end = 0;
    std::uint32_t nextDue = 0;
    std::uint8_t finished = 0;
    std::uint32_t capacity = 0;
    std::uint8_t numValues = 0;
    std::uint8_t writing = 0;
    std::uint16_t recCounter = 0;
    std::uint8_t wrapped = 0;
    std::uint32_t writePos = 0;
    std::uint8_t numMeters = 0;
    std::uint8_t flags = 0;
    std::uint16_t chgWriteOff = 0;
    std::uint32_t chgBegin = 0;
    std::uint8_t control = 0;

    std::uint32_t RecordSize() const { return 6 + 6u * numValues; }
    static ArchiveHeader Decode(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Encode() const;
};

// A value record as the library writes it.
struct ValueRecord {
    struct Slot {
        std::uint32_t value;
        std::uint8_t status1, status2;
    };
    std::uint32_t time = 0;
    std::uint16_t id = 0;
    std::vector<Slot> slots;

    static ValueRecord Decode(const std::vector<std::uint8_t>& bytes, unsigned numValues);
    std::vector<std::uint8_t> Encode() const;
};

// A meter change record (10 bytes). Events 1 and 2 carry the identification number; event 3 the
// data error counter and the application error byte.
struct ChangeRecord {
    enum Event : std::uint8_t { kNewId = 1, kIdChanged = 2, kError = 3 };
    std::uint32_t time = 0;
    std::uint8_t address = 0;
    std::uint8_t event = 0;
    std::uint32_t id = 0;
    std::uint8_t dataErr = 0, appErr = 0;

    static ChangeRecord Decode(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Encode() const;
};

}  // namespace plcsim

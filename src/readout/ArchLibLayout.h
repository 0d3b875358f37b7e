#pragma once
// What the PC knows of the archive library's memory in the PLC: the reference block, the settings
// head, the archive headers, the value and change rings, and the rules applied before any of it
// is trusted. All multi-byte fields are little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

inline constexpr std::uint32_t kUnknownAddr = 0xFFFFFFFF;
inline constexpr std::size_t kLibRefSize = 62;
inline constexpr std::size_t kHeaderSize = 56;
inline constexpr unsigned kMaxArchives = 128;
// The command byte of the reference block: an upload writes kCmdStop before it replaces the
// settings and kCmdStart once they are written.
inline constexpr std::uint8_t kCmdStop = 17, kCmdStart = 31;
inline constexpr std::uint32_t kNoRecordTime = 0xFF000000;   // a slot that holds no record
inline constexpr unsigned kChangeRecordSize = 10;
inline constexpr unsigned kChangeBytesPerMeter = 100;
inline constexpr std::uint32_t kSysInfoUpper = 0x200000C0;   // upper 64 bytes of the system information
inline constexpr std::uint32_t kMemLimitAddr = 0x24000158;   // memory-size word, ordinary family
inline constexpr std::uint32_t kFamilyAMeterInfoAddr = 0x230001FE;
inline constexpr std::uint32_t kFlashSpace = 0x95000000;

std::uint16_t GetU16(const std::uint8_t* p);
std::uint32_t GetU32(const std::uint8_t* p);
void PutU16(std::uint8_t* p, std::uint16_t v);
void PutU32(std::uint8_t* p, std::uint32_t v);

// The library reference block (62 bytes).
struct _archLibRef {
    std::uint8_t command = 0;
    std::uint32_t cfgSignature = 0;
    std::uint32_t dataAddr = 0;
    std::uint16_t cfgSize = 0;
    std::uint32_t archSize = 0;
    std::uint8_t numArchives = 0;
    std::uint8_t libState = 0;
    std::uint8_t libLevel = 0;
    char cfgFileName[40] = {};
    std::uint32_t cfgFileTime = 0;

    static _archLibRef Decode(const std::uint8_t* bytes);
    bool SignatureValid() const {
        return cfgSignature != 0 && (cfgSignature & 0xFFFF) == (cfgSignature >> 16);
    }
    std::uint16_t SettingsLength() const { return static_cast<std::uint16_t>(cfgSignature & 0xFFFF); }
    // An upload stopped the library and never started it again (it was cut off between its first
    // and its last write): the PLC records nothing until the next upload finishes.
    bool UploadInterrupted() const { return command == kCmdStop && SignatureValid(); }
    // The file name: characters from code 32 up, at most 40.
    std::string FileName() const;
};

// The five addresses of a read-out or upload, and the memory limit.
struct ArchLibAddrs {
    std::uint32_t refAddr = kUnknownAddr;
    std::uint32_t cfgReadAddr = kUnknownAddr;
    std::uint32_t cfgWriteAddr = kUnknownAddr;
    std::uint32_t tableAddr = kUnknownAddr;
    std::uint32_t dataBase = kUnknownAddr;
    std::uint32_t memLimit = 0;
    bool familyA = false;

    // Before the reference block is read: only refAddr is known.
    static ArchLibAddrs ForFamily(bool familyA, std::uint32_t libRefAddr);
    // Completes the addresses from the reference block's fields.
    void Complete(const _archLibRef& ref);
};

// Family 'A' keeps its archives in the flash space; the device type code 65 marks it.
inline bool IsFamilyA(std::uint8_t deviceType) { return deviceType == 65; }

// Outcome of checking the reference block.
enum class LibRefCheck {
    Valid,            // settings present, archives running
    WrongLibrary,     // "Program v automatu nepoužívá správnou archivační knihovnu ?"
    NoSettings,       // valid signature, no archives, state 0
    MemoryExceeded,   // valid signature, no archives, state 248
    LibraryError,     // valid signature, no archives, another state
    NeverConfigured,  // no signature, no archives, state 0
};

// `settingsHead`: the first 3 bytes at cfgReadAddr (u16 L, u8 archive count); null checks
// everything but them (to learn whether reading them makes sense).
LibRefCheck CheckLibRef(const _archLibRef& ref, const ArchLibAddrs& addrs, const std::uint8_t* settingsHead);

// The reference block's memory fields fit the PLC's memory (the settings area and the archive data
// lie where the library may keep them).
bool LibMemoryFits(const _archLibRef& ref, const ArchLibAddrs& addrs);

// The archive header (56 bytes).
struct _archHeader {
    std::uint8_t type = 0;
    std::uint32_t begin = 0, end = 0;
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

    static _archHeader Decode(const std::uint8_t* bytes);
    std::uint32_t RecordSize() const { return 6 + 6u * numValues; }
    bool OverwritingSlot() const { return writing != 0 && (flags & 0x08) != 0; }
};

struct ValueRingInfo {
    std::uint32_t count = 0;
    std::uint16_t newestId = 0, oldestId = 0;
    std::uint32_t newestOffset = 0, oldestOffset = 0;
    std::uint32_t ringSize = 0;  // R
    std::uint32_t recordSize = 0;

    // Offset of record k back from the newest (k = 0 newest).
    std::uint32_t OffsetOf(std::uint32_t k) const;
};

struct ChangeRingInfo {
    std::uint32_t count = 0;
    std::uint32_t newestOffset = 0;
    std::uint32_t ringSize = 0;  // Q

    std::uint32_t OffsetOf(std::uint32_t k) const;
};

ValueRingInfo ValueRing(const _archHeader& h);
ChangeRingInfo ChangeRing(const _archHeader& h);

// Rules 1–6 for the header: the sizes, the change-ring start, the write position and both counts;
// and the change ring's write offset names a record of the ring.
bool HeaderValid(const _archHeader& h);

}  // namespace quillon

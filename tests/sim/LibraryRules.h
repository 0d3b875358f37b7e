#pragma once
// The archive library's memory as the PC reads it, written down for the tests apart from the
// simulator's own code: the reference block check, the header rules and the ring bookkeeping.
#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

inline std::uint32_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8;
}
inline std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16At(b, at) | U16At(b, at + 2) << 16;
}

// Family addresses as the PC derives them from the reference block.
struct Addresses {
    bool familyA;
    std::uint32_t refAddr, cfgReadAddr, tableAddr, dataBase, memLimit;
};

// "" when the reference block (62 bytes) passes the read-out's check with these settings-area head
// bytes (the first 3 at cfgReadAddr); otherwise what failed.
inline std::string CheckReference(const std::vector<std::uint8_t>& ref, const std::vector<std::uint8_t>& head,
                                  bool familyA, std::uint32_t memLimit) {
    const std::uint32_t sig = U32At(ref, 1), L = sig & 0xFFFF, dataAddr = U32At(ref, 5), cfgSize = U16At(ref, 9),
                        archSize = U32At(ref, 11), numArchives = ref.at(15), libState = ref.at(16);
    if (sig != 0 && sig >> 16 == L) {
        if (numArchives == 0) return libState == 0 ? "" : "no archives, state " + std::to_string(libState);
        if (libState != 2) return "libState " + std::to_string(libState);
        if (numArchives > 128) return "more than 128 archives";
        if (U16At(head, 0) != L || head.at(2) != numArchives) return "the settings head does not repeat L and the count";
        const std::uint64_t d = dataAddr, c = cfgSize, a = archSize, m = memLimit;
        if (!familyA) {
            if (!(d < m && c > 1791 && c >= L && m >= d + c && m >= d + c + a)) return "ordinary memory rules";
        } else {
            if (!(d == 2048 && c % 256 == 0 && c >= L && m >= c + 2048 && m >= a + c + 2048)) return "family A memory rules";
        }
        return "";
    }
    return numArchives == 0 && libState == 0 ? "" : "no signature but archives or a state";
}

// An archive header decoded at the offsets the PC uses.
struct Header {
    std::uint32_t type, begin, end, capacity, numValues, writing, recCounter, wrapped, writePos, numMeters, flags,
        chgWriteOff, chgBegin, control;
    explicit Header(const std::vector<std::uint8_t>& b)
        : type(b.at(0)),
          begin(U32At(b, 1)),
          end(U32At(b, 5)),
          capacity(U32At(b, 26)),
          numValues(b.at(30)),
          writing(b.at(31)),
          recCounter(U16At(b, 32)),
          wrapped(b.at(34)),
          writePos(U32At(b, 35)),
          numMeters(b.at(42)),
          flags(b.at(46)),
          chgWriteOff(U16At(b, 47)),
          chgBegin(U32At(b, 51)),
          control(b.at(55)) {}
    std::uint32_t S() const { return 6 + 6 * numValues; }
    std::uint32_t R() const { return chgBegin - begin; }
    std::uint32_t Q() const { return end - chgBegin; }

    std::uint32_t Count() const {
        if (!wrapped) return recCounter;
        return capacity - (writing && (flags & 8) ? 1 : 0);
    }
    std::uint16_t NewestId() const { return std::uint16_t(recCounter - 1); }
    std::uint16_t OldestId() const { return std::uint16_t(recCounter - Count()); }
    std::int64_t W() const { return (writePos - begin) / S() * S(); }
    std::uint32_t NewestOffset() const {
        std::int64_t o = W() - S();
        return std::uint32_t(o < 0 ? o + R() : o);
    }
    std::uint32_t OldestOffset() const {
        if (!wrapped) return 0;
        std::int64_t o = W() + (writing && (flags & 8) ? S() : 0);
        return std::uint32_t(o < 0 ? o + R() : o);
    }
    // Ring offset of record k back from the newest.
    std::uint32_t Offset(std::uint32_t k) const {
        const std::uint32_t newest = NewestOffset(), d = newest / S();
        return k <= d ? newest - k * S() : R() - (k - d) * S();
    }
    std::uint32_t ChangeCount() const { return ((flags & 0x10) ? Q() : chgWriteOff) / 10; }
    std::uint32_t ChangeOffset(std::uint32_t k) const {
        std::int64_t n = std::int64_t(chgWriteOff) - 10;
        const std::uint32_t newest = std::uint32_t(n < 0 ? n + Q() : n), d = newest / 10;
        return k <= d ? newest - 10 * k : Q() - (k - d) * 10;
    }

    // "" when rules 1-6 of the header check hold.
    std::string Problems() const {
        if (!(begin < end)) return "begin >= end";
        const std::uint64_t total = end - begin, values = std::uint64_t(capacity) * S(), changes = 100ull * numMeters;
        if (total != values + changes && total != values) return "size does not match capacity and meters";
        if (chgBegin != end - changes && chgBegin != end) return "chgBegin misplaced";
        if (!(writePos - begin < chgBegin - begin)) return "writePos outside the value ring";
        if (Count() > capacity) return "more records than capacity";
        if (ChangeCount() > (end - chgBegin) / 10) return "more change records than room";
        return "";
    }
};

}  // namespace simtest

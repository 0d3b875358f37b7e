/*
 * Builds and reads the settings image the PC uploads: a three-byte head (list length and archive
 * count), then a block list with one meter-count block and one archive block per archive.
 * MeterValueCounts and MetersOf group an archive's order numbers into runs of consecutive items of
 * the same gateway meter. Image uses these runs to fill in a missing meter count and missing value
 * counts. Parse checks every block's layout and totals and puts the first problem it finds into
 * why.
 */
#include "sim/ArchiveSettings.h"

#include <numeric>

#include "sim/LittleEndian.h"
#include "sim/MbusGateway.h"

namespace plcsim {
namespace {

// Item indexes past the gateway's table map to -1, so consecutive unknown items form one group of
// their own.
int MeterOfItem(std::uint8_t item) {
    return item < GatewayItems().size() ? GatewayItems()[item].meter : -1;
}

}  // namespace

std::vector<int> MetersOf(const std::vector<std::uint8_t>& orderNumbers) {
    std::vector<int> meters;
    for (std::size_t i = 0; i < orderNumbers.size(); ++i) {
        const int m = MeterOfItem(orderNumbers[i]);
        // Only a change of meter starts a new entry, so a meter whose items come back after
        // another meter's is listed twice. For example, items of meters 0, 0, 1, 0 give {0, 1, 0}.
        if (i == 0 || m != MeterOfItem(orderNumbers[i - 1])) meters.push_back(m);
    }
    return meters;
}

std::vector<std::uint8_t> MeterValueCounts(const std::vector<std::uint8_t>& orderNumbers) {
    std::vector<std::uint8_t> counts;
    for (std::size_t i = 0; i < orderNumbers.size(); ++i) {
        // This uses the same grouping as MetersOf, so items of meters 0, 0, 1, 0 give the counts
        // {2, 1, 1}.
        if (i == 0 || MeterOfItem(orderNumbers[i]) != MeterOfItem(orderNumbers[i - 1])) counts.push_back(0);
        ++counts.back();
    }
    return counts;
}

// The settings are taken by value, so the counts filled in here do not reach the caller's copy.
std::vector<std::uint8_t> ArchiveSettings::Image(ArchiveSettings s) {
    if (s.meterCount == 0 && !s.archives.empty())
        s.meterCount = std::uint8_t(MetersOf(s.archives.front().orderNumbers).size());
    std::vector<std::uint8_t> out{0, 0, std::uint8_t(s.archives.size())};
    // Length 4, type 0x81 and the meter count make up the 4-byte meter-count block.
    Append16(out, 4);
    out.push_back(0x81);
    out.push_back(s.meterCount);
    for (ArchiveSetup& a : s.archives) {
        if (a.meterValueCounts.empty()) a.meterValueCounts = MeterValueCounts(a.orderNumbers);
        const std::size_t c = a.meterValueCounts.size(), n = a.orderNumbers.size();
        // The 22 fixed bytes are the length, the type, four 32-bit words, a zero byte, n and c;
        // the c value counts and the n order numbers follow them.
        Append16(out, std::uint16_t(22 + c + n));
        out.push_back(1);
        Append32(out, a.time0);
        Append32(out, a.rptPar);
        Append32(out, a.rptSampPar);
        Append32(out, a.numRecs);
        out.push_back(0);
        out.push_back(std::uint8_t(n));
        out.push_back(std::uint8_t(c));
        out.insert(out.end(), a.meterValueCounts.begin(), a.meterValueCounts.end());
        out.insert(out.end(), a.orderNumbers.begin(), a.orderNumbers.end());
    }
    // L is written last, once the size is known, and leaves out the 3-byte head.
    Put16(out, 0, std::uint16_t(out.size() - 3));
    return out;
}

std::optional<ArchiveSettings> ArchiveSettings::Parse(const std::vector<std::uint8_t>& list, unsigned archiveCount,
                                                      bool descriptors, std::string& why) {
    ArchiveSettings s;
    std::size_t at = 0;
    bool meterBlock = false;
    while (at < list.size()) {
        if (list.size() - at < 3) return why = "a block head is cut off", std::nullopt;
        const std::size_t length = Get16(list, at);
        const std::uint8_t type = list[at + 2];
        // A length of at least 3 makes `at` always advance, so the loop ends. A length within the
        // rest of the list keeps every read below inside it.
        if (length < 3 || length > list.size() - at) return why = "a block length runs past the list", std::nullopt;
        if (type == 0x81) {
            if (meterBlock || !s.archives.empty() || length != 4)
                return why = "the meter-count block must come once, first, with 4 bytes", std::nullopt;
            meterBlock = true;
            s.meterCount = list[at + 3];
        } else if (type == 1) {
            if (!meterBlock) return why = "an archive block before the meter-count block", std::nullopt;
            if (length < 22) return why = "an archive block shorter than 22 bytes", std::nullopt;
            ArchiveSetup a;
            a.time0 = Get32(list, at + 3);
            a.rptPar = Get32(list, at + 7);
            a.rptSampPar = Get32(list, at + 11);
            a.numRecs = Get32(list, at + 15);
            const std::size_t n = list[at + 20], c = list[at + 21];
            // The per-meter descriptors lie between the value counts and the order numbers; they
            // are skipped and not stored.
            const std::size_t info = descriptors ? 14 * c : 0;
            // Example with descriptors: c = 2 and n = 5 need 22 + 2 + 28 + 5 = 57 bytes.
            if (length != 22 + c + info + n) return why = "an archive block length is not 22 + c + n", std::nullopt;
            const auto from = list.begin() + std::ptrdiff_t(at + 22);
            a.meterValueCounts.assign(from, from + std::ptrdiff_t(c));
            a.orderNumbers.assign(from + std::ptrdiff_t(c + info), from + std::ptrdiff_t(c + info + n));
            if (n == 0 || c == 0) return why = "an archive without values", std::nullopt;
            if (std::accumulate(a.meterValueCounts.begin(), a.meterValueCounts.end(), 0u) != n)
                return why = "the value counts of the meters do not add up to n", std::nullopt;
            if (a.numRecs == 0) return why = "an archive with no record slots", std::nullopt;
            s.archives.push_back(std::move(a));
        } else {
            return why = "a block of unknown type", std::nullopt;
        }
        at += length;
    }
    if (!meterBlock) return why = "no meter-count block", std::nullopt;
    // The expected count comes from the head, so blocks that agree with each other still fail when
    // the head says otherwise.
    if (s.archives.size() != archiveCount) return why = "the archive count does not match the blocks", std::nullopt;
    return s;
}

}  // namespace plcsim

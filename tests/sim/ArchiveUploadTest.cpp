// Uploading archive settings as the PC does it, frame by frame: command 17, numArchives 0, the
// padded settings image, the signature, file name and time, command 31. Family 'A' takes the
// image through the page space of the archive flash.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PlcWire.h"

using namespace simtest;

namespace {

// Values are written low byte first: Add32 of 0x12345678 gives 78 56 34 12.
void Add16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
void Add32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Add16(b, v & 0xFFFF), Add16(b, v >> 16);
}

struct Block {
    std::uint32_t time0, rptPar, rptSampPar, numRecs;
    std::vector<std::uint8_t> counts, orders;
    int lengthError = 0;  // added to the block length (and a spare byte appended)
};

// u16 L, u8 archive count, the meter-count block (unless meterCount < 0), the archive blocks.
std::vector<std::uint8_t> Image(int meterCount, const std::vector<Block>& blocks) {
    std::vector<std::uint8_t> b{0, 0, std::uint8_t(blocks.size())};
    // A negative meterCount leaves out the 4-byte meter-count block, which the "no meter-count
    // block" case needs.
    if (meterCount >= 0) b.insert(b.end(), {4, 0, 0x81, std::uint8_t(meterCount)});
    for (const Block& a : blocks) {
        // The length counts its own two bytes: 2 + 1 + 4 * 4 + 3 = 22 fixed bytes, plus the
        // variable bytes. For example, counts {3, 1} and orders {2, 3, 4, 5} give 28.
        Add16(b, std::uint32_t(22 + a.counts.size() + a.orders.size() + a.lengthError));
        b.push_back(1);
        for (std::uint32_t v : {a.time0, a.rptPar, a.rptSampPar, a.numRecs}) Add32(b, v);
        // A zero byte, then the number of order numbers, then the number of value counts.
        b.insert(b.end(), {0, std::uint8_t(a.orders.size()), std::uint8_t(a.counts.size())});
        b.insert(b.end(), a.counts.begin(), a.counts.end());
        b.insert(b.end(), a.orders.begin(), a.orders.end());
        // The appended byte makes the block really as long as its inflated length says, so the
        // only fault is a block longer than 22 + c + n.
        if (a.lengthError > 0) b.push_back(0);
    }
    b[0] = std::uint8_t(b.size() - 3), b[1] = std::uint8_t((b.size() - 3) >> 8);
    return b;
}

class ArchiveUploadTest : public LibraryFixture {
protected:
    // The PC's writes in the PC's order; `signature` 0 means L * 65537.
    void Upload(std::vector<std::uint8_t> image, std::uint32_t signature = 0) {
        PlcWire wire(sim->Port());
        const std::uint32_t ref = Addr().refAddr, L = U16At(image, 0);
        const auto before = Ref();
        ASSERT_GE(before[17], 2) << "libLevel";
        // Command 17 and numArchives 0 come before the image is written.
        wire.Write(ref, {17});
        wire.Write(ref + 15, {0});
        // The image is padded with 0xA5 up to a multiple of 256, for example 300 bytes become 512,
        // so family 'A' can write whole pages.
        image.resize((image.size() + 255) / 256 * 256, 0xA5);
        if (GetParam().a) {
            for (std::size_t at = 0; at < image.size(); at += 256)
                wire.WritePage(CfgWriteAddr() + std::uint32_t(at), {image.begin() + std::ptrdiff_t(at),
                                                                    image.begin() + std::ptrdiff_t(at + 256)});
        } else {
            wire.Write(CfgWriteAddr(), image);
        }
        std::vector<std::uint8_t> sig;
        // L * 65537 puts L in both 16-bit halves. The bad cases break this rule by making the
        // halves differ, or by giving equal halves that do not match L.
        Add32(sig, signature ? signature : L * 65537);
        wire.Write(ref + 1, sig);
        // The 40-byte name field starts as its current contents; only the file name and its
        // terminator are overwritten.
        std::vector<std::uint8_t> name(before.begin() + 18, before.begin() + 58);
        const std::string file = "zasobnik-kotelna.arcm";
        std::copy(file.begin(), file.end(), name.begin());
        name[file.size()] = 0;
        wire.Write(ref + 18, name);
        wire.Write(ref + 58, {0x00, 0x5E, 0x1D, 0x6A});
        // Command 31 is written last, after the signature, name and time are in place.
        wire.Write(ref, {31});
    }
};

TEST_P(ArchiveUploadTest, AnUploadStartsTheArchives) {
    const std::uint32_t now = kStart;
    const std::vector<std::uint8_t> image =
        Image(2, {{now, 1u << 30 | 900, 0, 96, {3, 1}, {2, 3, 4, 5}}, {now + 1800, 2u << 30 | 1, 0, 24, {2}, {8, 9}}});
    // The room the PC checks before it writes anything.
    const auto ref = Ref();
    const std::uint32_t L = U16At(image, 0), dataAddr = U32At(ref, 5), need = 96 * 30 + 200 + 24 * 18;
    EXPECT_GE(U16At(ref, 9), L + 3);
    EXPECT_GE(U32At(ref, 11), need);
    EXPECT_GE(Addr().memLimit, need + dataAddr + L + 3);

    Upload(image);
    EXPECT_EQ(RefProblems(), "");
    const auto after = Ref();
    EXPECT_EQ(after[16], 2) << "libState";
    EXPECT_EQ(after[15], 2) << "numArchives";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + 18)), "zasobnik-kotelna.arcm");
    EXPECT_EQ(U32At(after, 58), 0x6A1D5E00u);
    if (GetParam().a) {
        EXPECT_EQ(sim->Read(0x30000600, image.size()), image) << "the run-time copy";
        EXPECT_EQ(sim->Read(CfgWriteAddr(), image.size()), image) << "the flash keeps the upload";
    }

    const Header first = H(0), second = H(1);
    EXPECT_EQ(first.Problems(), "");
    EXPECT_EQ(second.Problems(), "");
    EXPECT_EQ(first.capacity, 96u);
    EXPECT_EQ(first.numValues, 4u);
    EXPECT_EQ(first.numMeters, 2u);
    EXPECT_EQ(first.Q(), 200u);
    // Time0 equals the current clock, so the first record is written as soon as the upload ends.
    EXPECT_EQ(first.recCounter, 1u) << "Time0 is now";
    EXPECT_EQ(Rec(0, 0).time, now);
    EXPECT_EQ(second.recCounter, 0u);
    EXPECT_EQ(first.ChangeCount(), 3u) << "new IDs of the heat, water and electricity meters";
    EXPECT_EQ(Meters(0), (std::vector<Meter>{{1, 4, 0, 12345678}, {2, 7, 0, 23456789}}));

    // Forty days let archive 0's ring of 96 wrap, while the monthly archive collects two records.
    sim->AdvanceClock(40 * 86400);
    EXPECT_EQ(H(1).recCounter, 2u) << "06-01 08:30 and 07-01 08:30";
    EXPECT_EQ(Rec(1, 0).time, PlcTime("2026-07-01 08:30:00"));
    EXPECT_EQ(H(0).wrapped, 1u);
    EXPECT_EQ(H(0).Problems(), "");
}

struct BadCase {
    const char* what;
    std::vector<std::uint8_t> image;
    std::uint32_t signature;  // 0: L * 65537
    int libState;
};

// Each case first uploads a good image so that archive 0 is running, then the bad one; the archive
// count must drop to 0, libState must take the case's value, and archive 0's counter must not move
// over the next hour.
TEST_P(ArchiveUploadTest, SettingsThatCannotRunLeaveNoArchives) {
    const Block ok{kStart, 1u << 30 | 900, 0, 10, {1}, {3}};
    Block longer = ok, uneven = ok, huge = ok;
    longer.lengthError = 1;
    uneven.counts = {2};
    huge.numRecs = 60000;
    std::vector<BadCase> cases{
        {"halves of the signature differ", Image(1, {ok}), 0x00210020, 0},
        {"the head's length is not the signature's", Image(1, {ok}), 0x00200020, 0},
        {"an archive block longer than 22 + c + n", Image(1, {longer}), 0, 0},
        {"no meter-count block", Image(-1, {ok}), 0, 0},
        {"value counts that do not add up to n", Image(1, {uneven}), 0, 0},
        {"more memory than archSize", Image(1, {huge}), 0, 248},
    };
    // Only family 'A' gets a case with nine archive blocks.
    if (GetParam().a) cases.push_back({"more archives than the table holds", Image(1, std::vector<Block>(9, ok)), 0, 248});
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Upload(Image(1, {ok}));
        ASSERT_EQ(Ref()[16], 2);
        Upload(c.image, c.signature);
        const auto ref = Ref();
        EXPECT_EQ(ref[16], c.libState) << "libState";
        EXPECT_EQ(ref[15], 0) << "numArchives";
        const std::uint16_t before = std::uint16_t(H(0).recCounter);
        sim->AdvanceClock(3600);
        EXPECT_EQ(H(0).recCounter, before) << "the archives stand still";
    }
}

// Command 17 alone stops recording. Command 31 restarts the archives from scratch, so the counter
// falls back to 1 with a record at kStart + 3600, which lies on the 600 s grid.
TEST_P(ArchiveUploadTest, Command17StopsTheArchivesUntil31) {
    Upload(Image(1, {{kStart, 1u << 30 | 600, 0, 10, {1}, {3}}}));
    PlcWire wire(sim->Port());
    wire.Write(Addr().refAddr, {17});
    sim->AdvanceClock(3600);
    EXPECT_EQ(H(0).recCounter, 1u);
    wire.Write(Addr().refAddr, {31});
    EXPECT_EQ(Ref()[16], 2);
    EXPECT_EQ(H(0).recCounter, 1u) << "restarted from scratch at 09:00, which is due";
    EXPECT_EQ(Rec(0, 0).time, kStart + 3600);
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveUploadTest, ::testing::Values(Family{"ordinary", false}, Family{"A", true}),
                         FamilyName);

}  // namespace

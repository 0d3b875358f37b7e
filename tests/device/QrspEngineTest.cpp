// The QRSP engine over a scripted link: frames, chunking, byte order, preparation errors and the
// parsing of replies.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "FakeQrspDev.h"
#include "device/QrspErrorText.h"
#include "device/ValueType.h"
#include "testsupport/ScriptedPrompter.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// Each test gets a fresh fake device whose link answers every frame from memory, a 0x400-byte
// image placed at kBase.
struct QrspEngine : ::testing::Test {
    CFakeQrspDev dev;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x400);
    static constexpr std::uint32_t kBase = 0x30000000;

    void SetUp() override {
        // The image holds 3, 4, 5 and so on, wrapping at 256 because of the byte type, so every
        // position has a recognisable value and a shifted read would show up.
        std::iota(memory.begin(), memory.end(), std::uint8_t{3});
        dev.link.answer = [this](const std::string& f) { return AnswerFromMemory(f, kBase, memory); };
    }
};

TEST_F(QrspEngine, HundredBytesGoAsTwoFramesWithTheStationPrefixOnlyOnTheFirst) {
    auto data = dev.ReadMem(kBase, 100, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev.lastErrorText;
    // 100 bytes are split as 36 + 64, the remainder first; the second frame therefore starts at
    // 0x30000024, 36 bytes further, and has frame index 01.
    EXPECT_EQ(dev.link.sent, (std::vector<std::string>{"@1F+2E003000000064#A6\r", "+2E013000002440#F0\r"}));
    EXPECT_TRUE(std::equal(data.get(), data.get() + 100, memory.begin()));
    // drains counts how many times the link was emptied; one per call means that any stale input
    // is flushed once before the first frame.
    EXPECT_EQ(dev.link.drains, 1);
}

TEST_F(QrspEngine, LongwordsTravelMostSignificantFirstAndComeBackInPcOrder) {
    // The PLC sends 0x12345678 as 12 34 56 78; the buffer holds it as the PC keeps it.
    dev.link.answer = [](const std::string& f) {
        // The fake checks that the request is exactly one frame for two longwords at 0x30000010
        // before it replies.
        EXPECT_EQ(f, "@1F+2E0030000010C2#B2\r");
        return std::vector<std::string>{WithChecksum("-2E0030000010C212345678CAFEBABE")};
    };
    auto data = dev.ReadMem(0x30000010, 8, VtLongword, false, nullptr);
    ASSERT_TRUE(data) << dev.lastErrorText;
    std::uint32_t values[2];
    // Copying the buffer into native integers shows that each longword was reassembled from the
    // most-significant-first wire order into the PC's own order.
    std::memcpy(values, data.get(), 8);
    EXPECT_EQ(values[0], 0x12345678u);
    EXPECT_EQ(values[1], 0xCAFEBABEu);
}

TEST_F(QrspEngine, SignedAndFloatTypesMoveLikeTheirUnsignedSizes) {
    // Each signed or float type is compared with the unsigned type of the same size: the same
    // frames must be sent and the same bytes returned.
    for (auto [type, like] : {std::pair{VtInt, VtWord}, {VtLongint, VtLongword}, {VtFloat, VtLongword}}) {
        dev.link.sent.clear();
        auto a = dev.ReadMem(kBase, 8, type, false, nullptr);
        auto frames = dev.link.sent;
        dev.link.sent.clear();
        auto b = dev.ReadMem(kBase, 8, like, false, nullptr);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(frames, dev.link.sent) << type;
        EXPECT_TRUE(std::equal(a.get(), a.get() + 8, b.get()));
        // Byte-for-byte equality with the image also shows that the returned buffer keeps the
        // PLC's memory order and is not swapped per element.
        EXPECT_TRUE(std::equal(a.get(), a.get() + 8, memory.begin())) << "buffer is memory order";
    }
}

TEST_F(QrspEngine, ChunksOf64ElementsWithTheRemainderFirst) {
    // 200 words split into 8, 64, 64 and 64 elements; at 2 bytes per word, the second frame begins
    // 16 bytes, 0x10, further.
    auto data = dev.ReadMem(kBase, 2 * 200, VtWord, false, nullptr);  // 200 words: 8, 64, 64, 64
    ASSERT_TRUE(data) << dev.lastErrorText;
    ASSERT_EQ(dev.link.sent.size(), 4u);
    // substr(3, ...) skips the three-character station prefix, which only the first frame carries.
    EXPECT_EQ(dev.link.sent[0].substr(3, 15), "+2E003000000088");
    EXPECT_EQ(dev.link.sent[1].substr(0, 15), "+2E013000001080");
    // The last frame, index 03, begins at 0x30000110, after 8 + 64 + 64 = 136 words, which is 272
    // bytes.
    EXPECT_EQ(dev.link.sent[3].substr(0, 15), "+2E033000011080");
    EXPECT_TRUE(std::equal(data.get(), data.get() + 400, memory.begin()));
}

// The frame index wraps from FF to 00; only the very first frame of a call carries the station.
TEST(QrspIndex, WrapsAfter256Frames) {
    CFakeQrspDev dev;
    // This fake answers any frame by echoing its header with 64 zero bytes, so any number of
    // frames is served.
    dev.link.answer = [](const std::string& f) {
        const std::string head = f.substr(f.find('+') + 1, 14);  // command, index, address, length
        return std::vector<std::string>{WithChecksum("-" + head + std::string(128, '0'))};
    };
    // 257 × 64 bytes give 257 full frames, indices 00 to FF and then 00 again.
    ASSERT_TRUE(dev.ReadMem(0x30000000, 257 * 64, VtByte, false, nullptr)) << dev.lastErrorText;
    ASSERT_EQ(dev.link.sent.size(), 257u);
    // Frame 255 reads at 255 × 64 = 0x3FC0 bytes past the start; frame 256 reads at 0x4000 and its
    // index has wrapped to 00.
    EXPECT_EQ(dev.link.sent[255], "+2EFF30003FC040#41\r");
    EXPECT_EQ(dev.link.sent[256], "+2E003000400040#ED\r");
}

// One refusal case: the device type, station, address, element count, value type, direction and
// the error code the call must end with.
struct PrepCase {
    const char* name;
    int deviceType;
    std::uint8_t station;
    std::uint32_t address;
    std::int32_t count;
    int valueType;
    bool write;
    int error;
};

// Every case must fail during preparation: the error code and its table text are set, and not a
// single frame reaches the link.
TEST(QrspPreparation, RefusesBeforeSendingAnything) {
    const PrepCase cases[] = {
        {"zero length", 49, 31, 0x30000000, 0, VtByte, false, 17},
        {"station 32", 49, 32, 0x30000000, 4, VtByte, false, 2},
        {"no such space", 49, 31, 0x50000000, 4, VtByte, false, 5},
        {"space absent for the type", 49, 31, 0x95000000, 256, VtByte, false, 5},
        {"crosses the end of the space", 49, 31, 0x30015250 - 2, 4, VtByte, false, 6},
        {"negative count", 49, 31, 0x30000000, -4, VtByte, false, 6},
        {"odd count of words", 49, 31, 0x30000000, 3, VtWord, false, 3},
        {"count of longwords", 49, 31, 0x30000000, 6, VtLongint, false, 3},
        {"page count", 65, 31, 0x91000000, 0x80, VtByte, false, 3},
        {"page start", 65, 31, 0x91000010, 0x100, VtByte, true, 3},
        {"redirected write is page-wise", 49, 31, 0x01000010, 4, VtByte, true, 3},
        {"unknown type has no data space", 7, 31, 0x30000000, 4, VtByte, false, 5},
        {"space without frames", 49, 31, 0x90000000, 4, VtByte, false, 0x70A1},
    };
    // A new device is built for each case, so the station and error code from one case cannot
    // carry over to the next.
    for (const auto& c : cases) {
        CFakeQrspDev dev(c.deviceType);
        dev.station = c.station;
        std::uint8_t bytes[0x100] = {};
        // Reads and writes are folded into one success flag, so a single check serves both
        // directions.
        bool ok = c.write ? dev.WriteMem(c.address, bytes, c.count, c.valueType, false, nullptr)
                          : dev.ReadMem(c.address, c.count, c.valueType, false, nullptr) != nullptr;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(dev.lastError, c.error) << c.name;
        EXPECT_EQ(dev.lastErrorText, QrspErrorText(c.error)) << c.name;
        EXPECT_TRUE(dev.link.sent.empty()) << c.name;
    }
}

// The byte at info[241] selects the archive flash size; the two values are checked against where
// the space ends.
TEST(QrspPreparation, ArchiveFlashSizeFollowsTheSelectorByte) {
    for (auto [selector, lastGood] : {std::pair{1, 0x1E00u}, {2, 0x3FE00u}}) {
        CFakeQrspDev dev(65);
        dev.info[241] = static_cast<std::uint8_t>(selector);
        // A read starting 0x100 past lastGood is refused with 5, so that start already lies
        // outside the space.
        dev.ReadMem(0x95000000 + lastGood + 0x100, 0x100, VtByte, false, nullptr);
        EXPECT_EQ(dev.lastError, 5) << selector;
        // A 0x200-byte read from lastGood starts inside the space but runs past its end, so it is
        // refused with 6; the end therefore lies within the 0x100 bytes after lastGood.
        dev.ReadMem(0x95000000 + lastGood, 0x200, VtByte, false, nullptr);
        EXPECT_EQ(dev.lastError, 6) << selector;
    }
}

// Replies to a 4-byte read of 0x30000000 (one frame, index 00).
struct ReplyCase {
    const char* name;
    std::vector<std::string> chunks;
    int error;  // 0: the read succeeds with 0A 0B 0C 0D
};

// Each case feeds the given chunks as the entire reply to a 4-byte read, and expects either the
// data or the given error code.
TEST(QrspReplies, ParserTable) {
    const std::string good = WithChecksum("-2E0030000000440A0B0C0D");
    std::string badSum = good;
    // Changes the last checksum digit, the one before the carriage return, to a different digit.
    badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
    // Only the data digits are lower-cased; the checksum stays that of the upper-case text, and
    // the reply must still be accepted.
    std::string lower = good.substr(0, 15) + "0a0b0c0d" + good.substr(23);
    std::string lowerSum = good;  // "...#B9\r" -> "...#b9\r"
    // The range covers just the two checksum digits, between the hash and the carriage return.
    for (std::size_t i = lowerSum.size() - 3; i + 1 < lowerSum.size(); ++i)
        lowerSum[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerSum[i])));
    const ReplyCase cases[] = {
        {"plain", {good}, 0},
        {"split anywhere", {good.substr(0, 5), good.substr(5, 9), good.substr(14)}, 0},
        {"lower-case hex digits (checksum of the upper-case text)", {lower}, 0},
        {"lower-case checksum digits", {lowerSum}, 0},
        {"lower case summed as sent", {WithChecksum("-2E0030000000440a0b0c0d")}, 8},
        {"station prefix", {WithChecksum("@1F-2E0030000000440A0B0C0D")}, 0},
        {"CR LF", {good + "\n"}, 0},
        {"unindexed reply first", {WithChecksum("*2E12"), good}, 0},
        {"chunk of '>' dropped", {">2E\r", good}, 0},
        {"wrong checksum", {badSum}, 8},
        {"older index", {WithChecksum("-2EFF30000000440A0B0C0D")}, 12},
        {"error reply", {WithChecksum("?2E0059")}, 0x590A},
        {"error reply without index", {WithChecksum("!2E11")}, 0x110A},
        {"unknown character", {"-2E00 30"}, 7},
        {"digit before any start", {"2E00"}, 9},
        {"digit after the checksum", {good.substr(0, good.size() - 1) + "0\r"}, 9},
        {"line end before the checksum", {"-2E00300000\r"}, 9},
        {"too many bytes", {WithChecksum("-2E0030000000440A0B0C0D0E")}, 13},
        {"too few bytes", {WithChecksum("-2E0030000000440A0B0C")}, 0x71A1},
        {"silence", {}, 15},
    };
    // A new device is made for each case, so no buffered input or error from one case leaks into
    // the next.
    for (const auto& c : cases) {
        CFakeQrspDev dev;
        // Capturing c by reference is fine because the read completes within this iteration.
        dev.link.answer = [&](const std::string&) { return c.chunks; };
        auto data = dev.ReadMem(0x30000000, 4, VtByte, false, nullptr);
        if (c.error == 0) {
            ASSERT_TRUE(data) << c.name << ": " << dev.lastErrorText;
            EXPECT_EQ(std::vector<std::uint8_t>(data.get(), data.get() + 4),
                      (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D})) << c.name;
        } else {
            EXPECT_FALSE(data) << c.name;
            EXPECT_EQ(dev.lastError, c.error) << c.name;
        }
    }
}

// The two hex digits after the command and index, 59 here, become the high byte of the code, with
// 0x0A below it, giving 0x590A, and the text names that sub-code.
TEST(QrspReplies, ErrorReplyTextNamesThePlcSubCode) {
    CFakeQrspDev dev;
    test::CScriptedPrompter prompter;
    dev.link.answer = [](const std::string&) { return std::vector<std::string>{WithChecksum("?2E0059")}; };
    // With show set and a prompter given, the same text that is stored in lastErrorText is shown
    // once as an error with a single OK button.
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, true, &prompter));
    EXPECT_EQ(dev.lastError, 0x590A);
    const std::string text = "Chyba při QRSP komunikaci :\n-> Chybová odpověď '!' nebo '?': neplatná adresa (kod 0x590A).";
    EXPECT_EQ(dev.lastErrorText, text);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, text);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(prompter.messages[0].buttons, std::vector<std::string>{"OK"});
}

TEST(QrspErrorTexts, TableAndSubCodes) {
    EXPECT_EQ(QrspErrorText(18), "Chyba při QRSP komunikaci :\n-> Chyba komunikační funkce, zařízení neodpovídá / "
                                 "není připojené (kod 0x0012).");
    EXPECT_EQ(QrspErrorText(19), "Chyba při QRSP komunikaci :\n-> Úloha stornována (kod 0x0013).");
    // QrspErrorMessage yields only the inner line, while QrspErrorText wraps it in the heading and
    // appends the code in hex.
    EXPECT_EQ(QrspErrorMessage(0x110A), "Chybová odpověď '!' nebo '?': příkaz skončil na timeout");
    // A sub-code missing from the table still yields a message, the generic "unknown" one, and not
    // an empty text.
    EXPECT_EQ(QrspErrorMessage(0x7F0A), "Chybová odpověď '!' nebo '?': popis neznámý");
    EXPECT_EQ(QrspErrorText(0x70A1), "Chyba při QRSP komunikaci :\n-> Blíže nespecifikovaná chyba (kod 0x70A1).");
    EXPECT_EQ(QrspErrorMessage(0), "Chybový kod nebyl specifikován");
}

TEST_F(QrspEngine, WritesSendElementsMostSignificantFirst) {
    // Held little-endian as on the PC, the two words must go on the wire as 1234 then 5678.
    const std::uint8_t words[] = {0x34, 0x12, 0x78, 0x56};  // 0x1234, 0x5678 in PC order
    ASSERT_TRUE(dev.WriteMem(0x30000020, words, 4, VtWord, false, nullptr)) << dev.lastErrorText;
    EXPECT_EQ(dev.link.sent, std::vector<std::string>{"@1F+2F00300000208212345678#4D\r"});
}

TEST_F(QrspEngine, BitOperations) {
    // 0x84 is 1000 0100 in binary: bit 7 is set and bit 0 is clear, which the two reads below
    // check.
    memory[5] = 0x84;
    int value = -1;
    ASSERT_TRUE(dev.ReadBit(kBase + 5, 7, value, false, nullptr));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(dev.ReadBit(kBase + 5, 0, value, false, nullptr));
    EXPECT_EQ(value, 0);
    // The reads' frames are cleared so that only the two write frames are compared.
    dev.link.sent.clear();
    ASSERT_TRUE(dev.WriteBit(kBase + 5, 3, 1, false, nullptr));
    ASSERT_TRUE(dev.WriteBit(kBase + 5, 7, 0, false, nullptr));
    EXPECT_EQ(dev.link.sent, (std::vector<std::string>{"@1F+2F00300000050B#B4\r",
                                                       "@1F+2F003000000507#A9\r"}));
}

TEST_F(QrspEngine, BitIndexAbove7IsRefusedWithoutATransfer) {
    test::CScriptedPrompter prompter;
    int value = 0;
    // Bit indices run 0 to 7; 8 is refused with 0x6004 before any frame is sent.
    EXPECT_FALSE(dev.ReadBit(kBase, 8, value, true, &prompter));
    EXPECT_EQ(dev.lastError, 0x6004);
    EXPECT_EQ(dev.lastErrorText, "QRSP čtení bitu :\n-> Chybný index 8 bitu.");
    // This call passes show as false, so its text is stored but not shown; the prompter ends with
    // the read's message only.
    EXPECT_FALSE(dev.WriteBit(kBase, 9, 1, false, &prompter));
    EXPECT_EQ(dev.lastErrorText, "QRSP zápis bitu :\n-> Chybný index 9 bitu.");
    EXPECT_TRUE(dev.link.sent.empty());
    EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{"QRSP čtení bitu :\n-> Chybný index 8 bitu."});
}

TEST(QrspPages, ReadOfTheArchiveFlashRunsFourFramesPerPage) {
    // With selector 2 the archive flash is the larger size, so 0x95010200 lies inside it.
    CFakeQrspDev dev(65);
    dev.info[241] = 2;
    // The fake replies to the page-data frame, command 33 ending in FFC0, with 256 bytes counting
    // up from the frame's index, and to any other frame with its command and index alone.
    dev.link.answer = [](const std::string& f) {
        std::size_t plus = f.find('+');
        std::string cmd = f.substr(plus + 1, 2), index = f.substr(plus + 3, 2), rest = f.substr(plus + 5, 4);
        if (cmd == "33" && rest == "FFC0") {
            std::string body = "-33" + index + "00C0";
            for (int i = 0; i < 256; ++i) body += fmt::format("{:02X}", (i + std::stoi(index, nullptr, 16)) & 0xFF);
            return std::vector<std::string>{WithChecksum(body)};
        }
        return std::vector<std::string>{WithChecksum("-" + cmd + index)};
    };
    // 0x200 bytes are two pages, so eight frames with indices 00 to 07, the station prefix only on
    // the first.
    auto data = dev.ReadMem(0x95010200, 0x200, VtLongword, false, nullptr);
    ASSERT_TRUE(data) << dev.lastErrorText;
    const std::vector<std::string> expected = {
        "@1F+33000207#71\r", "+3301008AF102#A4\r", "+3402020207D0#93\r", "+3303FFC000#53\r",
        "+33040207#BE\r",    "+3305008AF103#A9\r", "+3406020207D0#97\r", "+3307FFC000#57\r"};
    EXPECT_EQ(dev.link.sent, expected);
    // The page data of frame 03 starts at 3; data[257] is byte 1 of frame 07's page, so 1 + 7 = 8.
    EXPECT_EQ(data[0], 3);           // page reply of frame 03; no byte swapping in page spaces
    EXPECT_EQ(data[256 + 1], 8);     // frame 07
}

// A page write in every page space: the program spaces 0x01..0x04 go through their twins
// 0x91..0x94, each with its page selector, and the flash waits 7998 where the others wait 6000.
TEST(QrspPages, WritesGoPageWiseWithTheSelectorAndWaitOfTheirSpace) {
    struct Case {
        int deviceType;
        std::uint32_t address;
        const char *select, *wait;
    } cases[] = {
        {65, 0x95010300, "+3302008BF103#A7\r", "+340302021F3E#A8\r"},
        {49, 0x01000500, "+3302008B1005#93\r", "+340302021770#88\r"},
        {49, 0x02031200, "+3302008B2312#95\r", "+340302021770#88\r"},
        {49, 0x030B0000, "+3302008B4B00#A3\r", "+340302021770#88\r"},
        {49, 0x0409FF00, "+3302008B89FF#CA\r", "+340302021770#88\r"},
        {83, 0x043F0000, "+3302008BBF00#B5\r", "+340302021770#88\r"},  // the 4 MB space: six bits of page
    };
    // One full 256-byte page of 0x5A is written in each case, so only the page selector and the
    // wait frame differ.
    const std::vector<std::uint8_t> page(256, 0x5A);
    for (const Case& c : cases) {
        CFakeQrspDev dev(c.deviceType);
        // Selector 2 gives the archive flash its larger size, so the type-65 address lies inside
        // it.
        dev.info[241] = 2;
        dev.link.answer = [](const std::string& f) {
            std::size_t plus = f.find('+');
            // Each frame is answered with its own command and index echoed, which is all that a
            // page step needs.
            return std::vector<std::string>{WithChecksum("-" + f.substr(plus + 1, 4))};
        };
        ASSERT_TRUE(dev.WriteMem(c.address, page.data(), 256, VtByte, false, nullptr)) << dev.lastErrorText;
        ASSERT_EQ(dev.link.sent.size(), 4u);
        EXPECT_EQ(dev.link.sent[0], "@1F+33000207#71\r");
        std::string data;
        for (int i = 0; i < 256; ++i) data += "5A";
        // The second frame carries the whole page, as 256 hex pairs; it is the same for every
        // space.
        EXPECT_EQ(dev.link.sent[1], "+330101C100" + data + "#27\r");
        EXPECT_EQ(dev.link.sent[2], c.select) << std::hex << c.address;
        EXPECT_EQ(dev.link.sent[3], c.wait) << std::hex << c.address;
    }
}

TEST_F(QrspEngine, StopRequestsEndTheCallWithError19) {
    int reads = 0;
    // onRead runs on each read from the link; on the third it raises the stop flag, so the call
    // ends mid-transfer.
    dev.link.onRead = [&] {
        if (++reads == 3) dev.abortRequest = 1;
    };
    // 0x300 bytes would need 12 frames of 64; only 3 go out before the stop takes effect.
    EXPECT_FALSE(dev.ReadMem(kBase, 0x300, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastError, 19);
    // The flag is cleared when the call ends, so the next call is not stopped by a stale request.
    EXPECT_EQ(dev.abortRequest.load(), 0);
    EXPECT_EQ(dev.link.sent.size(), 3u);

    test::CScriptedPrompter prompter;
    // Setting cancel as soon as the progress dialog opens must end the call with the same code 19.
    prompter.onProgressStart = [](CDlgProgressParam& p) { p.cancel = 1; };
    EXPECT_FALSE(dev.ReadMemProgress("čtení...", kBase, 16, VtByte, false, &prompter));
    EXPECT_EQ(dev.lastError, 19);
}

TEST_F(QrspEngine, ProgressReachesHundredOnlyOnce) {
    test::CScriptedPrompter prompter;
    // 0x300 bytes take 12 frames, so there are several progress updates to check.
    auto data = dev.ReadMemProgress("čtení...", kBase, 0x300, VtByte, false, &prompter);
    ASSERT_TRUE(data);
    EXPECT_EQ(prompter.progressTitles, std::vector<std::string>{"čtení..."});
    ASSERT_FALSE(prompter.postedPercents.empty());
    EXPECT_EQ(prompter.postedPercents.back(), 100u);
    // The percentages may repeat but never go down, and 100 is posted exactly once, at the end.
    EXPECT_TRUE(std::is_sorted(prompter.postedPercents.begin(), prompter.postedPercents.end()));
    EXPECT_EQ(std::count(prompter.postedPercents.begin(), prompter.postedPercents.end(), 100u), 1);
}

TEST_F(QrspEngine, ALinkFailureIsError18AndTheNextCallStartsAfresh) {
    // A send failure ends the call with 18; the second read shows that the failure leaves nothing
    // behind that would stop the next call.
    dev.link.failSend = true;
    EXPECT_FALSE(dev.ReadMem(kBase, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastError, 18);
    dev.link.failSend = false;
    EXPECT_TRUE(dev.ReadMem(kBase, 4, VtByte, false, nullptr));
}

TEST(VirtualConnection, RefusesEverythingAndShowsOnlyWhenAsked) {
    CKVDev dev;
    test::CScriptedPrompter prompter;
    // A preset code must survive every refused call, so refusals on a virtual connection never
    // touch lastError.
    dev.lastError = 42;
    std::uint8_t byte = 0;
    int value = 0;
    EXPECT_FALSE(dev.IsOpen());
    EXPECT_FALSE(dev.ReadMem(0x30000000, 1, VtByte, false, &prompter));
    EXPECT_FALSE(dev.WriteMem(0x30000000, &byte, 1, VtByte, false, &prompter));
    // show is true but there is no prompter, so nothing can be shown and nothing fails.
    EXPECT_FALSE(dev.ReadBit(0x30000000, 1, value, true, nullptr));  // no one to show it to
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(dev.ReadMemProgress("x", 0x30000000, 1, VtByte, true, &prompter));
    EXPECT_FALSE(dev.WriteMemProgress("x", 0x30000000, &byte, 1, VtByte, true, &prompter));
    EXPECT_FALSE(dev.ReadBit(0x30000000, 1, value, true, &prompter));
    EXPECT_FALSE(dev.WriteBit(0x30000000, 1, 1, true, &prompter));
    // Four messages come from the four calls that had both show and a prompter; the first two
    // passed show as false.
    EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>(4, "Akci nelze provést s virtuálním spojením."));
    EXPECT_EQ(dev.lastError, 42);
    EXPECT_EQ(dev.connKind, CKVDev::KindVirtual);
    EXPECT_EQ(dev.station, 31);
    // The defaults of a bare connection: the virtual kind, station 31, and infoPtr pointing at its
    // own info buffer.
    EXPECT_EQ(dev.infoPtr, dev.info.data());
}

}  // namespace

// The USB HID transport over a scripted device: the report stream, the frame index tracker, the
// link operations under the frame engine, and finding and choosing the devices.

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include <fmt/format.h>

#include "FakeHid.h"
#include "FakeQrspDev.h"
#include "device/ConnectSettings.h"
#include "device/KVDevUsb.h"
#include "device/OpenConnection.h"
#include "device/QrspErrorText.h"
#include "device/UsbDeviceChoice.h"
#include "device/ValueType.h"
#include "testsupport/ScriptedPrompter.h"

using namespace quillon;
using namespace quillon::test;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

namespace {

// Byte 0 is skipped because ZeroPadded requires it to be 0. The text runs from byte 1 up to the
// first zero or the end of the report.
std::string ReportText(const std::vector<std::uint8_t>& report) {
    std::string text;
    for (std::size_t i = 1; i < report.size() && report[i]; ++i) text += static_cast<char>(report[i]);
    return text;
}

// Rounded up: the link counts whole milliseconds, so a wait of 300 may end 299.5 ms after it began.
Ms Since(Clock::time_point start) { return std::chrono::ceil<Ms>(Clock::now() - start); }

// A report must be 65 bytes with byte 0 zero. Once a zero appears in the text part, every later
// byte must be zero too, so text cannot resume after the padding.
bool ZeroPadded(const std::vector<std::uint8_t>& report) {
    if (report.size() != 65 || report[0] != 0) return false;
    std::size_t i = 1;
    while (i < 65 && report[i]) ++i;
    for (; i < 65; ++i)
        if (report[i]) return false;
    return true;
}

// A frame length that includes its CR, and how many reports Put and Flush are each expected to
// send for it.
struct StreamCase {
    std::size_t frameLength;
    std::size_t reportsByPut;
    std::size_t reportsByFlush;
};

// Put sends only full 64-character reports and Flush sends the rest. 64 characters give one report
// from Put and none from Flush, 65 give one from each, and 530 give eight full reports (512
// characters) from Put and 18 characters from Flush.
TEST(UsbStream, FramesGoOutSixtyFourCharactersAReportWithZeroPadding) {
    for (auto [length, byPut, byFlush] : {StreamCase{10, 0, 1}, {63, 0, 1}, {64, 1, 0}, {65, 1, 1},
                                          {128, 2, 0}, {530, 8, 1}}) {
        auto state = std::make_shared<FakeHidState>();
        CFakeHidDevice device(state);
        UsbStream stream(&device);
        // length - 1 letters plus a CR, so length counts the CR.
        std::string frame(length - 1, 'A');
        frame += '\r';
        ASSERT_TRUE(stream.Put(frame));
        EXPECT_EQ(state->setReports.size(), byPut) << length;
        ASSERT_TRUE(stream.Flush());
        EXPECT_EQ(state->setReports.size(), byPut + byFlush) << length;
        std::string carried;
        for (const auto& r : state->setReports) {
            EXPECT_TRUE(ZeroPadded(r)) << length;
            carried += ReportText(r);
        }
        EXPECT_EQ(carried, frame);
        EXPECT_EQ(stream.Waiting(), 0u);
    }
}

// LastFrameSent is the index of the last complete frame: the two hex characters after the '+' and
// its two-character command, so "+2FA7..." gives 0xA7. It is -1 when those characters are not hex
// or no CR has ended a frame.
TEST(UsbStream, TheTrackerFollowsTheIndexOfEveryKindOfFrame) {
    struct Case {
        std::string frames;
        int lastSent;
    } cases[] = {
        {"@1F+2E003000000064#A6\r", 0x00},
        {"+2E013000002440#F0\r", 0x01},
        {"+2FA7300000000105#00\r", 0xA7},
        {"+33FF0207#00\r", 0xFF},
        {"+34100202070D0#00\r", 0x10},
        {"+2EZ1300000000164#00\r", -1},                    // not an index
        {"+2E05300000000164#00", -1},                      // no CR yet: nothing complete
        {"+2E05300000000164#00\r+2E06300000000164#00\r", 6},
        {"+2E05300000+2E07000164#00\r", 7},                // a '+' starts over
    };
    for (const Case& c : cases) {
        auto state = std::make_shared<FakeHidState>();
        CFakeHidDevice device(state);
        UsbStream stream(&device);
        ASSERT_TRUE(stream.Put(c.frames) && stream.Flush());
        EXPECT_EQ(stream.LastFrameSent(), c.lastSent) << c.frames;
    }
}

// Each Get takes one report's text up to its first zero. A line starting with '>' is read but not
// handed out, and an all-zero report gives false; neither changes text.
TEST(UsbStream, GetTakesTextUpToTheFirstZeroAndIgnoresPlcTextLines) {
    auto state = std::make_shared<FakeHidState>();
    CFakeHidDevice device(state);
    UsbStream stream(&device);
    state->QueueText("-2E00");
    state->QueueText(">QUILLON-PLCSIM\r");
    std::string text;
    EXPECT_TRUE(stream.Get(text));
    EXPECT_EQ(text, "-2E00");
    EXPECT_FALSE(stream.Get(text));  // the '>' line
    EXPECT_FALSE(stream.Get(text));  // nothing: a report of zeros
    EXPECT_EQ(text, "-2E00");
    EXPECT_FALSE(stream.Failed());
}

// After a failed get the stream stays Failed and keeps the system's error text. Put and Flush then
// send no set report at all, and only Reset clears the state.
TEST(UsbStream, AFailedReportFailsEveryLaterOperationUntilReset) {
    auto state = std::make_shared<FakeHidState>();
    CFakeHidDevice device(state);
    UsbStream stream(&device);
    state->failGetAt = 1;
    std::string text;
    EXPECT_FALSE(stream.Get(text));
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.ErrorText(), "Broken pipe");
    EXPECT_FALSE(stream.Put("+2E\r"));
    EXPECT_FALSE(stream.Flush() && stream.Waiting() == 0 && !stream.Failed());
    EXPECT_EQ(state->sets, 0);
    stream.Reset();
    EXPECT_FALSE(stream.Failed());
    EXPECT_TRUE(stream.Put("+2E\r") && stream.Flush());
}

// A device whose memory at 0x30000000 answers reads; the connection is ready for calls.
struct UsbLink : ::testing::Test {
    // The state is shared with the fake device that dev owns, so the test can script answers and
    // inspect frames through it.
    std::shared_ptr<FakeHidState> state = std::make_shared<FakeHidState>();
    std::unique_ptr<CKVDevUsb> dev = std::make_unique<CKVDevUsb>(std::make_unique<CFakeHidDevice>(state), "/dev/hidraw0");
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x400);
    static constexpr std::uint32_t kBase = 0x30000000;

    void SetUp() override {
        // The memory holds 7, 8, 9 and so on, wrapping at 256, so the expected byte at every
        // offset is known.
        std::iota(memory.begin(), memory.end(), std::uint8_t{7});
        dev->info[242] = 49;
        dev->info[204] = 0;
        dev->replyTimeoutMs = 200;
        state->answer = [this](const std::string& f) { return AnswerFromMemory(f, kBase, memory); };
    }
};

TEST_F(UsbLink, ReadsAndWritesGoThroughFeatureReports) {
    auto data = dev->ReadMem(kBase, 300, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev->lastErrorText;
    EXPECT_TRUE(std::equal(data.get(), data.get() + 300, memory.begin()));
    EXPECT_EQ(state->frames.size(), 5u);
    // The first of the five frames that 300 bytes take.
    EXPECT_EQ(state->frames[0].substr(0, 3), "@1F");

    std::vector<std::uint8_t> bytes(200, 0x5A);  // frames of 64 bytes: longer than one report
    // A 200-byte write needs a frame of more than 128 characters, so it spans at least three
    // 64-character reports.
    ASSERT_TRUE(dev->WriteMem(kBase, bytes.data(), 200, VtByte, false, nullptr)) << dev->lastErrorText;
    EXPECT_GT(state->frames.back().size(), 128u);
    EXPECT_TRUE(dev->IsOpen());
    EXPECT_EQ(dev->connKind, CKVDev::KindUsb);
}

TEST_F(UsbLink, AReplySplitAcrossReportsIsPutTogether) {
    // The reply is cut after 3 and after 73 characters. The 70-character middle piece alone fills
    // more than one report, so the pieces do not line up with report borders.
    state->answer = [this](const std::string& f) {
        auto whole = AnswerFromMemory(f, kBase, memory)[0];
        return std::vector<std::string>{whole.substr(0, 3), whole.substr(3, 70), whole.substr(73)};
    };
    auto data = dev->ReadMem(kBase, 64, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev->lastErrorText;
    EXPECT_TRUE(std::equal(data.get(), data.get() + 64, memory.begin()));
}

TEST_F(UsbLink, FailuresEndTheCallWithTheirCodes) {
    struct Case {
        const char* what;
        std::function<void(UsbLink&)> arrange;
        int error;
    } cases[] = {
        {"set fails", [](UsbLink& t) { t.state->failSetAt = t.state->sets + 1; }, qrsp::ErrLink},
        {"get fails", [](UsbLink& t) { t.state->failGetAt = t.state->gets + 2; }, qrsp::ErrLink},
        {"silence", [](UsbLink& t) { t.state->answer = nullptr; }, qrsp::ErrTimeout},
        {"garbage", [](UsbLink& t) { t.state->answer = [](const std::string&) { return std::vector<std::string>{"\x07\x1b\r"}; }; }, qrsp::ErrChar},
        {"stop request",
         [](UsbLink& t) {
             t.state->answer = nullptr;
             // The stop is raised on the first get only. raised, held by value in the mutable
             // lambda, keeps later gets from raising it again after the call has cleared it.
             t.state->onGet = [&t, raised = false]() mutable {
                 if (!std::exchange(raised, true)) t.dev->abortRequest = 1;
             };
         },
         qrsp::ErrCancelled},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case to restore the fixture's answer and time-out; onGet is
        // cleared separately because SetUp leaves it alone.
        SetUp();
        state->onGet = nullptr;
        c.arrange(*this);
        const auto start = Clock::now();
        EXPECT_FALSE(dev->ReadMem(kBase, 16, VtByte, false, nullptr)) << c.what;
        EXPECT_EQ(dev->lastError, c.error) << c.what;
        EXPECT_EQ(dev->lastErrorText, QrspErrorText(c.error)) << c.what;
        // Every kind of failure must end within 2 s with the time-out at 200 ms.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << c.what;
        if (c.error == qrsp::ErrLink) {
            EXPECT_EQ(dev->Stream().ErrorText(), "Broken pipe") << c.what;
        }
        if (c.error == qrsp::ErrCancelled) {
            EXPECT_EQ(dev->abortRequest.load(), 0) << c.what;
        }
        // The next call starts afresh.
        state->failSetAt = state->failGetAt = 0;
        state->onGet = nullptr;
        state->answer = [this](const std::string& f) { return AnswerFromMemory(f, kBase, memory); };
        EXPECT_TRUE(dev->ReadMem(kBase, 16, VtByte, false, nullptr)) << c.what << ": " << dev->lastErrorText;
    }
}

TEST_F(UsbLink, AfterAFailureWhatTheDeviceStillSendsIsDrainedBeforeTheNextCall) {
    // A late reply trickles in after the call has failed: a report every 200 ms, each of which
    // starts the 300 ms of quiet that the drain waits for again.
    const auto start = Clock::now();
    int lateReports = 0;
    auto lastLate = start;
    // Queues up to three late pieces, each at least 200 ms after the last, from inside the gets
    // the drain keeps making.
    state->onGet = [&] {
        if (lateReports < 3 && Clock::now() - lastLate >= Ms(200)) {
            state->QueueText("-2E0030000000");
            ++lateReports;
            lastLate = Clock::now();
        }
    };
    // A reply the link rejects, so the call fails with ErrChar right away and the time that
    // follows is all drain.
    state->answer = [](const std::string&) { return std::vector<std::string>{"-2E00#ZZ\r"}; };
    EXPECT_FALSE(dev->ReadMem(kBase, 16, VtByte, false, nullptr));
    const Ms took = Since(start);
    EXPECT_EQ(dev->lastError, qrsp::ErrChar);
    EXPECT_EQ(lateReports, 3);  // the failed call went on reading until the device was quiet
    EXPECT_TRUE(state->replies.empty());
    // Three late reports 200 ms apart, then 300 ms of quiet: at least 900 ms, and less than 1200
    // ms.
    EXPECT_GE(took, Ms(3 * 200 + 300));
    EXPECT_LT(took, Ms(3 * 200 + 300 + 300));
    state->onGet = nullptr;
    state->answer = [this](const std::string& f) { return AnswerFromMemory(f, kBase, memory); };
    auto data = dev->ReadMem(kBase, 16, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev->lastErrorText;
    EXPECT_TRUE(std::equal(data.get(), data.get() + 16, memory.begin()));
}

// The reply wait counts from the last data that came in, not from the request: a reply that
// trickles in over longer than the time-out is still taken.
TEST_F(UsbLink, EveryPieceOfAReplyStartsTheReplyWaitAgain) {
    dev->replyTimeoutMs = 200;
    std::vector<std::string> pieces;
    auto last = Clock::now();
    // The answer itself hands out nothing. It leaves three pieces for onGet to queue 120 ms apart,
    // 360 ms in all against a 200 ms time-out, which can only succeed if each piece restarts the
    // wait.
    state->answer = [&](const std::string& f) {
        const std::string whole = AnswerFromMemory(f, kBase, memory)[0];
        pieces = {whole.substr(0, 6), whole.substr(6, 10), whole.substr(16)};
        last = Clock::now();
        return std::vector<std::string>{};
    };
    state->onGet = [&] {
        if (!pieces.empty() && Clock::now() - last >= Ms(120)) {
            state->QueueText(pieces.front());
            pieces.erase(pieces.begin());
            last = Clock::now();
        }
    };
    const auto start = Clock::now();
    auto data = dev->ReadMem(kBase, 4, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev->lastErrorText;
    EXPECT_GE(Since(start), Ms(3 * 120));  // longer than the time-out in all
    EXPECT_TRUE(std::equal(data.get(), data.get() + 4, memory.begin()));
}

// How long a failed call takes: the reply wait (doubled for a page of a page space at station
// 31 only), then 300 ms of drain. The time-out here is the smallest that keeps the cases apart.
TEST_F(UsbLink, AFailedCallEndsAfterTheReplyWaitAndThreeHundredMillisecondsOfDrain) {
    dev->replyTimeoutMs = 200;
    dev->info[242] = 65;  // family A: the archive flash 0x95000000 is a page space
    dev->info[241] = 1;
    struct Case {
        const char* what;
        std::uint32_t address;
        std::int32_t count;
        std::uint8_t station;
        bool silent;
        int error, fromMs;
    } cases[] = {
        {"a wrong reply", kBase, 16, 31, false, qrsp::ErrChar, 300},
        {"silence, ordinary space", kBase, 16, 31, true, qrsp::ErrTimeout, 200 + 300},
        {"silence, flash page at station 31", 0x95000000, 256, 31, true, qrsp::ErrTimeout, 2 * 200 + 300},
        {"silence, flash page at station 30", 0x95000000, 256, 30, true, qrsp::ErrTimeout, 200 + 300},
    };
    // Expected times: a wrong reply costs only the 300 ms drain. Silence costs the 200 ms wait
    // plus the drain, 500 ms. A flash page at station 31 costs the doubled wait plus the drain,
    // 700 ms. At station 30 the wait is not doubled.
    for (const Case& c : cases) {
        state->answer = [&c](const std::string&) {
            return c.silent ? std::vector<std::string>{} : std::vector<std::string>{"-2E00#ZZ\r"};
        };
        dev->station = c.station;
        const auto start = Clock::now();
        EXPECT_FALSE(dev->ReadMem(c.address, c.count, VtByte, false, nullptr)) << c.what;
        const Ms took = Since(start);
        EXPECT_EQ(dev->lastError, c.error) << c.what;
        EXPECT_GE(took, Ms(c.fromMs)) << c.what;
        // 180 ms of slack above the expected time.
        EXPECT_LT(took, Ms(c.fromMs + 180)) << c.what;
    }
}

// The reply time-out itself, as a PLC needs it (nothing shortens it here): a silent PLC ends the
// call after 3000 ms, a page of the archive flash at station 31 after 6000 ms, each followed by
// the 300 ms drain. One case each, so that they run beside the rest.
std::int64_t SilentUsbCallMs(std::uint32_t address, std::int32_t count) {
    // A new device, not the fixture, so the reply wait keeps its own length. info 242 and 241 are
    // set as in the paged case above.
    auto state = std::make_shared<FakeHidState>();
    CKVDevUsb dev(std::make_unique<CFakeHidDevice>(state), "/dev/hidraw0");
    dev.info[242] = 65;
    dev.info[241] = 1;
    const auto start = Clock::now();
    EXPECT_FALSE(dev.ReadMem(address, count, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastError, qrsp::ErrTimeout);
    return Since(start).count();
}

TEST(UsbStatedWaits, ASilentPlcEndsTheCallAfterThreeSeconds) {
    const std::int64_t took = SilentUsbCallMs(0x30000000, 16);
    // 3000 ms of waiting plus 300 ms of drain gives about 3300, inside 3000 to 3600.
    EXPECT_GE(took, 3000);
    EXPECT_LT(took, 3600);
}

TEST(UsbStatedWaits, ASilentPlcEndsAFlashPageAfterSixSeconds) {
    const std::int64_t took = SilentUsbCallMs(0x95000000, 256);
    EXPECT_GE(took, 6000);
    // 6000 ms of waiting plus 300 ms of drain gives about 6300, inside 6000 to 6600.
    EXPECT_LT(took, 6600);
}

// A late reply of an earlier call that the device hands out ahead of the call's own reply (over
// USB the link stays open after a time-out) is read to its end and dropped; the call takes its own
// reply, even when the late one has the same command, index and length.
TEST_F(UsbLink, ALateReplyToAnotherRequestIsDroppedAndTheCallWaitsForItsOwn) {
    // A read reply with 16 bytes of AA after its header; WithChecksum below completes it into a
    // whole frame.
    std::string otherRead = "-2E0030000040" + fmt::format("{:02X}", 16);
    for (int i = 0; i < 16; ++i) otherRead += "AA";
    struct Case {
        const char* what;
        std::string late;
        bool write;
    } cases[] = {
        {"a read of another address, same index and length", WithChecksum(otherRead), false},
        {"a write's acknowledgement", WithChecksum("-2F00"), false},
        {"a read's data", WithChecksum(otherRead), true},
        {"an error reply to a read", WithChecksum("?2E0059"), true},
        {"a read without index", WithChecksum("*2E30000040" + otherRead.substr(13)), false},
    };
    for (const Case& c : cases) {
        int frames = 0;
        // frames is new for every case, so the late reply goes ahead of the call's own reply only
        // in the answer to the first request frame.
        state->answer = [&](const std::string& f) {
            auto own = AnswerFromMemory(f, kBase, memory);
            if (++frames == 1) own.insert(own.begin(), c.late);
            return own;
        };
        // In the write cases the late reply comes ahead of a bit write's acknowledgement instead
        // of read data.
        if (c.write) {
            EXPECT_TRUE(dev->WriteBit(kBase + 5, 0, 0, false, nullptr)) << c.what << ": " << dev->lastErrorText;
        } else {
            auto data = dev->ReadMem(kBase, 16, VtByte, false, nullptr);
            ASSERT_TRUE(data) << c.what << ": " << dev->lastErrorText;
            EXPECT_TRUE(std::equal(data.get(), data.get() + 16, memory.begin())) << c.what;
        }
    }
}

// --- Finding and choosing the device ---

struct UsbOpening : ::testing::Test {
    CFakeHidBackend hid;
    CScriptedPrompter prompter;
    ConnectSettings settings = ConnectSettings::StartupDefaults();
    // Starts as a plain CKVDev, so a failed opening can be seen to leave the previous connection
    // in place.
    std::unique_ptr<CKVDev> connection = std::make_unique<CKVDev>();
    std::string error;

    // A PLC whose system information carries this device number and labels.
    std::shared_ptr<FakeHidState> AddPlc(const std::string& path, int deviceNumber) {
        auto state = hid.Add(path);
        // 256 bytes of system information, answered from address 0x20000000. The device number is
        // stored big-endian at 252 and 253, so 1234 = 0x04D2 gives 0x04 and 0xD2. Each label is
        // written downwards, from 216 and from 237.
        auto info = std::make_shared<std::vector<std::uint8_t>>(0x100, 0);
        (*info)[242] = 49;
        (*info)[252] = static_cast<std::uint8_t>(deviceNumber >> 8);
        (*info)[253] = static_cast<std::uint8_t>(deviceNumber);
        const std::string label1 = "SIMPLC", label2 = "QUILLON";
        for (std::size_t i = 0; i < label1.size(); ++i) (*info)[216 - i] = static_cast<std::uint8_t>(label1[i]);
        for (std::size_t i = 0; i < label2.size(); ++i) (*info)[237 - i] = static_cast<std::uint8_t>(label2[i]);
        state->answer = [info](const std::string& f) { return AnswerFromMemory(f, 0x20000000, *info); };
        return state;
    }
    bool Open() {
        settings.Type = ConnectSettings::TypeUsb;
        // The fake HID backend is passed in, so the opening sees only the devices this test has
        // added.
        return OpenConnection(error, prompter, settings, connection, {}, &hid);
    }
};

// The stop flag passed to OpenConnection is raised after 200 ms. It must end the probe of the
// silent device within 1500 ms, well before a reply time-out of 3000 ms would.
TEST_F(UsbOpening, AStopRequestEndsTheProbeOfADeviceThatDoesNotAnswer) {
    AddPlc("/dev/hidraw0", 1)->answer = nullptr;
    std::atomic<int> stop{0};
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = 1;
    });
    settings.Type = ConnectSettings::TypeUsb;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenConnection(error, prompter, settings, connection, {}, &hid, &stop));
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(error, kOpeningStoppedText);
}

// First no device at all. Then three that do not count: one whose manufacturer string is not
// accepted, one that does not answer, and one with no state. None of them may lead to a question.
TEST_F(UsbOpening, NoDeviceOrNoneOfOursFailsWithoutAskingAnything) {
    EXPECT_FALSE(Open());
    EXPECT_EQ(error, "Na USB nenalezen žádný dostupný automat KORVANEX.");
    AddPlc("/dev/hidraw0", 1)->manufacturer = "KORVANEX s.r.o.";
    AddPlc("/dev/hidraw1", 2)->answer = nullptr;  // ours, but it does not answer
    hid.devices.push_back({"/dev/hidraw2", nullptr, false});
    EXPECT_FALSE(Open());
    EXPECT_EQ(error, "Na USB nenalezen žádný dostupný automat KORVANEX.");
    EXPECT_TRUE(prompter.combos.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(connection->connKind, CKVDev::KindVirtual);  // the old connection stays
}

// The device with another manufacturer is skipped. That leaves one answering device, which is
// opened without offering a choice.
TEST_F(UsbOpening, TheOnlyAnsweringDeviceBecomesTheConnection) {
    AddPlc("/dev/hidraw0", 1)->manufacturer = "OTHER";
    auto ours = AddPlc("/dev/hidraw1", 1234);
    settings.qrspDevNumber = 5;
    ASSERT_TRUE(Open()) << error;
    auto* usb = dynamic_cast<CKVDevUsb*>(connection.get());
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->Path(), "/dev/hidraw1");
    EXPECT_EQ(usb->deviceNumber, 1234);
    EXPECT_EQ(usb->info[242], 49);
    EXPECT_EQ(ours->frames.at(0), "@05+2E0020000000C0#9C\r");  // 256 bytes as longwords, station 5
    EXPECT_EQ(UsbDeviceLine(*usb), "SIMPLC--1234--QUILLON");
    EXPECT_TRUE(prompter.combos.empty());
}

// A combo answer of 1 picks the second device, -1 ends with an error, and no answer cancels. Every
// outcome must show the same two entries exactly once.
TEST_F(UsbOpening, SeveralDevicesAreOfferedAndTheChoiceHasThreeOutcomes) {
    AddPlc("/dev/hidraw0", 7);
    AddPlc("/dev/hidraw1", 12345);
    struct Case {
        std::optional<int> answer;
        bool opened;
        std::string error;
    } cases[] = {{1, true, ""}, {-1, false, "Vyběr zařízení ukončen chybou."}, {std::nullopt, false, "Akce stornována."}};
    for (const Case& c : cases) {
        prompter.combos.clear();
        prompter.comboAnswers = {c.answer};
        connection = std::make_unique<CKVDev>();
        error.clear();
        EXPECT_EQ(Open(), c.opened);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(prompter.combos.size(), 1u);
        EXPECT_EQ(prompter.combos[0].text, "Vyber z připojených zařízení");
        EXPECT_EQ(prompter.combos[0].entries,
                  (std::vector<std::string>{"SIMPLC--0007--QUILLON", "SIMPLC--12345--QUILLON"}));
        if (c.opened) {
            EXPECT_EQ(dynamic_cast<CKVDevUsb&>(*connection).Path(), "/dev/hidraw1");
        }
    }
}

// The line offered for a device: the first label has room for 10 characters, the second for 8,
// each read from its highest offset downwards and ending before a zero byte.
TEST(UsbDeviceLine, LabelsTakeTheirFullWidthAndStopAtAZero) {
    // An 11-character first label is cut to 10 characters and a 9-character second label to 8.
    // Numbers are zero-padded to four digits, so 7 gives 0007 and 0 gives 0000, while 12345 keeps
    // all five.
    struct Case {
        std::string first, second;
        int number;
        const char* line;
    } cases[] = {
        {"ABCDEFGHIJK", "STUVWXYZQ", 7, "ABCDEFGHIJ--0007--STUVWXYZ"},
        {"ABCDEFGHIJ", "STUVWXYZ", 12345, "ABCDEFGHIJ--12345--STUVWXYZ"},
        {"SIMPLC", "X", 1, "SIMPLC--0001--X"},
        {"", "", 0, "--0000--"},
    };
    for (const Case& c : cases) {
        CKVDev device;
        device.info.fill(0);
        for (std::size_t i = 0; i < c.first.size(); ++i) device.info[216 - i] = static_cast<std::uint8_t>(c.first[i]);
        for (std::size_t i = 0; i < c.second.size(); ++i) device.info[237 - i] = static_cast<std::uint8_t>(c.second[i]);
        device.deviceNumber = c.number;
        EXPECT_EQ(UsbDeviceLine(device), c.line) << c.first;
    }
}

TEST_F(UsbOpening, ADeviceWeMayNotOpenNamesTheUdevRule) {
    // A device added with its last field true is one the opening may not open. The error is the
    // UsbPermissionText for its path with the system's reason.
    hid.devices.push_back({"/dev/hidraw0", nullptr, true});
    EXPECT_FALSE(Open());
    EXPECT_EQ(error, UsbPermissionText("/dev/hidraw0", "Permission denied"));
    EXPECT_NE(error.find("70-quillon.rules"), std::string::npos);
}

TEST_F(UsbOpening, MissingHidSupportShowsTheSystemMessage) {
    // When the HID library fails to start, its system message goes to the prompter, and the
    // opening ends with the same text as when no device is found.
    hid.initFails = true;
    EXPECT_FALSE(Open());
    EXPECT_EQ(prompter.systemErrors, std::vector<std::string>{"Failed to initialise the HID library."});
    EXPECT_EQ(error, "Na USB nenalezen žádný dostupný automat KORVANEX.");
}

TEST_F(UsbOpening, AManufacturerStringThatKeepsFailingIsGivenUpAfterASecond) {
    // Three failures followed by success make the first device usable after retries. -1 keeps the
    // second device failing until it is given up after a second, which sets the 1000 ms lower
    // bound; the first device is the one opened.
    AddPlc("/dev/hidraw0", 1)->manufacturerFailures = 3;  // busy at first: retried
    AddPlc("/dev/hidraw1", 2)->manufacturerFailures = -1;
    const auto start = Clock::now();
    ASSERT_TRUE(Open()) << error;
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(dynamic_cast<CKVDevUsb&>(*connection).Path(), "/dev/hidraw0");
}

}  // namespace

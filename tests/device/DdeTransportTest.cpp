// The DDE connection against a scripted DDE server: the item strings and how a transfer is cut
// into transactions, reply parsing, bits, cancelling, every failure text, and the per-thread
// sharing of conversations.

#include <gtest/gtest.h>

#include <cstring>
#include <fmt/format.h>
#include <thread>

#include "ScriptedDde.h"
#include "device/DDEClient.h"
#include "device/DdeErrorText.h"
#include "device/DdeItems.h"
#include "device/KVDevDde.h"
#include "device/ValueType.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// Drives CKVDevDde and CDDEClient against a CScriptedDde server whose answer function each test
// swaps. The tests check the exact item strings the server records, its wait and timeout lists,
// and its connect and instance counts. Each DdeDev test gets a fresh server and a device bound to
// it, with info[242] set before the test body runs, so transfers get past the device's space
// checks. Transfers go through ReadMem, WriteMem, ReadBit and WriteBit, and failures are read back
// from lastError and lastErrorText. Reply parsing and error texts are also checked directly
// through ParseDdeReadReply and DdeErrorText, and conversation sharing through CDDEClient's
// per-thread counts.
struct DdeDev : ::testing::Test {
    CScriptedDde server;
    CKVDevDde dev{"vudozu", server};
    void SetUp() override { dev.info[242] = 83; }  // a device with every ordinary space
};

// Answers a read with the values 0, 1, 2, ... in the form the item's count asks for.
DdeAnswer CountingReply(const std::string& item) {
    // Takes the number after the last ':' of the item, so "count:63" gives 63.
    const unsigned m = static_cast<unsigned>(std::stoul(item.substr(item.rfind(':') + 1)));
    // A single element is answered bare, as ParseDdeReadReply requires. More elements come as
    // "##0#1#...#(m-1)##", so count:3 is answered "##0#1#2##".
    if (m == 1) return {true, "0"};
    std::string reply = "##";
    for (unsigned i = 0; i < m; ++i) reply += std::to_string(i) + "#";
    return {true, reply + "#"};
}

TEST_F(DdeDev, ReadsAreCutIntoTransactionsThatFitTheReply) {
    struct Case { int type; unsigned perTransaction; const char* name; unsigned size; };
    const Case cases[] = {{VtByte, 63, "byte", 1},       {VtWord, 42, "word", 2},
                          {VtInt, 36, "int", 2},         {VtLongword, 22, "longword", 4},
                          {VtLongint, 21, "longint", 4}, {VtFloat, 16, "float", 4}};
    server.answer = CountingReply;
    for (const Case& c : cases) {
        server.items.clear();
        // One element more than fits a transaction, so each type needs exactly two. For a word,
        // (42 + 1) * 2 = 86 bytes go as 42 elements at 0x30000100 and 1 element at 0x30000100 + 42
        // * 2 = 0x30000154.
        const auto count = static_cast<std::int32_t>((c.perTransaction + 1) * c.size);
        ASSERT_TRUE(dev.ReadMem(0x30000100, count, c.type, false, nullptr)) << c.name << ": " << dev.lastErrorText;
        EXPECT_EQ(server.items,
                  (std::vector<std::string>{
                      fmt::format("mem;read;abs;{};31;x30000100;count:{}", c.name, c.perTransaction),
                      fmt::format("mem;read;abs;{};31;x{:X};count:1", c.name, 0x30000100 + c.perTransaction * c.size)}))
            << c.name;
    }
    // 100 bytes: 63 and 37, the second at the start plus 63.
    server.items.clear();
    // The station appears as the decimal field after the type, in place of the 31 that the other
    // transfers show.
    dev.station = 5;
    auto data = dev.ReadMem(0x23000000, 100, VtByte, false, nullptr);
    ASSERT_TRUE(data) << dev.lastErrorText;
    EXPECT_EQ(server.items, (std::vector<std::string>{"mem;read;abs;byte;5;x23000000;count:63",
                                                      "mem;read;abs;byte;5;x2300003F;count:37"}));
    EXPECT_EQ(data[62], 62);
    // Each transaction's counting reply restarts at 0, so byte 63 is the first value of the second
    // transaction, and byte 99 is its 37th value, 36.
    EXPECT_EQ(data[63], 0);
    EXPECT_EQ(data[99], 36);
}

TEST_F(DdeDev, WritesSendTheValuesAndReadOneByteBetweenTransactions) {
    std::vector<std::uint8_t> bytes(100);
    // Values run 200, 200, 201, 201, ... up to 249, all within a byte.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<std::uint8_t>(200 + i / 2);
    server.answer = [](const std::string& item) {
        return item.starts_with("mem;read") ? DdeAnswer{true, "7"} : DdeAnswer{true, "OK"};
    };
    // 54 bytes fit one byte write, so 100 bytes go as 54 at 0x30000000 and 46 at 0x30000000 + 54 =
    // 0x30000036. A one-byte read of the start address runs between them; the read's "7" is
    // accepted, and the writes answer "OK".
    ASSERT_TRUE(dev.WriteMem(0x30000000, bytes.data(), 100, VtByte, false, nullptr)) << dev.lastErrorText;
    ASSERT_EQ(server.items.size(), 3u);
    std::string first = "mem;write;abs;byte;31;x30000000;##", second = "mem;write;abs;byte;31;x30000036;##";
    for (int i = 0; i < 54; ++i) first += std::to_string(bytes[i]) + "#";
    for (int i = 54; i < 100; ++i) second += std::to_string(bytes[i]) + "#";
    EXPECT_EQ(server.items[0], first + "#");
    EXPECT_EQ(server.items[1], "mem;read;abs;byte;31;x30000000;count:1");
    EXPECT_EQ(server.items[2], second + "#");

    // Each type's values as text, and how many fit one request.
    struct Case { int type; std::vector<std::uint8_t> element; const char* text; unsigned perTransaction; };
    const float f = -1.5f;
    std::vector<std::uint8_t> fbytes(4);
    std::memcpy(fbytes.data(), &f, 4);
    // Each element is stored little-endian and sent as its decimal value: 0x1234 is 4660, 0xFFFE
    // as an int is -2, and 0x12345678 is 305419896. The float is printed in exponent form. A
    // single element still goes inside the "##...##" frame, unlike a single-element read reply.
    const Case cases[] = {{VtWord, {0x34, 0x12}, "word;31;x30000000;##4660##", 36},
                          {VtInt, {0xFE, 0xFF}, "int;31;x30000000;##-2##", 30},
                          {VtLongword, {0x78, 0x56, 0x34, 0x12}, "longword;31;x30000000;##305419896##", 19},
                          {VtLongint, {0xFF, 0xFF, 0xFF, 0xFF}, "longint;31;x30000000;##-1##", 18},
                          {VtFloat, fbytes, "float;31;x30000000;##-1.500000e+00##", 14}};
    for (const Case& c : cases) {
        server.items.clear();
        ASSERT_TRUE(dev.WriteMem(0x30000000, c.element.data(), static_cast<std::int32_t>(c.element.size()), c.type,
                                 false, nullptr));
        EXPECT_EQ(server.items, std::vector<std::string>{std::string("mem;write;abs;") + c.text});
        // The number of elements per write transaction comes from the value type's table entry. A
        // byte write carries 54, as the first half of this test shows.
        EXPECT_EQ(DdeWritePerTransaction(*FindDdeValueType(c.type)), static_cast<int>(c.perTransaction));
    }
}

TEST(DdeReplies, ParsedExactlyByTheirForm) {
    struct Case { int type; unsigned count; const char* reply; bool ok; std::vector<std::uint8_t> bytes; };
    // Floats are IEEE 754 single precision, little-endian: 1.5 is 0x3FC00000, 2.0 is 0x40000000
    // and -0.25 is 0xBE800000. The text "-1.#QNAN0e+000" maps to the bytes FF FF 7F FF.
    const Case cases[] = {
        {VtByte, 1, "17", true, {17}},
        {VtByte, 1, "##17##", false, {}},    // one element comes bare
        {VtByte, 1, "256", false, {}},       // does not fit a byte
        {VtByte, 1, "", false, {}},
        {VtByte, 2, "##1#2##", true, {1, 2}},
        {VtByte, 2, "##1#2#", false, {}},    // no closing '#'
        {VtByte, 2, "##1#2###", false, {}},  // one too many
        {VtByte, 3, "##1#2##", false, {}},   // a value short
        {VtByte, 2, "#1#2##", false, {}},
        {VtByte, 2, "##1x#2##", false, {}},
        {VtWord, 2, "##65535#0##", true, {0xFF, 0xFF, 0, 0}},
        {VtInt, 2, "##-32768#32767##", true, {0x00, 0x80, 0xFF, 0x7F}},
        {VtInt, 1, "-32769", false, {}},
        {VtLongword, 1, "4294967295", true, {0xFF, 0xFF, 0xFF, 0xFF}},
        {VtLongint, 1, "-2", true, {0xFE, 0xFF, 0xFF, 0xFF}},
        {VtFloat, 1, "1.500000e+000", true, {0x00, 0x00, 0xC0, 0x3F}},
        {VtFloat, 1, "-1.#QNAN0e+000", true, {0xFF, 0xFF, 0x7F, 0xFF}},
        {VtFloat, 3, "##2.0e+00#-1.#QNAN0e+000#-2.5e-01##", true,
         {0x00, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0x7F, 0xFF, 0x00, 0x00, 0x80, 0xBE}},
    };
    for (const Case& c : cases) {
        // The buffer is one byte longer than count * size; the comparison below drops that last
        // byte.
        std::vector<std::uint8_t> out(c.count * FindDdeValueType(c.type)->size + 1);
        const bool ok = ParseDdeReadReply(*FindDdeValueType(c.type), c.reply, c.count, out.data());
        EXPECT_EQ(ok, c.ok) << c.reply;
        // Bytes are compared only when both the parse and the case succeed; a reply that is
        // wrongly accepted is still caught by the ok check above.
        if (ok && c.ok) {
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.bytes) << c.reply;
        }
    }
}

TEST_F(DdeDev, BitsUseTheBitFormOfTheItems) {
    server.answer = [](const std::string& item) {
        return item.starts_with("mem;read") ? DdeAnswer{true, "1"} : DdeAnswer{true, "OK"};
    };
    int value = 0;
    // A bit read names the bit after '?' in the type field and leaves the value field after the
    // address empty.
    ASSERT_TRUE(dev.ReadBit(0x30000010, 7, value, false, nullptr)) << dev.lastErrorText;
    EXPECT_EQ(value, 1);
    // A nonzero value, here 5, is sent as 1.
    ASSERT_TRUE(dev.WriteBit(0x30000010, 3, 5, false, nullptr));
    ASSERT_TRUE(dev.WriteBit(0x30000010, 3, 0, false, nullptr));
    EXPECT_EQ(server.items, (std::vector<std::string>{"mem;read;abs;byte?7;31;x30000010;",
                                                      "mem;write;abs;byte?3;31;x30000010;1",
                                                      "mem;write;abs;byte?3;31;x30000010;0"}));

    server.items.clear();
    // Bit 8 lies past a byte's bits 0..7, so the call fails with code 0x80A1 before any
    // transaction is made.
    EXPECT_FALSE(dev.ReadBit(0x30000010, 8, value, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Zadán index bitu mimo povolené meze.");
    EXPECT_EQ(dev.lastError, 0x80A1);
    EXPECT_TRUE(server.items.empty());

    // A reply of "2" is not a bit value; it is rejected and quoted in the error text.
    server.answer = [](const std::string&) { return DdeAnswer{true, "2"}; };
    EXPECT_FALSE(dev.ReadBit(0x30000010, 0, value, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Přijat neočekávaný datový řetezec:\n\"2\".");
}

TEST_F(DdeDev, CallsThatCannotGoAheadFailWithTheirCode) {
    struct Case { std::uint32_t address; std::int32_t count; int type; std::uint8_t station; int code; const char* text; };
    // Each case breaks one precondition: station 32 where 31 works, a zero length, an unsupported
    // or non-DDE space, 2 + 2 bytes running past 0x24000400, type 3, 3 bytes of words, and 2 bits.
    // The code is appended in four hex digits, so 17 becomes 0x0011.
    const Case cases[] = {
        {0x30000000, 1, VtByte, 32, 2, "Neplatná ZERoze adresa"},
        {0x30000000, 0, VtByte, 31, 17, "Zadána nulová délka dat"},
        {0x50000000, 1, VtByte, 31, 5, "Automatem nepodporovaný paměťový prostor"},
        {0x9F000000, 1, VtByte, 31, 5, "Automatem nepodporovaný paměťový prostor"},  // not served over DDE
        {0x24000400 - 2, 4, VtByte, 31, 6, "Chybný adresní rozsah"},
        {0x30000000, 4, 3, 31, 16, "Chybně zadaný datový typ"},
        {0x30000000, 3, VtWord, 31, 3, "Chyba v zarovnání paměti"},
        {0x30000000, 2, VtBit, 31, 3, "Chyba v zarovnání paměti"},
    };
    for (const Case& c : cases) {
        dev.station = c.station;
        EXPECT_FALSE(dev.ReadMem(c.address, c.count, c.type, false, nullptr));
        EXPECT_EQ(dev.lastError, c.code);
        EXPECT_EQ(dev.lastErrorText, fmt::format("Chyba DDEML :\n-> {} (kód 0x{:04X}).", c.text, c.code));
    }
    // All checks run before any connect or transaction, so neither list grows.
    EXPECT_TRUE(server.items.empty());
    EXPECT_TRUE(server.connects.empty());
}

// Every ordinary space is served, the program spaces 0x01..0x04 included, whose writes QRSP
// carries page-wise; each transaction waits up to 3000 ms for the server.
TEST_F(DdeDev, EveryOrdinarySpaceIsServedWithThreeSecondTransactions) {
    // Reads get counting replies and writes get "OK", so each base must pass both directions.
    server.answer = [](const std::string& item) {
        return item.starts_with("mem;write") ? DdeAnswer{true, "OK"} : CountingReply(item);
    };
    for (std::uint32_t base : {0x00000000u, 0x00000200u, 0x000003E0u, 0x000005F8u, 0x00000600u, 0x00001800u,
                               0x00007400u, 0x00008010u, 0x01000000u, 0x02000000u, 0x03000000u, 0x04000000u,
                               0x20000000u, 0x21000000u, 0x21030000u, 0x22000000u, 0x23000000u, 0x24000000u,
                               0x30000000u}) {
        server.items.clear();
        server.timeouts.clear();
        EXPECT_TRUE(dev.ReadMem(base, 2, VtByte, false, nullptr)) << std::hex << base << ": " << dev.lastErrorText;
        EXPECT_EQ(server.items, std::vector<std::string>{fmt::format("mem;read;abs;byte;31;x{:X};count:2", base)});
        EXPECT_TRUE(dev.WriteMem(base, reinterpret_cast<const std::uint8_t*>("\1\2"), 2, VtByte, false, nullptr))
            << std::hex << base << ": " << dev.lastErrorText;
        // A two-byte transfer is one transaction each way, with no read between write
        // transactions, so exactly two timeouts of 3000 ms are recorded.
        EXPECT_EQ(server.timeouts, (std::vector<int>{3000, 3000})) << std::hex << base;
    }
}

TEST_F(DdeDev, FailedTransactionsAndRepliesGiveTheirTexts) {
    // A transaction that fails with DDEML code 0x4009 is reported under device code 0x80A1,
    // carrying the text of the DDEML code.
    server.answer = [](const std::string&) { return DdeAnswer{false, "", 0x4009}; };
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastError, 0x80A1);
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Transakce neproběhla, cílové zařízení nedostupné?.");

    // The write reply "ERR" is not accepted and is quoted in the error text.
    server.answer = [](const std::string&) { return DdeAnswer{true, "ERR"}; };
    const std::uint8_t byte = 1;
    EXPECT_FALSE(dev.WriteMem(0x30000000, &byte, 1, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Přijat neočekávaný datový řetezec:\n\"ERR\".");

    // The read between two write transactions fails: its own text is the write's.
    std::vector<std::uint8_t> bytes(60);
    server.items.clear();
    server.answer = [](const std::string& item) {
        return item.starts_with("mem;read") ? DdeAnswer{false, "", 0x400E} : DdeAnswer{true, "OK"};
    };
    // 60 bytes need 54 + 6. The first write succeeds, the read after it fails with 0x400E, and the
    // second write is never sent, which leaves two items. The read's DDEML text becomes the
    // write's error.
    EXPECT_FALSE(dev.WriteMem(0x30000000, bytes.data(), 60, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Chyba DMLERR_SERVER_DIED.");
    EXPECT_EQ(server.items.size(), 2u);

    server.connectError = 0x400A;
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Chyba spojení s DDE serverem.");
}

TEST_F(DdeDev, TransactionsRefusedAsNotProcessedAreRepeatedABoundedNumberOfTimes) {
    // As wine's DDEML does with back-to-back requests: every second transaction is refused.
    int n = 0;
    // n counts every transaction, so the second, fourth, ... are refused with kDmlErrNotProcessed,
    // while the first and third are served.
    server.answer = [&](const std::string& item) {
        if (n++ % 2 == 1) return DdeAnswer{false, "", kDmlErrNotProcessed};
        return item.starts_with("mem;read") ? CountingReply(item) : DdeAnswer{true, "OK"};
    };
    std::string trace;
    dev.SetTrace([&](bool sent, std::string_view text) { trace += (sent ? "> " : "< ") + std::string(text); });
    // The second read of 63 is refused once and repeated at the same address, which gives three
    // items and one retry.
    auto data = dev.ReadMem(0x30000000, 126, VtByte, false, nullptr);  // two transactions of 63
    ASSERT_TRUE(data) << dev.lastErrorText;
    EXPECT_EQ(data[62], 62);
    // The repeated transaction's counting reply starts again at 0, so byte 125 is 62.
    EXPECT_EQ(data[125], 62);
    EXPECT_EQ(dev.retries.load(), 1u);
    EXPECT_EQ(server.items, (std::vector<std::string>{"mem;read;abs;byte;31;x30000000;count:63",
                                                      "mem;read;abs;byte;31;x3000003F;count:63",
                                                      "mem;read;abs;byte;31;x3000003F;count:63"}));
    // Between the two transactions only what is queued runs; before the repeat it also waits.
    EXPECT_EQ(server.waits, (std::vector<int>{0, 1}));
    // Sent lines begin "> " and received ones "< ". The refusal shows as DDE 0x4009 with its text,
    // and the repeat is tagged "[retry 1]" before its reply.
    EXPECT_NE(trace.find("> mem;read;abs;byte;31;x3000003F;count:63< DDE 0x4009: Transakce neproběhla, cílové "
                         "zařízení nedostupné?\n> mem;read;abs;byte;31;x3000003F;count:63  [retry 1]< ##0#"),
              std::string::npos)
        << trace;
    std::vector<std::uint8_t> bytes(200, 7);
    // With every second transaction refused, a 200-byte write still finishes, together with its
    // reads in between and their repeats.
    EXPECT_TRUE(dev.WriteMem(0x30000000, bytes.data(), 200, VtByte, false, nullptr)) << dev.lastErrorText;

    // Refused every time: the error after the last repeat; waits grow and stay short.
    server.items.clear();
    server.waits.clear();
    server.answer = [](const std::string&) { return DdeAnswer{false, "", kDmlErrNotProcessed}; };
    // When every attempt is refused there are 1 + kMaxRetries items. The wait before each repeat
    // doubles from 1 and then stays at 16, and the last refusal's text is returned.
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Transakce neproběhla, cílové zařízení nedostupné?.");
    EXPECT_EQ(server.items.size(), 1u + CKVDevDde::kMaxRetries);
    EXPECT_EQ(server.waits, (std::vector<int>{1, 2, 4, 8, 16, 16, 16, 16}));

    // Any other failure is final at once.
    server.items.clear();
    server.answer = [](const std::string&) { return DdeAnswer{false, "", 0x400E}; };
    // 0x400E is not kDmlErrNotProcessed, so it ends the call after the first item.
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(server.items.size(), 1u);
}

TEST_F(DdeDev, AnAbortRequestStopsATransferBetweenTransactions) {
    for (bool write : {false, true}) {
        server.items.clear();
        // The flag is raised inside the first transaction. Because 200 bytes need more than one
        // transaction in either direction, the transfer stops after that one.
        server.answer = [&](const std::string& item) {
            dev.abortRequest = 1;
            return item.starts_with("mem;write") ? DdeAnswer{true, "OK"} : CountingReply(item);
        };
        std::vector<std::uint8_t> bytes(200);
        const bool ok = write ? dev.WriteMem(0x30000000, bytes.data(), 200, VtByte, false, nullptr)
                              : dev.ReadMem(0x30000000, 200, VtByte, false, nullptr) != nullptr;
        EXPECT_FALSE(ok);
        EXPECT_EQ(dev.lastErrorText,
                  write ? "Chyba DDEML :\n-> Zápis přerušen uživatelem." : "Chyba DDEML :\n-> Čtení přerušeno uživatelem.");
        EXPECT_EQ(server.items.size(), 1u);
        // The failing call clears the flag, so the next pass starts with it at 0.
        EXPECT_EQ(dev.abortRequest, 0);
    }
    // Raised during the last transaction, it stops nothing: the transfer is complete.
    server.answer = [&](const std::string& item) {
        dev.abortRequest = 1;
        return CountingReply(item);
    };
    // 4 bytes are one transaction, so the flag raised inside it has nothing left to stop.
    EXPECT_TRUE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
}

TEST(DdeErrors, EveryDdemlCodeHasItsText) {
    const std::pair<unsigned, const char*> cases[] = {
        {0x0000, "Chyba DMLERR_NO_ERROR"},
        {0x4000, "Chyba DMLERR_ADVACKTIMEOUT"},
        {0x4001, "Chyba DMLERR_BUSY"},
        {0x4002, "Chyba DMLERR_DATAACKTIMEOUT"},
        {0x4003, "Chyba DMLERR_DLL_NOT_INITIALIZED"},
        {0x4004, "Neznámá chyba"},
        {0x4005, "Chyba DMLERR_EXECACKTIMEOUT"},
        {0x4006, "Chyba DMLERR_INVALIDPARAMETER"},
        {0x4008, "Chyba DMLERR_MEMORY_ERROR"},
        {0x4009, "Transakce neproběhla, cílové zařízení nedostupné?"},
        {0x400A, "Chyba spojení s DDE serverem"},
        {0x400B, "Chyba DMLERR_POKEACKTIMEOUT"},
        {0x400C, "Chyba DMLERR_POSTMSG_FAILED"},
        {0x400D, "Chyba DMLERR_REENTRANCY"},
        {0x400E, "Chyba DMLERR_SERVER_DIED"},
        {0x400F, "Neznámá chyba"},
        {0x4010, "Chyba DMLERR_UNADVACKTIMEOUT"},
        {0x4011, "Neznámá chyba"},
    };
    // Codes 0x4004, 0x400F and 0x4011 get the generic unknown text; 0x4009 and 0x400A get the
    // texts that the device errors above carry.
    for (auto [code, text] : cases) EXPECT_EQ(DdeErrorText(code), text) << std::hex << code;
}

TEST(DdeClients, ShareOneConversationPerThreadServiceAndTopic) {
    CScriptedDde server;
    std::string error;
    {
        CDDEClient a("vudozu", "var", server);
        // Service and topic are compared without regard to case: b shares a's conversation, and
        // the server sees only the first spelling.
        CDDEClient b("VUDOZU", "VAR", server);
        CDDEClient c("vudozu", "other", server);
        ASSERT_TRUE(a.Connect(error) && b.Connect(error) && c.Connect(error)) << error;
        EXPECT_EQ(a.Conversation(), b.Conversation());
        EXPECT_NE(a.Conversation(), c.Conversation());
        EXPECT_EQ(server.connects, (std::vector<std::string>{"vudozu|var", "vudozu|other"}));
        // One instance serves every client on a thread.
        EXPECT_EQ(server.instances, 1);

        // Another thread has an instance and conversations of its own, and may not use ours.
        std::thread([&] {
            // d is on a new thread, so it gets a second instance and its own conversation, even
            // for the same service and topic.
            CDDEClient d("vudozu", "var", server);
            EXPECT_TRUE(d.Connect(error));
            EXPECT_NE(d.Conversation(), a.Conversation());
            EXPECT_EQ(server.instances, 2);
            std::string foreign;
            // Connecting a from the other thread fails with its own text; it does not use the
            // first thread's instance.
            EXPECT_FALSE(a.Connect(foreign));
            EXPECT_EQ(foreign, "Použití funkce DDE v jiném vlákně");
        }).join();
        // The thread's instance was released when the thread ended, while the first thread's two
        // conversations stay open.
        EXPECT_EQ(server.instances, 1);
        EXPECT_EQ(CDDEClient::OpenConversations(), 2u);
    }
    // Destroying the last clients closes their conversations, the instance and the thread's
    // registration.
    EXPECT_EQ(server.instances, 0);
    EXPECT_EQ(CDDEClient::OpenConversations(), 0u);
    EXPECT_EQ(CDDEClient::RegisteredThreads(), 0u);
}

TEST_F(DdeDev, CallsOnTheOpeningThreadShareItsConversation) {
    std::string error;
    // Open connects on this thread, and the two reads below reuse that conversation.
    ASSERT_TRUE(dev.Open(error)) << error;
    server.answer = CountingReply;
    ASSERT_TRUE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    ASSERT_TRUE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    // A read from another thread does not use the opener's conversation; it connects its own.
    std::thread([&] { EXPECT_TRUE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr)); }).join();
    EXPECT_EQ(server.connects.size(), 2u);  // the opening thread's, and the other thread's own
}

#ifndef _WIN32
TEST(DdeClients, WithoutWindowsSayThatDdeNeedsIt) {
    // With no server given, Open fails. A read made after info[242] is set fails with the same
    // text, wrapped as a DDEML error.
    CKVDevDde dev("vudozu");
    std::string error;
    EXPECT_FALSE(dev.Open(error));
    EXPECT_EQ(error, "Spojení přes DDE server lze použít jen ve Windows");
    dev.info[242] = 83;
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Spojení přes DDE server lze použít jen ve Windows.");
}
#endif

}  // namespace

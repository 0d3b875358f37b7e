// Uploading archive settings into the simulated PLC: the checks before the first write, a failure
// in the middle, and the next upload recovering the library.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/UploadRun.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// One archive of `records` records of the heat meter's five values.
std::string Settings(unsigned records, const std::string& numItems = "1") {
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<VRX_Archives NumItems="{}" />
<ArchItem TypeID="1" TypeName="DRUV_v2" NumRecs="{}" NetParam="2" Time0="1767225600" RptPar="1073742724" RptSampPar="0" File="meters.mmbc">
	<Meter Label="Teplo" Address="1" Update="60" DataTout="30" Channels="1">
		<Descr>00000104-00000000-00000000</Descr>
		<DataItem Descr="00000006" Channel="0" InUse="1" VID="0" UnitText="Wh" UnitMul="1">Energie</DataItem>
		<DataItem Descr="00000006" Channel="0" InUse="1" VID="1" UnitText="Wh" UnitMul="1">Energie</DataItem>
		<DataItem Descr="00000004" Channel="0" InUse="1" VID="2" UnitText="m3" UnitMul="0.001">Objem</DataItem>
		<DataItem Descr="00000002" Channel="0" InUse="0" VID="NU" UnitText="" UnitMul="1">Teplota</DataItem>
	</Meter>
</ArchItem>
)",
                       numItems, records);
}

struct Uploader {
    test::TempDir dir;
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    CAppState app{prompter};

    explicit Uploader(std::uint16_t port) {
        app.connectSettings.Type = ConnectSettings::TypeTcp;
        app.connectSettings.tcpIP = "127.0.0.1";
        app.connectSettings.tcpService = std::to_string(port);
    }
    bool Upload(const std::string& settings) {
        prompter.fileAnswers = {dir.Write("s.arcm", settings)};
        return UploadArchiveSettings(app);
    }
    std::string Last() const { return prompter.messages.empty() ? "" : prompter.messages.back().text; }
};

std::vector<std::uint8_t> Ref(plcsim::PlcSim& sim) { return sim.Read(sim.ArchiveLayout().refAddr, 62); }

}  // namespace

TEST(UploadE2e, StartsTheLibraryAndKeepsTheFileNameAndTime) {
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    Uploader u(sim.Port());
    ASSERT_TRUE(u.Upload(Settings(100))) << u.Last();
    EXPECT_EQ(u.Last(), "Zápis nastavení archivu dokončen.");
    auto ref = Ref(sim);
    EXPECT_EQ(ref[15], 1) << "one archive";
    EXPECT_EQ(ref[16], 2) << "the library runs";
    // The library may rewrite its run-time block list (with the meter descriptors in it), but the
    // signature always carries one length in both halves.
    const std::uint32_t sig = ref[1] | ref[2] << 8 | ref[3] << 16 | ref[4] << 24;
    EXPECT_EQ(sig & 0xFFFF, sig >> 16);
    EXPECT_GE(sig & 0xFFFF, 4u + 22 + 1 + 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ref[18])), "s.arcm");

    // Archives running: the question, and "Zrušit" leaves them as they are.
    u.prompter.messageAnswers = {{0, true}};
    EXPECT_FALSE(u.Upload(Settings(50)));
    EXPECT_EQ(u.Last().rfind("Zdá se, že v programu již probíhá obsluha archivů, má se pokračovat ?", 0), 0u);
    EXPECT_EQ(sim.ReadArchiveHeader(0).capacity, 100u);
    u.prompter.messageAnswers = {{1, true}};
    EXPECT_TRUE(u.Upload(Settings(50))) << u.Last();
    EXPECT_EQ(sim.ReadArchiveHeader(0).capacity, 50u);
}

TEST(UploadE2e, RefusalsComeBeforeAnyWrite) {
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    Uploader u(sim.Port());
    const auto before = Ref(sim);
    struct Case {
        std::string settings;
        const char* message;
    } cases[] = {
        {Settings(60000), "Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu."},
        // A capacity outside 1..65535 is a fault of the file, whatever room the PLC has; the first
        // one's memory need wraps 32 bits to a figure that would fit.
        {Settings(357913942), "Chybný obsah souboru."},
        {Settings(0), "Chybný obsah souboru."},
        {Settings(65536), "Chybný obsah souboru."},
        {Settings(10, "2"), "Chybny údaj o počtu archivů."},
        {"<VRX_Archives NumItems=\"0\"/>", "Soubor neobsahuje žádné nastavení archivu."},
        {"<ArchItem/>", "Chybný obsah souboru."},
        {"<VRX_Archives NumItems=\"1\"><x>", "Start-end tags mismatch"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(u.Upload(c.settings));
        EXPECT_EQ(u.Last(), c.message);
    }
    EXPECT_EQ(Ref(sim), before) << "nothing was written";
}

TEST(UploadE2e, AFailureAfterTheFirstWriteIsReportedAndTheNextUploadRecovers) {
    plcsim::PlcSim sim(plcsim::FamilyConfig("A"));
    sim.Start();
    Uploader u(sim.Port());
    // Frames: 64 bytes of system information, the reference block, then command 17, numArchives 0,
    // and the settings image: the connection drops in the middle of the image.
    sim.AddFault("close@6");
    EXPECT_FALSE(u.Upload(Settings(100)));
    EXPECT_EQ(u.Last().rfind("Chyba při QRSP komunikaci :\n-> Chyba komunikační funkce", 0), 0u) << u.Last();
    EXPECT_EQ(Ref(sim)[15], 0) << "the library holds no archives now";
    sim.ClearFaults();
    ASSERT_TRUE(u.Upload(Settings(100))) << u.Last();
    EXPECT_EQ(Ref(sim)[15], 1);
    EXPECT_EQ(Ref(sim)[16], 2);
}

// A reference block whose memory rules fail is a wrong library, whatever its settings address
// points at: the settings head is read only once the rules hold.
// The room rules at their edges, with the figures of a library that never had settings: one
// archive of three values over one meter is L = 4 + 22 + 1 + 3 = 30 bytes of blocks (44 with the
// 14-byte meter descriptor the running library keeps in the block of the ordinary family) and
// needs 100 × (6 + 3 × 6) + 100 = 2500 bytes of archive data.
TEST(UploadE2e, TheRoomRulesHoldToTheByte) {
    struct Case {
        std::uint16_t cfgSize;
        std::uint32_t archSize, memLimit;
        bool fits;
    } cases[] = {
        {47, 2500, 2500 + 0x100 + 47, true},
        {46, 2500, 2500 + 0x100 + 47, false},
        {47, 2499, 2500 + 0x100 + 47, false},
        {47, 2500, 2500 + 0x100 + 46, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cfgSize << " " << c.archSize << " " << c.memLimit);
        plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
        sim.Start();
        const std::uint32_t ref = sim.ArchiveLayout().refAddr;
        sim.Write(ref, {31, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00});  // no signature; dataAddr 0x100
        sim.Write(ref + 9, {static_cast<std::uint8_t>(c.cfgSize), static_cast<std::uint8_t>(c.cfgSize >> 8)});
        sim.Write(ref + 11, {static_cast<std::uint8_t>(c.archSize), static_cast<std::uint8_t>(c.archSize >> 8), 0, 0,
                             0, 0});  // archSize; no archives, state 0
        sim.Write(0x24000158, {static_cast<std::uint8_t>(c.memLimit), static_cast<std::uint8_t>(c.memLimit >> 8), 0, 0});
        const auto before = Ref(sim);
        Uploader u(sim.Port());
        u.Upload(Settings(100));
        if (c.fits) {
            EXPECT_NE(u.Last(), "Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu.");
            EXPECT_NE(Ref(sim), before) << "the upload went on to write";
        } else {
            EXPECT_EQ(u.Last(), "Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu.");
            EXPECT_EQ(Ref(sim), before) << "nothing was written";
        }
    }
}

TEST(UploadE2e, TheMemoryRulesComeBeforeTheSettingsHead) {
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    Uploader u(sim.Port());
    ASSERT_TRUE(u.Upload(Settings(100))) << u.Last();
    sim.Write(sim.ArchiveLayout().refAddr + 5, {0xF0, 0xFF, 0xFF, 0x0F});  // dataAddr far outside memory
    const auto before = Ref(sim);
    u.prompter.messages.clear();
    EXPECT_FALSE(u.Upload(Settings(50)));
    EXPECT_EQ(u.prompter.MessageTexts(),
              std::vector<std::string>{"Program automatu nepoužívá správnou archivační knihovnu ?"});
    EXPECT_EQ(Ref(sim), before);
}

// The room that decides is the archive data the PLC program reserves (`archSize` of the reference
// block), not the fixed capacity the record count estimate is shown against: a record count fits
// exactly while its records and the change ring fit that room, and every larger count is refused.
TEST(UploadE2e, RecordCountsFitUpToTheRoomThePlcReservesAndNoFurther) {
    for (const char* family : {"ordinary", "A"}) {
        SCOPED_TRACE(family);
        plcsim::PlcSim sim(plcsim::FamilyConfig(family));
        sim.Start();
        Uploader u(sim.Port());
        // Three values (6 + 3 × 6 bytes a record) and the change ring of the one meter.
        const std::uint32_t room = sim.ArchiveLayout().archSize, most = (room - 100) / 24;
        ASSERT_LT(most, 65535u);
        struct Case {
            std::uint32_t records;
            bool fits;
        } cases[] = {{most / 2, true},  {most - 1, true},  {most, true},   {most + 1, false},
                     {most + 2, false}, {most * 2, false}, {65535, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.records);
            u.prompter.messages.clear();
            u.prompter.messageAnswers = {{1, true}};  // replace the archives of the case before
            const auto before = Ref(sim);
            EXPECT_EQ(u.Upload(Settings(c.records)), c.fits) << u.Last();
            if (c.fits) {
                EXPECT_EQ(sim.ReadArchiveHeader(0).capacity, c.records);
            } else {
                EXPECT_EQ(u.Last(), "Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu.");
                EXPECT_EQ(Ref(sim), before) << "nothing was written";
            }
        }
    }
}

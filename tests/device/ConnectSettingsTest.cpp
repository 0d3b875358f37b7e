/*
 * Checks loading and saving of the connection settings XML and the password text coding it uses.
 * ConnectXml and Tcp build files under the expected root element, and LoadText writes one into a
 * temporary folder and loads it. Loading parses the station, type, TCP and DDE fields and refuses
 * out-of-range values. Saving replaces the connection element in a file that may hold other
 * content, and a saved file must load and save again unchanged. LoadConnectSettingsInForce falls
 * back to USB at station 31 while keeping the fields it read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "device/ConnectSettings.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

std::string ConnectXml(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DazeDUdu-TZ8-0>" + children + "</DazeDUdu-TZ8-0>\n";
}

// Station 5, TCP, port 10001 and a DDE service by default; extra goes right after Type, so a
// listen-mode element can be added.
std::string Tcp(const std::string& extra, const std::string& ip = "192.168.1.10", const std::string& passwd = "0") {
    return "<qrspDev>5</qrspDev><Type>TCP</Type>" + extra + "<tcpIP>" + ip + "</tcpIP><tcpPort>10001</tcpPort><tcpPasswd>" +
           passwd + "</tcpPasswd><ddeService>vudozu</ddeService>";
}

bool LoadText(const std::string& xml, ConnectSettings& s) {
    test::TempDir dir;
    return LoadConnectSettings(s, dir.Write("ConnectSettings.xml", xml));
}

}  // namespace

TEST(ConnectSettings, LoadsStationTypeAndTcpValues) {
    // Station text may be hexadecimal, 32 is refused, and a missing station means 31. Type is
    // matched regardless of case, and DDE needs a service. Client mode needs a valid IPv4 or IPv6
    // address; listen mode needs none, but only when the flag is exactly 1. The port must fit 16
    // bits. Type and station are compared only for files that load.
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        int type, station;
    } cases[] = {
        {"tcp", ConnectXml(Tcp("")), true, ConnectSettings::TypeTcp, 5},
        {"station 0x1F", ConnectXml("<qrspDev>0x1F</qrspDev><Type>USB</Type>"), true, ConnectSettings::TypeUsb, 31},
        {"station 32", ConnectXml("<qrspDev>32</qrspDev><Type>USB</Type>"), false, ConnectSettings::TypeNone, 31},
        {"missing station is 31", ConnectXml("<Type>USB</Type>"), true, ConnectSettings::TypeUsb, 31},
        {"type in lower case", ConnectXml("<qrspDev>1</qrspDev><Type>tcp</Type><tcpIP>10.0.0.1</tcpIP><tcpPort>1</tcpPort>"),
         true, ConnectSettings::TypeTcp, 1},
        {"dde", ConnectXml("<Type>DDE</Type><ddeService>svc</ddeService>"), true, ConnectSettings::TypeDde, 31},
        {"dde without service", ConnectXml("<Type>DDE</Type><ddeService></ddeService>"), false, ConnectSettings::TypeNone, 31},
        {"unknown type", ConnectXml("<Type>unknown</Type>"), false, ConnectSettings::TypeNone, 31},
        {"bad address in client mode", ConnectXml(Tcp("", "300.1.1.1")), false, ConnectSettings::TypeNone, 5},
        {"IPv6 address", ConnectXml(Tcp("", "::1")), true, ConnectSettings::TypeTcp, 5},
        {"listen mode needs no address", ConnectXml(Tcp("<tcpListenMode>1</tcpListenMode>", "")), true,
         ConnectSettings::TypeTcp, 5},
        {"listen flag other text stays", ConnectXml(Tcp("<tcpListenMode>yes</tcpListenMode>", "")), false,
         ConnectSettings::TypeNone, 5},
        {"port too large", ConnectXml("<Type>TCP</Type><tcpIP>::1</tcpIP><tcpPort>65536</tcpPort>"), false,
         ConnectSettings::TypeNone, 31},
        {"wrong root", "<?xml version=\"1.0\"?><Other/>", false, ConnectSettings::TypeNone, 31},
        {"broken xml", "<DazeDUdu-TZ8-0><Type>", false, ConnectSettings::TypeNone, 31},
    };
    for (const auto& c : cases) {
        ConnectSettings s;
        EXPECT_EQ(LoadText(c.xml, s), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(s.Type, c.type) << c.name;
            EXPECT_EQ(s.qrspDevNumber, c.station) << c.name;
        }
    }
    ConnectSettings s;
    ASSERT_TRUE(LoadText(ConnectXml(Tcp("")), s));
    EXPECT_EQ(s.tcpPortNumber, 10001);
    // The port is kept both as a number and as text in tcpService; a stored password of 0 stays
    // the text 0.
    EXPECT_EQ(s.tcpService, "10001");
    EXPECT_EQ(s.tcpListenMode, 0);
    EXPECT_EQ(s.tcpPasswd, "0");
}

TEST(ConnectSettings, PasswordCodesReadBackForEveryKindOfNumber) {
    // Edge values around bit boundaries, plus a stride of 4099 across the range below 0x100000;
    // each must code to seven lowercase letters or digits and decode back to itself.
    std::vector<std::uint32_t> numbers = {1, 2, 7, 31, 32, 1000, 16383, 16384, 65535, 65536, 123456, 0x7FFFF, 0xFFFFE, 0xFFFFF};
    for (std::uint32_t n = 3; n < 0x100000; n += 4099) numbers.push_back(n);
    for (std::uint32_t n : numbers) {
        std::string text = EncodePassword(n);
        ASSERT_EQ(text.size(), 7u) << n;
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << text;
        std::uint32_t back = 0;
        ASSERT_TRUE(DecodePassword(text, back)) << n << " " << text;
        EXPECT_EQ(back, n) << text;
    }
    // Zero codes to the single character 0 rather than seven characters.
    EXPECT_EQ(EncodePassword(0), "0");
}

// Texts worked out by hand from the encoding (bits reversed, + 318207, × 7, the low 32 bits XOR
// 0x5A17C3E9, the three high bits inverted, base 36 least significant digit first, "a" for zero):
// files written by another program hold exactly these.
TEST(ConnectSettings, PasswordTextsAreTheStoredForm) {
    const std::pair<std::uint32_t, const char*> vectors[] = {
        {1, "qq6dyuj"},     {2, "669b9an"},     {1000, "y0fuj1p"},    {12345, "ys93sfg"},
        {16383, "qedz9ya"}, {65535, "ikcs9ya"}, {1048575, "i00dbza"},
    };
    for (const auto& [number, text] : vectors) {
        EXPECT_EQ(EncodePassword(number), text) << number;
        std::uint32_t back = 0;
        EXPECT_TRUE(DecodePassword(text, back)) << text;
        EXPECT_EQ(back, number) << text;
    }
}

TEST(ConnectSettings, RefusesBadPasswordTexts) {
    std::uint32_t n = 0;
    // Wrong lengths, capitals and other characters are refused, and so are seven-character texts
    // that are not codes of an accepted number.
    for (const char* bad : {"abcdefg", "1234567", "ABCDEFG", "abc", "abcdefgh", "12", "abc-efg", "zzzzzzz", "aaaaaaa"})
        EXPECT_FALSE(DecodePassword(bad, n)) << bad;
    // An empty text decodes successfully, to 0.
    EXPECT_TRUE(DecodePassword("", n));
    EXPECT_EQ(n, 0u);

    ConnectSettings s;
    EXPECT_FALSE(LoadText(ConnectXml(Tcp("", "10.0.0.1", "12345")), s)) << "plain digits are not a stored password";
    EXPECT_FALSE(LoadText(ConnectXml(Tcp("", "10.0.0.1", "igx5iso")), s)) << "0x100000, one too many";
    EXPECT_TRUE(LoadText(ConnectXml(Tcp("", "10.0.0.1", "i00dbza")), s));
    EXPECT_EQ(s.tcpPasswdNumber, 0xFFFFFu);
    // After loading, tcpPasswd holds the decimal number rather than the stored code, and
    // tcpPasswdNumber holds its value.
    EXPECT_EQ(s.tcpPasswd, "1048575");
}

TEST(ConnectSettings, SavedFileReadsBackUnchangedAndKeepsOtherContent) {
    // ScopedDataHome moves the data folder to a scratch place, so the Save and Load calls without
    // a path use the file prepared here.
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    const auto file = home.DataFolder() / "ConnectSettings.xml";
    std::filesystem::create_directories(home.DataFolder());
    {
        std::ofstream other(file);
        // The file holds another root-level element and an old connection element; saving must
        // keep the first and replace the second.
        other << "<?xml version=\"1.0\"?><Other>keep</Other><DazeDUdu-TZ8-0><Type>USB</Type></DazeDUdu-TZ8-0>";
    }
    ConnectSettings s;
    s.Type = ConnectSettings::TypeTcp;
    s.qrspDev = "0x1F";
    s.tcpIP = "127.0.0.1";
    s.tcpPort = "10001";
    s.tcpPasswd = "65535";
    s.tcpListenMode = 0;
    s.ddeService = "vudozu";
    ASSERT_TRUE(SaveConnectSettings(s, prompter));
    std::string first = test::ReadFile(file);
    EXPECT_NE(first.find("<Other>keep</Other>"), std::string::npos);
    EXPECT_NE(first.find("<tcpPasswd>" + EncodePassword(65535) + "</tcpPasswd>"), std::string::npos) << first;
    EXPECT_EQ(first.find("<Type>USB</Type>"), std::string::npos) << "the old element is replaced";
    // Elements are written in a fixed order: station before type, and port before password.
    EXPECT_LT(first.find("<qrspDev>"), first.find("<Type>"));
    EXPECT_LT(first.find("<tcpPort>"), first.find("<tcpPasswd>"));

    ConnectSettings back;
    // Loading turns 0x1F into 31 and the coded password back into 65535; saving that result must
    // reproduce the first file byte for byte.
    ASSERT_TRUE(LoadConnectSettings(back));
    EXPECT_EQ(back.Type, ConnectSettings::TypeTcp);
    EXPECT_EQ(back.qrspDevNumber, 31);
    EXPECT_EQ(back.tcpPasswdNumber, 65535u);
    EXPECT_EQ(back.tcpIP, "127.0.0.1");
    ASSERT_TRUE(SaveConnectSettings(back, prompter));
    EXPECT_EQ(test::ReadFile(file), first);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(ConnectSettings, SaveRefusesBadTypeAndDamagedFile) {
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    // A default-constructed ConnectSettings has no type, and saving refuses it with its own
    // message.
    ConnectSettings s;  // Type none
    EXPECT_FALSE(SaveConnectSettings(s, prompter));
    s.Type = ConnectSettings::TypeUsb;
    std::filesystem::create_directories(home.DataFolder());
    const auto file = home.DataFolder() / "ConnectSettings.xml";
    { std::ofstream(file) << "<broken"; }
    // A file that cannot be parsed is left untouched and the save fails with a second message;
    // both messages carry the same title.
    EXPECT_FALSE(SaveConnectSettings(s, prompter));
    EXPECT_EQ(test::ReadFile(file), "<broken");
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Předán chybný typ spojení.");
    EXPECT_EQ(prompter.messages[1].text, "Neočekávaná chyba při ukládání nastavení.");
    for (const auto& m : prompter.messages) EXPECT_EQ(m.title, "Uložení nastavení spojení");
}

TEST(ConnectSettings, SavingPasswordZeroWritesZero) {
    test::TempDir dir;
    test::CScriptedPrompter prompter;
    // StartupDefaults gives a type that saving accepts; password 0 is written as plain 0, matching
    // EncodePassword(0).
    ConnectSettings s = ConnectSettings::StartupDefaults();
    s.tcpPasswd = "0";
    ASSERT_TRUE(SaveConnectSettings(s, dir / "c.xml", prompter));
    EXPECT_NE(test::ReadFile(dir / "c.xml").find("<tcpPasswd>0</tcpPasswd>"), std::string::npos);
}

// What the numeric edit accepts is saved in the form loading reads: a sign or a capital X would
// otherwise make the whole connection fall back to USB and station 31 at the next start.
TEST(ConnectSettings, NumbersAreSavedInTheFormLoadingReads) {
    test::TempDir dir;
    test::CScriptedPrompter prompter;
    // Each text is accepted by saving and loads back as the number beside it: 0x2711 is 10001,
    // 0X1F is 31, and +65535 is 65535.
    struct Case {
        const char *station, *port, *password;
        int stationNumber, portNumber;
        std::uint32_t passwordNumber;
    } cases[] = {
        {"+5", "0X1F", "+65535", 5, 31, 65535},
        {"0X1F", "+10001", "0x10", 31, 10001, 16},
        {"007", "0x2711", "0", 7, 10001, 0},
        {"31", "10001", "0XFFFFF", 31, 10001, 0xFFFFF},
    };
    for (const auto& c : cases) {
        ConnectSettings s;
        s.Type = ConnectSettings::TypeTcp;
        s.qrspDev = c.station;
        s.tcpIP = "127.0.0.1";
        s.tcpPort = c.port;
        s.tcpPasswd = c.password;
        ASSERT_TRUE(SaveConnectSettings(s, dir / "c.xml", prompter));
        ConnectSettings back;
        ASSERT_TRUE(LoadConnectSettings(back, dir / "c.xml")) << c.station << " " << c.port << " " << c.password;
        EXPECT_EQ(back.Type, ConnectSettings::TypeTcp);
        EXPECT_EQ(back.qrspDevNumber, c.stationNumber);
        EXPECT_EQ(back.tcpPortNumber, c.portNumber);
        EXPECT_EQ(back.tcpPasswdNumber, c.passwordNumber);
    }
}

// A file that fails to load on one field puts USB at station 31 in force and keeps every other
// field it holds, so the connection dialog opens with them for correction.
TEST(ConnectSettings, FailedLoadKeepsTheFieldsItRead) {
    const std::string good = "192.168.1.10";
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"bad password", ConnectXml(Tcp("", good, "bad!pwd"))},
        {"bad address", ConnectXml(Tcp("", "300.1.1.1", "0"))},
        {"bad station", ConnectXml("<qrspDev>77</qrspDev><Type>TCP</Type><tcpIP>192.168.1.10</tcpIP>"
                                   "<tcpPort>10001</tcpPort><tcpPasswd>0</tcpPasswd><ddeService>svc</ddeService>")},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        ConnectSettings s;
        // Each file fails on one field, yet the settings come back as USB at station 31, in number
        // and text, with port 10001 and a DDE service.
        EXPECT_FALSE(LoadConnectSettingsInForce(s, dir.Write("ConnectSettings.xml", c.xml))) << c.name;
        EXPECT_EQ(s.Type, ConnectSettings::TypeUsb) << c.name;
        EXPECT_EQ(s.qrspDevNumber, 31) << c.name;
        EXPECT_EQ(s.qrspDev, "31") << c.name;
        EXPECT_EQ(s.tcpPort, "10001") << c.name;
        EXPECT_EQ(s.tcpPortNumber, 10001) << c.name;
        EXPECT_FALSE(s.ddeService.empty()) << c.name;
        // The address is not checked in the bad-address case; in the other cases the good address
        // is kept.
        if (std::string(c.name) != "bad address") {
            EXPECT_EQ(s.tcpIP, good) << c.name;
        }
    }
    test::TempDir dir;
    ConnectSettings s;
    // A missing file gives the same fallback, with DDE service vudozu.
    EXPECT_FALSE(LoadConnectSettingsInForce(s, dir / "missing.xml"));
    EXPECT_EQ(s.Type, ConnectSettings::TypeUsb);
    EXPECT_EQ(s.ddeService, "vudozu");
}

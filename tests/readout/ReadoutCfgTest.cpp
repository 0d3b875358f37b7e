/*
 * Tests ReadReadoutCfg on control-file text: the section header, the TCP, TCP listen and USB
 * connection forms, the device address, the flags and the numbered archive lines. It checks the
 * exact message for each refused input, and that text made by MakeReadoutCfgText reads back. Read
 * writes the text into a fresh temporary directory, parses it, and returns the result flag, the
 * message and the parsed settings together.
 */
#include <gtest/gtest.h>

#include "readout/ReadoutCfg.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

// The parsed settings are kept even when reading fails, so cases can check the message alone.
struct Result {
    bool ok;
    std::string error;
    ReadoutCfg cfg;
};

Result Read(const std::string& text) {
    test::TempDir dir;
    Result r;
    r.ok = ReadReadoutCfg(dir.Write("readout.cfg", text), r.error, 1, r.cfg);
    return r;
}

const std::string kArchive = "1=\"/data/heat.csv\"\n";

}  // namespace

// The section name and keywords match in any case, spaces may surround the colon, ";" starts a
// comment, and leading zeros are dropped from IP octets. The value after the port is required,
// since leaving it out is refused.
TEST(ReadoutCfg, ReadsTheConnectionForms) {
    Result tcp = Read("[tz8-mbus]\n  -Connection  tcp 192.168.001.010 : 10001 0 ; comment\n-tovdev 5\n" + kArchive);
    ASSERT_TRUE(tcp.ok) << tcp.error;
    EXPECT_EQ(tcp.cfg.connection.Type, ConnectSettings::TypeTcp);
    EXPECT_EQ(tcp.cfg.connection.tcpIP, "192.168.1.10");
    EXPECT_EQ(tcp.cfg.connection.tcpService, "10001");
    EXPECT_EQ(tcp.cfg.connection.tcpPortNumber, 10001);
    EXPECT_EQ(tcp.cfg.connection.qrspDevNumber, 5);
    EXPECT_FALSE(tcp.cfg.askPassword);
    ASSERT_EQ(tcp.cfg.archives.size(), 1u);
    EXPECT_EQ(tcp.cfg.archives[0], (std::pair<unsigned, std::string>{0, "/data/heat.csv"}));

    // The listen form leaves the IP empty, and -ask sets askPassword. Without -tovdev, the device
    // number stays 31.
    Result listen = Read("[TZ8-MBUS]\n-connection TCP LISTEN: 10001 -ask\n" + kArchive);
    ASSERT_TRUE(listen.ok) << listen.error;
    EXPECT_EQ(listen.cfg.connection.tcpListenMode, 1);
    EXPECT_EQ(listen.cfg.connection.tcpIP, "");
    EXPECT_TRUE(listen.cfg.askPassword);
    EXPECT_EQ(listen.cfg.connection.qrspDevNumber, 31);

    // The password slot accepts EncodePassword's output and yields the number again.
    Result password = Read("[TZ8-MBUS]\n-connection TCP 10.0.0.1:502 " + EncodePassword(4242) + "\n" + kArchive);
    ASSERT_TRUE(password.ok) << password.error;
    EXPECT_EQ(password.cfg.connection.tcpPasswdNumber, 4242u);

    // The stored forms of the largest password, 0xFFFFF, and of 0x100000, which is one too many.
    Result largest = Read("[TZ8-MBUS]\n-connection TCP 10.0.0.1:502 i00dbza\n" + kArchive);
    ASSERT_TRUE(largest.ok) << largest.error;
    EXPECT_EQ(largest.cfg.connection.tcpPasswdNumber, 0xFFFFFu);
    EXPECT_FALSE(Read("[TZ8-MBUS]\n-connection TCP 10.0.0.1:502 igx5iso\n" + kArchive).ok);

    // A block comment may come before the section, USB ignores the word after it, and an empty
    // quoted path is kept as an empty archive entry.
    Result usb = Read("/* block\n comment */[TZ8-MBUS]\n-connection USB whatever\n-archsel\n" + kArchive +
                      "2=\"\"\n");
    ASSERT_TRUE(usb.ok) << usb.error;
    EXPECT_EQ(usb.cfg.connection.Type, ConnectSettings::TypeUsb);
    EXPECT_TRUE(usb.cfg.archSel);
    ASSERT_EQ(usb.cfg.archives.size(), 2u);
    EXPECT_EQ(usb.cfg.archives[1].second, "");
}

// The cases pin the limits: a port above 65535, an octet of 256, an unknown connection type and an
// extra token are each refused. -tovdev 32 and an overflowing number are out of range, while a
// missing value is a separate fault. Lines before the section do not belong to it, so the last
// case has no archive path.
TEST(ReadoutCfg, ReportsEachFault) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"-connection USB\n" + kArchive, "nebyla nalezena žádná sekce nastavení vyčtení archivu."},
        {"[TZ8-MBUS]\n-connection TCP 10.0.0.1:10001\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection TCP 10.0.0.1:70000 0\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection TCP 10.0.256.1:1 0\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection DDE vudozu\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection FTP 10.0.0.1:1 0\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection TCP 10.0.0.1:1 0 extra\n" + kArchive, "chyba v parametru spojení."},
        {"[TZ8-MBUS]\n-connection USB\n-tovdev 32\n" + kArchive, "ZERoze adresa mimo platný rozsah."},
        {"[TZ8-MBUS]\n-connection USB\n-tovdev\n" + kArchive, "chyba v parametru adresy ZERoze."},
        {"[TZ8-MBUS]\n-connection USB\n-tovdev 99999999999\n" + kArchive, "ZERoze adresa mimo platný rozsah."},
        {"[TZ8-MBUS]\n[TZ8-MBUS]\n-connection USB\n" + kArchive,
         "nalezeno více sekcí nastavení pro požadovaný typu archivu."},
        {"[TZ8-MBUS]\n-connection USB\n" + kArchive + kArchive, "pro jeden archiv nalezeno více definic."},
        {"[TZ8-MBUS]\n-connection USB\n1=\"a;b.csv\"\n", "chybí specifikace cesty k souboru alespoň jednoho archivu."},
        {"[TZ8-MBUS]\n" + kArchive, "chybí definice spojení."},
        {"-connection USB\n" + kArchive + "[TZ8-MBUS]\n", "chybí specifikace cesty k souboru alespoň jednoho archivu."},
    };
    for (const auto& c : cases) {
        Result r = Read(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
    // A file that cannot be opened fails with a non-empty message.
    ReadoutCfg cfg;
    std::string error;
    EXPECT_FALSE(ReadReadoutCfg("/nonexistent/readout.cfg", error, 1, cfg));
    EXPECT_FALSE(error.empty());
}

// Generated text uses CRLF line ends. "[TZ8-MBUS]" is 10 bytes, with its CRLF at 10–11, so
// searching from 12 finds the end of the connection line.
TEST(ReadoutCfg, GeneratedTextReadsBack) {
    ConnectSettings s;
    s.Type = ConnectSettings::TypeTcp;
    s.tcpIP = "192.168.1.10";
    s.tcpService = "10001";
    s.tcpPasswdNumber = 777;
    s.qrspDevNumber = 31;
    std::string text = MakeReadoutCfgText(s, false);
    EXPECT_EQ(text.substr(0, text.find("\r\n", 12)),
              "[TZ8-MBUS]\r\n-connection TCP 192.168.1.10:10001 " + EncodePassword(777) + " ;parametry spojeni");
    std::string filled = text;
    filled.replace(filled.find("1=\"\""), 4, "1=\"/x/a.csv\"");
    Result r = Read(filled);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.cfg.connection.tcpPasswdNumber, 777u);
    EXPECT_EQ(r.cfg.archives.size(), 3u);

    // Listen mode is written as "listen:" plus the service, and a true second argument adds -ask.
    s.tcpListenMode = 1;
    EXPECT_NE(MakeReadoutCfgText(s, true).find("-connection TCP listen:10001 -ask ;"), std::string::npos);
    s.Type = ConnectSettings::TypeUsb;
    EXPECT_NE(MakeReadoutCfgText(s, false).find("-connection USB ;parametry"), std::string::npos);
}

// Notepad saves "UTF-8 with BOM": the mark before the section is not part of the text.
TEST(ReadoutCfg, AUtf8ByteOrderMarkIsSkipped) {
    // The UTF-8 byte order mark before the section is skipped, and a non-ASCII path is kept byte
    // for byte.
    Result r = Read("\xEF\xBB\xBF[TZ8-MBUS]\n-connection TCP 127.0.0.1:10001 0\n1=\"/data/měření.csv\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.cfg.archives[0].second, "/data/měření.csv");
}

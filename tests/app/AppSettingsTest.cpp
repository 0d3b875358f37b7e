/*
 * Tests loading and saving the application settings file that holds the CSV delimiter, the decimal
 * point choice and LibRefAddr. LoadText writes the given XML to a temporary file and loads it with
 * a chosen locale, returning the result flag together with the settings. The tests cover defaults
 * for missing or broken files, reading each value on its own, keeping unknown elements on save,
 * failure messages, the rule that the delimiter gives way to the decimal separator, and that saved
 * delimiters read back unchanged.
 */
#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// Czech names for both locale arguments, giving ";" as the default delimiter and a decimal comma.
const LocaleInfo kCzech = LocaleInfo::FromNames("cs_CZ.UTF-8", "cs_CZ.UTF-8");

// Wraps the body in the ArchVRX12 root element with an XML declaration, as the settings file holds
// it.
std::string SettingsXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ArchVRX12>" + body + "</ArchVRX12>\n";
}

struct Loaded {
    bool ok;
    AppSettings s;
};

// The temporary folder is removed when LoadText returns, which is safe because loading has already
// finished by then.
Loaded LoadText(const std::string& xml, const LocaleInfo& locale = kCzech) {
    test::TempDir dir;
    Loaded r;
    r.ok = LoadAppSettingsFrom(r.s, dir.Write("ArchSettings.xml", xml), locale);
    return r;
}

}  // namespace

// Both texts fail to parse: one is an unclosed element, the other is not XML.
TEST(AppSettings, MissingOrBrokenFileGivesDefaultsWithTheSystemDelimiter) {
    for (const std::string& xml : {std::string("<ArchVRX12><CsvDelim>"), std::string("garbage\x01")}) {
        Loaded r = LoadText(xml);
        EXPECT_FALSE(r.ok);
        // With no valid file, every field keeps its default: the delimiter comes from the system,
        // and here that is the Czech ";".
        EXPECT_EQ(r.s.delimiterFromSystem, 1);
        EXPECT_EQ(r.s.csvDelim, ";");
        EXPECT_EQ(r.s.decimalLocale, 1024);
        EXPECT_EQ(r.s.libRefAddr, 0x40u);
    }
    AppSettings s;
    // A path that does not exist gives the same defaults, but with English names the delimiter is
    // ",".
    EXPECT_FALSE(LoadAppSettingsFrom(s, "/nonexistent/ArchSettings.xml", LocaleInfo::FromNames("en_US", "en_US")));
    EXPECT_EQ(s.csvDelim, ",");
}

TEST(AppSettings, ListSeparatorFallsBackByInterfaceLanguage) {
    // The first locale name is empty, so the second name's language decides the delimiter; an
    // empty ArchVRX12 root still makes loading report false.
    Loaded en = LoadText(SettingsXml(""), LocaleInfo::FromNames("", "en_US"));
    EXPECT_FALSE(en.ok);
    EXPECT_EQ(en.s.delimiterFromSystem, 0);
    EXPECT_EQ(en.s.csvDelim, ",");
    Loaded cs = LoadText(SettingsXml(""), LocaleInfo::FromNames("", "cs_CZ"));
    EXPECT_FALSE(cs.ok);
    EXPECT_EQ(cs.s.csvDelim, ";");
}

// Each value read, or, when it is invalid, the previous one kept and the loading reported false
// (the other values are still read).
TEST(AppSettings, LoadsEachValueOrKeepsThePreviousOne) {
    // body is the XML inside the root; ok, decimalLocale and lib are the expected results, with
    // 1024 and 0x40 as the values kept when an entry is absent or invalid.
    struct Case {
        const char* body;
        bool ok;
        const char* delimiter;  // nullptr: the system's
        int decimalLocale;
        std::uint32_t lib;
    } cases[] = {
        {"<CsvDelim>\\t</CsvDelim><CsvDecPoint>,</CsvDecPoint><LibRefAddr>0x1A2B</LibRefAddr>", true, "\t", 6156, 0x1A2B},
        {"<CsvDecPoint>.</CsvDecPoint>", true, nullptr, -1, 0x40},
        {"<LibRefAddr>0x1A2Bzz</LibRefAddr>", true, nullptr, 1024, 0x1A2B},  // digits up to another character
        {"<CsvDecPoint>x</CsvDecPoint><LibRefAddr>0x10</LibRefAddr>", false, nullptr, 1024, 0x10},
        {"<LibRefAddr>0X1A2B</LibRefAddr>", false, nullptr, 1024, 0x40},
        {"<LibRefAddr>0x</LibRefAddr>", false, nullptr, 1024, 0x40},
        {"<LibRefAddr>0x100000000</LibRefAddr>", false, nullptr, 1024, 0x40},
        {"<LibRefAddr>1A2B</LibRefAddr>", false, nullptr, 1024, 0x40},
        {"<LibRefAddr></LibRefAddr>", false, nullptr, 1024, 0x40},
    };
    // Loading starts from the defaults each time, so a kept value always means the default in
    // these cases.
    for (const auto& c : cases) {
        Loaded r = LoadText(SettingsXml(c.body));
        EXPECT_EQ(r.ok, c.ok) << c.body;
        // Cases with nullptr skip the delimiter checks, because the system's delimiter depends on
        // the locale.
        if (c.delimiter) {
            EXPECT_EQ(r.s.csvDelim, c.delimiter) << c.body;
            EXPECT_EQ(r.s.delimiterFromSystem, 0) << c.body;
        }
        EXPECT_EQ(r.s.decimalLocale, c.decimalLocale) << c.body;
        EXPECT_EQ(r.s.libRefAddr, c.lib) << c.body;
    }
}

// ScopedDataHome points the data folder at a temporary place, so SaveAppSettings has to create the
// folder itself.
TEST(AppSettings, SaveCreatesTheFolderAndReadsBackUnchanged) {
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    AppSettings s;
    s.delimiterFromSystem = 0;
    // A tab, a plain character and a non-ASCII letter, checked for how each is escaped in the
    // file.
    s.csvDelim = "\t|č";
    s.decimalLocale = -1;
    s.libRefAddr = 0xABCDEF01;
    ASSERT_TRUE(SaveAppSettings(s, prompter));
    EXPECT_TRUE(prompter.messages.empty());
    const fs::path file = home.DataFolder() / "ArchSettings.xml";
    std::string first = test::ReadFile(file);
    EXPECT_EQ(first,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ArchVRX12>\n\t<CsvDelim>\\t|\\u010D</CsvDelim>\n"
              "\t<CsvDecPoint>.</CsvDecPoint>\n\t<LibRefAddr>0xABCDEF01</LibRefAddr>\n</ArchVRX12>\n");

    AppSettings back;
    ASSERT_TRUE(LoadAppSettings(back, kCzech));
    EXPECT_EQ(back.csvDelim, s.csvDelim);
    // -1 reads back as -1, so "." is the saved form of that choice.
    EXPECT_EQ(back.decimalLocale, -1);
    EXPECT_EQ(back.libRefAddr, 0xABCDEF01u);
    // Saving the loaded settings again writes the same bytes, so load and save are exact inverses
    // for these values.
    ASSERT_TRUE(SaveAppSettings(back, prompter));
    EXPECT_EQ(test::ReadFile(file), first);
}

TEST(AppSettings, SaveKeepsOtherElementsAndWritesSystemChoicesEmpty) {
    test::TempDir dir;
    auto file = dir.Write("ArchSettings.xml", SettingsXml("<Other>keep</Other><CsvDelim>;</CsvDelim>"));
    test::CScriptedPrompter prompter;
    AppSettings s;  // delimiter and decimal point from the system
    ASSERT_TRUE(SaveAppSettingsTo(s, file, prompter));
    std::string text = test::ReadFile(file);
    EXPECT_NE(text.find("<Other>keep</Other>"), std::string::npos);
    // A delimiter taken from the system is saved as an empty element, replacing the ";" the file
    // had.
    EXPECT_NE(text.find("<CsvDelim></CsvDelim>"), std::string::npos) << text;
    EXPECT_NE(text.find("<CsvDecPoint></CsvDecPoint>"), std::string::npos) << text;
    EXPECT_NE(text.find("<LibRefAddr>0x40</LibRefAddr>"), std::string::npos);
}

// A settings file that does not parse is not overwritten; the save fails with one error message
// carrying a single OK button.
TEST(AppSettings, SaveFailuresShowTheirMessageAndLeaveTheFile) {
    test::CScriptedPrompter prompter;
    test::TempDir dir;
    const std::string broken = "<ArchVRX12><CsvDelim>";
    auto file = dir.Write("ArchSettings.xml", broken);
    // The file is left exactly as it was, unclosed element included.
    EXPECT_FALSE(SaveAppSettingsTo(AppSettings{}, file, prompter));
    EXPECT_EQ(test::ReadFile(file), broken);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Neočekávaná chyba při ukládání nastavení.");
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(prompter.messages[0].buttons, std::vector<std::string>{"OK"});

    // An unusable data folder: its message with the folder and the system's reason.
    auto notAFolder = dir.Write("base", "x");
    // The configuration folder is placed under a regular file, so it cannot be created; LC_ALL is
    // set to Czech for the call.
    test::ScopedEnv xdg("XDG_CONFIG_HOME", (notAFolder / "cfg").string());
    test::ScopedEnv all("LC_ALL", "cs_CZ.UTF-8");
    EXPECT_FALSE(SaveAppSettings(AppSettings{}, prompter));
    ASSERT_EQ(prompter.messages.size(), 2u);
    // The message begins with the folder creation text and the quoted folder; the test does not
    // check the reason that follows.
    EXPECT_EQ(prompter.messages[1].text.rfind("Vytvoření adresáře \"", 0), 0u) << prompter.messages[1].text;
}

// The column delimiter never equals the decimal separator after loading: rows would split values
// into two cells. The delimiter gives way (";", or "," when the decimal separator is ";").
TEST(AppSettings, DelimiterNeverEqualsTheDecimalSeparator) {
    // Each case gives a file body, the locale passed to loading, and the delimiter and decimal
    // separator expected afterwards.
    const LocaleInfo english = LocaleInfo::FromNames("en_US.UTF-8", "en_US.UTF-8");
    struct Case {
        const char* body;
        const LocaleInfo& locale;
        const char* delimiter;
        const char* decimal;
    } cases[] = {
        {"<CsvDecPoint>,</CsvDecPoint>", english, ";", ","},                         // system delimiter ","
        {"<CsvDelim>,</CsvDelim><CsvDecPoint>,</CsvDecPoint>", english, ";", ","},
        {"<CsvDelim>.</CsvDelim><CsvDecPoint>.</CsvDecPoint>", english, ";", "."},
        {"<CsvDelim>,</CsvDelim>", kCzech, ";", ","},                                // the user's decimal comma
        {"<CsvDelim>,</CsvDelim><CsvDecPoint>.</CsvDecPoint>", kCzech, ",", "."},
        {"<CsvDelim>.</CsvDelim>", english, ";", "."},
        {"", kCzech, ";", ","},
        {"<CsvDelim>1</CsvDelim>", english, ";", "."},  // no data row could be told
        {"<CsvDelim>\"</CsvDelim>", english, ";", "."},
        {"<CsvDelim>x\"</CsvDelim>", english, ";", "."},
        {"<CsvDelim>x1</CsvDelim>", english, "x1", "."},
    };
    // The separator is asked of the loaded settings with the same locale, so a system choice
    // resolves the way loading saw it.
    for (const auto& c : cases) {
        Loaded r = LoadText(SettingsXml(c.body), c.locale);
        EXPECT_EQ(r.s.csvDelim, c.delimiter) << c.body;
        EXPECT_EQ(r.s.DecimalSeparator(c.locale), c.decimal) << c.body;
    }
}

// Every printable delimiter, the space among them, comes back from the file as it was saved.
TEST(AppSettings, EveryPrintableDelimiterSurvivesSaveAndLoad) {
    test::TempDir dir;
    test::CScriptedPrompter prompter;
    // Multi-character delimiters with spaces check that leading and trailing spaces are kept, not
    // trimmed.
    std::vector<std::string> delimiters = {"  ", " ; ", "\t "};
    // Every printable ASCII character except the double quote and the digits, which loading
    // replaces.
    for (char c = 32; c < 127; ++c)
        if (c != '"' && (c < '0' || c > '9')) delimiters.push_back(std::string(1, c));  // those give way
    for (const std::string& d : delimiters) {
        AppSettings s;
        s.delimiterFromSystem = 0;
        s.csvDelim = d;
        // The decimal choice is the opposite of a "." delimiter, so no case trips the rule that
        // the delimiter gives way to the decimal separator.
        s.decimalLocale = d == "." ? LocaleInfo::kComma : LocaleInfo::kPoint;
        const auto file = dir / "ArchSettings.xml";
        ASSERT_TRUE(SaveAppSettingsTo(s, file, prompter)) << "'" << d << "'";
        AppSettings back;
        EXPECT_TRUE(LoadAppSettingsFrom(back, file, kCzech)) << "'" << d << "'";
        // A saved delimiter reads back as the user's own, not as the system's.
        EXPECT_EQ(back.delimiterFromSystem, 0) << "'" << d << "'";
        EXPECT_EQ(back.csvDelim, d);
    }
}

/*
 * Feeds hand-built meter-reading XML through CheckMeterConfig and checks the verdict, the first
 * prompted message and the counts the loader gathered. Meter and Item build elements whose
 * defaults pass, so each case changes one attribute. Check wraps the body in the root element,
 * runs the check with a fresh loader and prompter, and copies the results out; Reason rebuilds the
 * full refusal text. The cases mark where addresses, channels, use flags, unit multipliers,
 * descriptors, update times and the 255-value and 96-meter limits are cut off.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "config/MeterConfigCheck.h"
#include "testsupport/ScriptedPrompter.h"

using namespace quillon;

namespace {

// The first descriptor word is the address shifted left by 8, written as eight hex digits, so
// address 5 gives 00000500.
std::string Meter(unsigned address, const std::string& items, const std::string& attrs = "", unsigned channels = 1) {
    return fmt::format("<Meter Address=\"{}\" Label=\"M{}\" Update=\"60\" DataTout=\"30\" Channels=\"{}\" {}>"
                       "<Descr>{:08X}-00000000-00000000</Descr>{}</Meter>",
                       address, address, channels, attrs, address << 8, items);
}

std::string Item(unsigned channel, unsigned inUse, const std::string& extra = "UnitText=\"kWh\" UnitMul=\"0.001\"") {
    return fmt::format("<DataItem Channel=\"{}\" Descr=\"00000004\" InUse=\"{}\" {}>Energie</DataItem>", channel, inUse,
                       extra);
}

struct Checked {
    bool ok;
    std::string message;
    unsigned meters = 0, values = 0, items = 0, archived = 0;
};

Checked Check(const std::string& body) {
    pugi::xml_document doc;
    doc.load_string(("<DRUV_MeterConfig_v1>" + body + "</DRUV_MeterConfig_v1>").c_str());
    CMyPList<_mbus_meterDsc> meters;
    CMyPList<_mbus_dataDsc> datas;
    _xmlwalk_load_rdout_cfg checker(meters, datas);
    test::CScriptedPrompter prompter;
    Checked c;
    c.ok = CheckMeterConfig(doc.first_child(), checker, prompter);
    // Refusals are compared against the first prompted message only.
    if (!prompter.messages.empty()) c.message = prompter.messages[0].text;
    c.meters = checker.MeterCount();
    c.values = checker.Values();
    c.items = checker.DataItemCount();
    c.archived = checker.ArchivedMeters();
    return c;
}

std::string Reason(const std::string& r) { return "Chyba při ověřování předpisu vyčítání měřičů:\n\n" + r + "."; }

}  // namespace

TEST(MeterConfigCheck, AcceptsAndCounts) {
    // All five data items and both meters are counted, but only the three in-use items count as
    // values; meter 2 has no item in use.
    Checked c = Check(Meter(1, Item(1, 1) + Item(1, 1) + Item(2, 1) + Item(1, 0), "", 3) + Meter(2, Item(0, 0)));
    ASSERT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.meters, 2u);
    EXPECT_EQ(c.values, 3u);
    EXPECT_EQ(c.items, 5u);
    EXPECT_EQ(c.archived, 1u) << "a meter without an item in use is not archived";
}

TEST(MeterConfigCheck, RefusesWithTheReason) {
    const std::string bad = "chybný obsah souboru", unexpected = "zjištěna neočekávaná hodnota parametru";
    // A meter with a valid descriptor and one in-use item, varying only the Address text: leading
    // zeros pass, while a letter, a sign, a leading space or an empty text are bad content.
    auto meterWith = [](const std::string& address) {
        return "<Meter Address=\"" + address +
               "\" Update=\"60\" DataTout=\"30\" Channels=\"1\"><Descr>00000700-00000000-00000000</Descr>" + Item(0, 1) +
               "</Meter>";
    };
    // An empty reason means the body must pass. Address 251, Update 4 or 65536, and InUse 2 are
    // unexpected values, while InUse written as 01 is bad content. Channel 255 is refused only on
    // an in-use item. UnitMul takes exponent notation and a leading space but no trailing
    // characters, and a missing UnitText is bad. A lowercase hex descriptor passes; a trailing
    // character after it does not.
    struct Case {
        std::string body;
        std::string reason;
    } cases[] = {
        {meterWith("007"), ""},
        {meterWith("0A"), bad},
        {meterWith("+7"), bad},
        {meterWith(" 7"), bad},
        {meterWith(""), bad},
        {Meter(251, Item(0, 1)), unexpected},
        {Meter(1, Item(0, 1), "", 2), unexpected},
        {Meter(1, Item(1, 1) + Item(1, 1) + Item(2, 1) + Item(1, 1), "", 3), ""},
        {Meter(1, Item(0, 1)) + Meter(1, Item(0, 0)), "zjištěna duplicita v adresách měřičů (adresa 1)"},
        {Meter(1, Item(0, 2)), unexpected},
        {Meter(1, "<DataItem Channel=\"0\" Descr=\"00000004\" InUse=\"01\" UnitText=\"\" UnitMul=\"1\"/>"), bad},
        {Meter(1, Item(255, 1)), "číslo kanálu k vyčítání je větší nebo rovno 255"},
        {Meter(1, Item(254, 1)), ""},
        {Meter(1, Item(255, 0) + Item(0, 1), "", 2), ""},
        {Meter(1, Item(0, 1, "UnitText=\"x\" UnitMul=\"1e-3\"")), ""},
        {Meter(1, Item(0, 1, "UnitText=\"x\" UnitMul=\" 2\"")), ""},
        {Meter(1, Item(0, 1, "UnitText=\"x\" UnitMul=\"0.001 \"")), bad},
        {Meter(1, Item(0, 1, "UnitText=\"x\" UnitMul=\"1kWh\"")), bad},
        {Meter(1, Item(0, 1, "UnitMul=\"1\"")), bad},
        {Meter(1, Item(0, 0)), "není definován žádný měřič nebo žádaná hodnota k vyčítání"},
        {"", "není definován žádný měřič nebo žádaná hodnota k vyčítání"},
        {"<Meter Address=\"5\" Update=\"60\" DataTout=\"30\" Channels=\"1\"><Descr>0000050a-00000000-00000000</Descr>" +
             Item(0, 1) + "</Meter>",
         ""},
        {"<Meter Address=\"5\" Update=\"60\" DataTout=\"30\" Channels=\"1\"><Descr>0000050a-00000000-00000000x</Descr>" +
             Item(0, 1) + "</Meter>",
         bad},
        {"<Meter Address=\"5\" Update=\"4\" DataTout=\"30\" Channels=\"1\"/>", unexpected},
        {"<Meter Address=\"5\" Update=\"65536\" DataTout=\"30\" Channels=\"1\"/>", unexpected},
        {"<Meter Address=\"5\" Update=\"60\" DataTout=\"30\" Channels=\"0\"/>", bad},
        {"<Other>" + Item(0, 1) + "</Other>", bad},  // a data item before any meter
    };
    for (const auto& c : cases) {
        Checked r = Check(c.body);
        EXPECT_EQ(r.ok, c.reason.empty()) << c.body << "\n" << r.message;
        if (!c.reason.empty()) {
            // The expected text is the whole prompt, prefix and closing full stop included, as
            // Reason builds it.
            EXPECT_EQ(r.message, Reason(c.reason)) << c.body;
        }
    }
}

TEST(MeterConfigCheck, LimitsOf255ValuesAnd96Meters) {
    std::string items255, items256;
    // 255 in-use items on one meter pass; the 256th is refused.
    for (int i = 0; i < 255; ++i) items255 += Item(0, 1);
    items256 = items255 + Item(0, 1);
    EXPECT_TRUE(Check(Meter(1, items255)).ok);
    EXPECT_EQ(Check(Meter(1, items256)).message, Reason("počet přidávaných záznamů je větší než 255"));
    std::string meters96;
    // 96 meters that each have a value pass; a 97th counts toward the limit only when it has an
    // item in use.
    for (unsigned a = 1; a <= 96; ++a) meters96 += Meter(a, Item(0, 1));
    EXPECT_TRUE(Check(meters96).ok);
    EXPECT_EQ(Check(meters96 + Meter(97, Item(0, 1))).message, Reason("počet přidávaných měřičů přesahuje 96"));
    EXPECT_TRUE(Check(meters96 + Meter(97, Item(0, 0))).ok) << "a meter without values does not count";
}

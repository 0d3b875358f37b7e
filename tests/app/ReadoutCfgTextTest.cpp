#include <gtest/gtest.h>

#include "app/ReadoutCfgText.h"
#include "readout/ReadoutCfg.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

// The text must read back: a host the control file cannot name is refused when it is chosen, and
// nothing is shown or remembered.
TEST(ReadoutCfgTextFlow, TheTextAlwaysReadsBack) {
    struct Case {
        const char* host;
        bool listen;
        bool shown;
    } cases[] = {
        {"192.168.1.10", false, true}, {"192.168.001.010", false, true}, {"", true, true},
        {"::1", false, false},         {"plc.example", false, false},    {"1.2.3", false, false},
    };
    for (const Case& c : cases) {
        test::CScriptedPrompter prompter;
        CAppState app(prompter);
        prompter.onEditConnectSettings = [&](ConnectSettings& s, const ConnectDialogRequest&) {
            s.Type = ConnectSettings::TypeTcp;
            s.tcpIP = c.host;
            s.tcpListenMode = c.listen;
            s.tcpService = "10001";
            return true;
        };
        prompter.messageAnswers = {{0, true}};  // no password question: "Ne"
        auto text = MakeReadoutCfgTextFlow(app);
        EXPECT_EQ(text.has_value(), c.shown) << c.host;
        if (text) {
            test::TempDir dir;
            std::string error;
            ReadoutCfg cfg;
            std::string file = *text;
            file.replace(file.find("1=\"\""), 4, "1=\"a.csv\"");  // the user fills in a path
            EXPECT_TRUE(ReadReadoutCfg(dir.Write("r.cfg", file), error, 1, cfg)) << c.host << ": " << error;
        } else {
            ASSERT_EQ(prompter.MessageTexts().size(), 1u) << c.host;
            EXPECT_EQ(prompter.MessageTexts()[0], ControlFileAddressError(c.host));
            EXPECT_NE(app.cfgTextSettings.tcpIP, c.host) << "nothing is remembered";
        }
    }
}

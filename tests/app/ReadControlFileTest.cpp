// A control file that does not read: "Vybrat" opens the file choice in that file's folder.

#include <gtest/gtest.h>

#include "app/AppState.h"
#include "app/ReadoutRun.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

TEST(ReadControlFile, TheChoiceAfterABrokenFileStartsInItsFolder) {
    test::TempDir dir;
    test::ScopedDataHome home;
    const auto broken = dir.Write("sub/broken.cfg", "nothing a control file holds\n");
    test::CScriptedPrompter p;
    CAppState app(p);
    app.controlFilePath = broken.string();
    p.messageAnswers = {{1, true}};  // "Vybrat"
    p.fileAnswers = {std::nullopt};  // and then the choice is cancelled
    RunReadout(app, {});
    ASSERT_EQ(p.fileDialogs.size(), 1u);
    EXPECT_EQ(p.fileDialogs[0].initial, broken.parent_path());
}

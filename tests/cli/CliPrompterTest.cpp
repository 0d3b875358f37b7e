#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliPrompter.h"

using namespace quillon;

TEST(CliPrompter, MessagesGoOutWithTheirKindAndQuestionsFollowThePolicy) {
    std::ostringstream err;
    cli::CCliPrompter prompter(err, false);
    EXPECT_EQ(prompter.Error("Chybně zadaná adresa ZERoze.").result, 1);
    EXPECT_EQ(prompter.Ask(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", "Konec").result, 0);
    prompter.answerPolicy = [](const cli::Question& q) -> std::optional<int> {
        return q.text.find("zopakovat") != std::string::npos ? std::optional<int>(1) : std::nullopt;
    };
    MessageAnswer again = prompter.Ask(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", "Konec");
    EXPECT_EQ(again.result, 1);
    EXPECT_TRUE(again.closedByButton);
    EXPECT_EQ(err.str(),
              "chyba: Chybně zadaná adresa ZERoze.\n"
              "varování: Pokusit se zopakovat vyčtení ?\n  -> (zavřeno)\n"
              "varování: Pokusit se zopakovat vyčtení ?\n  -> Opakovat\n");
}

TEST(CliPrompter, RunsTheOperationOnAWorkerAndHandsItASink) {
    std::ostringstream err;
    cli::CCliPrompter prompter(err, false);
    struct Param : CDlgProgressParam {
        bool sawSink = false;
    } param;
    prompter.RunWithProgress("čtení...", param, [](CDlgProgressParam* p) {
        auto* self = static_cast<Param*>(p);
        self->sawSink = p->hwnd != nullptr && p->hwnd->IsWindow();
        PostProgress(*p, 50, 100, 0);
        p->ok = 1;
    });
    EXPECT_TRUE(param.sawSink);
    EXPECT_EQ(param.ok, 1);
    EXPECT_EQ(param.hwnd, nullptr);
    EXPECT_EQ(err.str(), "") << "no progress bar when stderr is not a terminal";
}

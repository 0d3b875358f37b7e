/*
 * Tests the command-line prompter that stands in for dialogs: messages are written to an error
 * stream with their kind, answers to questions come from answerPolicy, and without a policy a
 * question counts as closed. The tests also check that an identical answer to the same question
 * twice in a row is refused, that progress work runs with a sink, and that a device choice comes
 * from an option, from typed input or is cancelled.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliPrompter.h"

using namespace quillon;

TEST(CliPrompter, MessagesGoOutWithTheirKindAndQuestionsFollowThePolicy) {
    std::ostringstream err;
    // Output goes to the string stream; the false flag is passed with every prompter in these
    // tests, and the progress test expects no progress output with it.
    cli::CCliPrompter prompter(err, false);
    // An error message with its single button comes back as result 1.
    EXPECT_EQ(prompter.Error("Chybně zadaná adresa ZERoze.").result, 1);
    // With no policy the question is closed without a button, which gives result 0.
    EXPECT_EQ(prompter.Ask(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", "Konec").result, 0);
    // Only questions containing the retry word get button 1; any other question stays unanswered.
    prompter.answerPolicy = [](const cli::Question& q) -> std::optional<int> {
        return q.text.find("zopakovat") != std::string::npos ? std::optional<int>(1) : std::nullopt;
    };
    MessageAnswer again = prompter.Ask(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", "Konec");
    EXPECT_EQ(again.result, 1);
    // An answer from the policy counts as a button press, unlike the closed question above.
    EXPECT_TRUE(again.closedByButton);
    EXPECT_EQ(err.str(),
              "chyba: Chybně zadaná adresa ZERoze.\n"
              "varování: Pokusit se zopakovat vyčtení ?\n  -> (zavřeno)\n"
              "varování: Pokusit se zopakovat vyčtení ?\n  -> Opakovat\n");
}

// A loop that asks again and gets the same answer again never ends without a user: the second
// identical answer is refused as a program error, and the question counts as closed.
TEST(CliPrompter, TheSameQuestionIsNotAnsweredTheSameWayTwiceInARow) {
    std::ostringstream err;
    cli::CCliPrompter prompter(err, false);
    // The policy answers button 1 to everything, so a caller that asks again after each answer
    // would loop without end.
    prompter.answerPolicy = [](const cli::Question&) { return std::optional<int>(1); };
    const std::string fix = "Počet záznamů musí být hodnota z rozsahu 1 až 65535.";
    // The first answer to this error is accepted.
    EXPECT_EQ(prompter.Message(MsgKind::Error, fix, "Opravit", nullptr, nullptr, {}, false).result, 1);
    EXPECT_FALSE(prompter.repeatRefused);
    // The same message with the same answer right after is refused: result 0 and repeatRefused
    // set.
    EXPECT_EQ(prompter.Message(MsgKind::Error, fix, "Opravit", nullptr, nullptr, {}, false).result, 0);
    EXPECT_TRUE(prompter.repeatRefused);
    // Only the first ten characters of the program error text are searched for, so the arguments
    // passed to ProgramErrorText do not matter.
    EXPECT_NE(err.str().find(ProgramErrorText("", 0).substr(0, 10)), std::string::npos) << err.str();
    // Another message in between: a retry with news is no loop.
    cli::CCliPrompter retries(err, false);
    retries.answerPolicy = prompter.answerPolicy;
    // Each retry question follows a different error message, so the answers are never two in a row
    // for the same question.
    for (int i = 0; i < 3; ++i) {
        retries.Error("Čas vypršel");
        EXPECT_EQ(retries.Ask(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", "Konec").result, 1);
    }
    EXPECT_FALSE(retries.repeatRefused);
}

TEST(CliPrompter, RunsTheOperationOnAWorkerAndHandsItASink) {
    std::ostringstream err;
    cli::CCliPrompter prompter(err, false);
    // The extra flag is read after the run to see whether the operation had a live sink.
    struct Param : CDlgProgressParam {
        bool sawSink = false;
    } param;
    prompter.RunWithProgress("čtení...", param, [](CDlgProgressParam* p) {
        auto* self = static_cast<Param*>(p);
        // During the run the param's hwnd points to a sink that reports itself as a window.
        self->sawSink = p->hwnd != nullptr && p->hwnd->IsWindow();
        PostProgress(*p, 50, 100, 0);
        p->ok = 1;
    });
    EXPECT_TRUE(param.sawSink);
    EXPECT_EQ(param.ok, 1);
    // After the run the sink pointer is cleared, so nothing holds it past RunWithProgress.
    EXPECT_EQ(param.hwnd, nullptr);
    // Progress posted with the false flag writes nothing to the stream.
    EXPECT_EQ(err.str(), "") << "no progress bar when stderr is not a terminal";
}

TEST(CliPrompter, TheDeviceChoiceComesFromTheOptionOrTheTerminalOrIsCancelled) {
    // Two device names; typed answers are 1-based, while the returned index is 0-based.
    const std::vector<std::string> devices = {"SIMPLC--1001--QUILLON", "SIMPLC--1002--QUILLON"};
    struct Case {
        std::optional<int> given;  // --usb-index, 0-based
        const char* typed;         // nullptr: no terminal
        // nullopt means cancelled, and -1 means a choice that names no device.
        std::optional<int> answer;
    } cases[] = {
        {1, nullptr, 1}, {5, nullptr, -1}, {std::nullopt, nullptr, std::nullopt},
        {std::nullopt, "2\n", 1}, {std::nullopt, "\n", std::nullopt}, {std::nullopt, "3\n", -1},
        {std::nullopt, "x\n", -1}, {std::nullopt, "", std::nullopt},
    };
    // Each case gets its own stream, input and prompter, so no answer carries over.
    for (const Case& c : cases) {
        std::ostringstream err;
        std::istringstream in(c.typed ? c.typed : "");
        cli::CCliPrompter prompter(err, false);
        prompter.comboChoice = c.given;
        // Without a terminal no input stream is set, and with no option the choice is cancelled.
        if (c.typed) prompter.choiceInput = &in;
        // Index 5 from the option and "3" or "x" from the terminal name no device and give -1; an
        // empty line or end of input cancels.
        EXPECT_EQ(prompter.ComboSelect("Vyber z připojených zařízení", devices, -1), c.answer) << (c.typed ? c.typed : "-");
        // In every case the title and the numbered list of devices are written first.
        EXPECT_EQ(err.str().rfind("informace: Vyber z připojených zařízení\n  1) SIMPLC--1001--QUILLON\n"
                                  "  2) SIMPLC--1002--QUILLON\n", 0), 0u);
    }
}

/*
 * A CPrompter for tests, set up by filling its public queues and callbacks before the code under
 * test runs and checked afterwards through its public record vectors. Simple dialogs take their
 * answers from deques, and dialogs that edit a request in place call std::function hooks. Status,
 * counter and progress updates and error reports are only recorded. The one private member guards
 * postedPercents, which a worker thread fills during RunWithProgress.
 */
#pragma once
// A prompter for tests: answers from queues, records every interaction with its exact text.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/Prompter.h"

namespace quillon::test {

struct RecordedMessage {
    MsgKind kind;
    std::string text;
    std::vector<std::string> buttons;  // labels in order: first, second, third
    std::string title;
    bool noClose = false;
};

class CScriptedPrompter : public CPrompter {
public:
    // Answers are taken in order; a message with no queued answer returns 1 with one button
    // and 0 otherwise (as if closed).
    std::deque<MessageAnswer> messageAnswers;
    // Taken front first like the message answers; an exhausted queue answers with an empty
    // optional.
    std::deque<std::optional<std::filesystem::path>> fileAnswers;
    std::deque<std::optional<std::string>> numberAnswers;
    std::deque<std::optional<int>> comboAnswers;
    std::deque<std::optional<std::uint32_t>> passwordAnswers;
    // An exhausted queue answers true.
    std::deque<bool> meterInfoAnswers;
    // Hooks for the dialogs that edit their request in place; an unset hook answers false and
    // leaves the request untouched.
    std::function<bool(ConnectSettings&, const ConnectDialogRequest&)> onEditConnectSettings;
    std::function<bool(ValueSelectionRequest&)> onSelectValues;
    std::function<bool(ArchiveTimesRequest&)> onArchiveTimes;
    std::function<bool(RecordCountRequest&)> onRecordCount;
    // Called on the worker's behalf while RunWithProgress runs (e.g. to raise cancel).
    std::function<void(CDlgProgressParam&)> onProgressStart;

    // What was shown.
    std::vector<RecordedMessage> messages;
    std::vector<FileDialogSpec> fileDialogs;
    // statusTexts, counterTexts, progressStates and systemErrors are filled by the inline
    // overrides below, and programErrors holds ProgramErrorText of file and line.
    std::vector<std::string> statusTexts, counterTexts, progressTitles, dispTexts, programErrors, systemErrors;
    std::vector<ProgressBarState> progressStates;
    // Filled from RunWithProgress's worker thread under percentMutex_; read it once
    // RunWithProgress has returned.
    std::vector<unsigned> postedPercents;
    std::vector<MeterInfoRequest> meterInfos;
    // What ComboSelect was shown; the preselected index is not kept.
    struct ComboShown {
        std::string text;
        std::vector<std::string> entries;
    };
    std::vector<ComboShown> combos;

    MessageAnswer Message(MsgKind kind, const std::string& text, const std::string& first,
                          const std::string* second, const std::string* third, const std::string& title,
                          bool noClose) override;
    std::optional<std::filesystem::path> OpenFile(const FileDialogSpec& dialog) override;
    std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& dialog) override;
    std::optional<std::string> ChooseNumber(const std::string& title, const std::string& initial) override;
    std::optional<int> ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                   int preselected) override;
    std::optional<std::uint32_t> AskPassword() override;
    // Records the title and text joined by a newline; selectAll is not kept.
    void DispText(const std::string& title, const std::string& text, bool selectAll) override;
    bool MeterInfo(MeterInfoRequest& request) override;
    bool EditConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request) override;
    bool SelectValues(ValueSelectionRequest& request) override;
    bool ArchiveTimes(ArchiveTimesRequest& request) override;
    bool RecordCount(RecordCountRequest& request) override;
    void SetStatus(const std::string& text) override { statusTexts.push_back(text); }
    void SetArchiveCounter(const std::string& text) override { counterTexts.push_back(text); }
    void SetProgress(const ProgressBarState& state) override { progressStates.push_back(state); }
    void RunWithProgress(const std::string& title, CDlgProgressParam& param, ProgressOperation operation) override;
    void ProgramError(const char* file, unsigned line) override;
    void SystemError(const std::string& text) override { systemErrors.push_back(text); }

    // The texts of all messages, for compact assertions.
    std::vector<std::string> MessageTexts() const;

private:
    std::mutex percentMutex_;
};

}  // namespace quillon::test

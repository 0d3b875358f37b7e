#pragma once
// The command line's prompter: messages go to stderr with their kind, questions are answered by
// the command's policy (never by waiting for a keyboard), and long operations show a progress
// bar when stderr is a terminal. Ctrl+C during an operation raises its stop request.

#include <atomic>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/StopHandlers.h"
#include "support/Prompter.h"

namespace quillon::cli {

// Routes Ctrl+C and SIGTERM to a stop request for as long as it lives: the running transfer is
// cancelled and the task is asked to stop, instead of the process dying mid-task.
class InterruptScope {
public:
    // `stopRequest`, when given, is raised at once too (the task's own stop request).
    explicit InterruptScope(std::atomic<int>* stopRequest = nullptr);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    std::atomic<int>* oldTarget_;
    CStopHandlers handlers_;
};
bool InterruptRequested();

struct Question {
    MsgKind kind;
    std::string text;
    std::vector<std::string> buttons;
};

class CCliPrompter : public CPrompter {
public:
    explicit CCliPrompter(std::ostream& err, bool terminal);
    // Prompter on std::cerr; a terminal when stderr is one.
    CCliPrompter();

    // Answers a question with several buttons: 1 first, 0 second, 2 third. Without a policy, or
    // when it returns nullopt, the answer is 0 (as if the message was closed).
    std::function<std::optional<int>(const Question&)> answerPolicy;
    // Paths the command gives for the file dialogs, taken in order.
    std::deque<std::filesystem::path> filePaths;
    std::deque<std::string> numberTexts;
    std::optional<std::uint32_t> password;
    // The choice among several devices: an index given beforehand (--usb-index), else asked on
    // `choiceInput` (stdin when it is a terminal), else none (the choice is cancelled).
    std::optional<int> comboChoice;
    std::istream* choiceInput = nullptr;
    // Raised when the user interrupts (Ctrl+C) while an operation runs.
    std::atomic<int>* stopFlag = nullptr;
    // Set when a message came twice in a row and would have been answered the same way again
    // (a loop that would never end); the second time it was closed instead.
    bool repeatRefused = false;

    MessageAnswer Message(MsgKind kind, const std::string& text, const std::string& first,
                          const std::string* second, const std::string* third, const std::string& title,
                          bool noClose) override;
    std::optional<std::filesystem::path> OpenFile(const FileDialogSpec& dialog) override;
    std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& dialog) override;
    std::optional<std::string> ChooseNumber(const std::string& title, const std::string& initial) override;
    std::optional<int> ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                   int preselected) override;
    std::optional<std::uint32_t> AskPassword() override { return password; }
    void DispText(const std::string& title, const std::string& text, bool selectAll) override;
    bool MeterInfo(MeterInfoRequest& request) override;
    bool EditConnectSettings(ConnectSettings& s, const ConnectDialogRequest& r) override {
        return onEditConnectSettings && onEditConnectSettings(s, r);
    }
    std::function<bool(ConnectSettings&, const ConnectDialogRequest&)> onEditConnectSettings;
    // Where a text for the user goes (stderr when not set).
    std::function<void(const std::string& title, const std::string& text)> onDispText;
    bool SelectValues(ValueSelectionRequest& r) override { return onSelectValues && onSelectValues(r); }
    bool ArchiveTimes(ArchiveTimesRequest& r) override { return onArchiveTimes && onArchiveTimes(r); }
    bool RecordCount(RecordCountRequest& r) override { return onRecordCount && onRecordCount(r); }

    // The command's answers to the add-archive dialogs.
    std::function<bool(ValueSelectionRequest&)> onSelectValues;
    std::function<bool(ArchiveTimesRequest&)> onArchiveTimes;
    std::function<bool(RecordCountRequest&)> onRecordCount;
    void SetStatus(const std::string& text) override;
    void SetArchiveCounter(const std::string& text) override;
    void SetProgress(const ProgressBarState& state) override;
    void RunWithProgress(const std::string& title, CDlgProgressParam& param, ProgressOperation operation) override;
    void ProgramError(const char* file, unsigned line) override;
    void SystemError(const std::string& text) override;

    // Label of a message kind as the command line prints it.
    static const char* KindLabel(MsgKind kind);

private:
    void ClearBar();
    void DrawBar(const std::string& label, unsigned percent, bool error);

    std::ostream& err_;
    bool terminal_;
    bool barShown_ = false;
    std::string status_;
    std::string counter_;
    std::vector<std::string> lastAnswered_;  // kind, text, answer and buttons of the last message
};

}  // namespace quillon::cli

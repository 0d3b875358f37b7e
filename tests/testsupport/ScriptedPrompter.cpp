/*
 * Implements the scripted prompter. Each dialog call appends what it was asked to a public record
 * vector and answers from the front of its queue, or with a fixed default once the queue is empty.
 * Dialogs that edit a request in place go to optional callbacks and answer false when none is set.
 * RunWithProgress runs the operation on a worker thread whose percent posts reach postedPercents
 * under a mutex.
 */
#include "testsupport/ScriptedPrompter.h"

#include <thread>

namespace quillon::test {

namespace {

// Pops and returns the front of the queue, or returns fallback when it is empty, so a test need
// only queue the answers it cares about.
template <class T>
T TakeOr(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// The progress sink handed to the operation: it records each posted percent under the shared
// mutex, because the posts come from the worker thread, and drops the text.
class RecordingSink : public IProgressSink {
public:
    RecordingSink(std::mutex& m, std::vector<unsigned>& out) : m_(m), out_(out) {}
    void PostPercent(unsigned percent, const char*) override {
        std::lock_guard lock(m_);
        out_.push_back(percent);
    }
    bool IsWindow() const override { return true; }

private:
    std::mutex& m_;
    std::vector<unsigned>& out_;
};

}  // namespace

MessageAnswer CScriptedPrompter::Message(MsgKind kind, const std::string& text, const std::string& first,
                                         const std::string* second, const std::string* third,
                                         const std::string& title, bool noClose) {
    // The third label counts only when a second label exists and the third is not empty, so
    // buttons holds one to three labels.
    RecordedMessage m{kind, text, {first}, title, noClose};
    if (second) {
        m.buttons.push_back(*second);
        if (third && !third->empty()) m.buttons.push_back(*third);
    }
    // Counted before m is moved into messages, since the default answer depends on it.
    bool single = m.buttons.size() == 1;
    messages.push_back(std::move(m));
    return TakeOr(messageAnswers, single ? MessageAnswer{1, true} : MessageAnswer{0, false});
}

std::optional<std::filesystem::path> CScriptedPrompter::OpenFile(const FileDialogSpec& dialog) {
    fileDialogs.push_back(dialog);
    return TakeOr(fileAnswers, std::optional<std::filesystem::path>{});
}

std::optional<std::filesystem::path> CScriptedPrompter::SaveFile(const FileDialogSpec& dialog) {
    fileDialogs.push_back(dialog);
    return TakeOr(fileAnswers, std::optional<std::filesystem::path>{});
}

std::optional<std::string> CScriptedPrompter::ChooseNumber(const std::string&, const std::string&) {
    return TakeOr(numberAnswers, std::optional<std::string>{});
}

std::optional<int> CScriptedPrompter::ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                                  int) {
    combos.push_back({text, entries});
    return TakeOr(comboAnswers, std::optional<int>{});
}

std::optional<std::uint32_t> CScriptedPrompter::AskPassword() {
    return TakeOr(passwordAnswers, std::optional<std::uint32_t>{});
}

void CScriptedPrompter::DispText(const std::string& title, const std::string& text, bool) {
    dispTexts.push_back(title + "\n" + text);
}

bool CScriptedPrompter::MeterInfo(MeterInfoRequest& request) {
    meterInfos.push_back(request);
    return TakeOr(meterInfoAnswers, true);
}

bool CScriptedPrompter::EditConnectSettings(ConnectSettings& s, const ConnectDialogRequest& r) {
    return onEditConnectSettings ? onEditConnectSettings(s, r) : false;
}
bool CScriptedPrompter::SelectValues(ValueSelectionRequest& r) { return onSelectValues ? onSelectValues(r) : false; }
bool CScriptedPrompter::ArchiveTimes(ArchiveTimesRequest& r) { return onArchiveTimes ? onArchiveTimes(r) : false; }
bool CScriptedPrompter::RecordCount(RecordCountRequest& r) { return onRecordCount ? onRecordCount(r) : false; }

void CScriptedPrompter::RunWithProgress(const std::string& title, CDlgProgressParam& param,
                                        ProgressOperation operation) {
    progressTitles.push_back(title);
    RecordingSink sink(percentMutex_, postedPercents);
    // The sink lives in this stack frame, so hwnd points at it only for this call and is cleared
    // before the return.
    param.hwnd = &sink;
    // Runs on the calling thread before the worker starts, so whatever it sets in param is visible
    // from the operation's first step.
    if (onProgressStart) onProgressStart(param);
    // The worker captures param and operation by reference, and the immediate join makes the call
    // synchronous for the test.
    std::thread worker([&] { operation(&param); });
    worker.join();
    param.hwnd = nullptr;
}

void CScriptedPrompter::ProgramError(const char* file, unsigned line) {
    programErrors.push_back(ProgramErrorText(file, line));
}

std::vector<std::string> CScriptedPrompter::MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace quillon::test

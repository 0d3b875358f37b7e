/*
 * Serves the command line's prompter. Messages and questions are printed to stderr and answered
 * from values and callbacks the command fills in beforehand, and the file and number dialogs are
 * served from queues. Status and progress are drawn as a one-line bar, but only when stderr is a
 * terminal. Interrupt handling is process-wide: nested InterruptScope objects share a
 * pending-interrupt flag and a pointer to the stop request to raise. RunWithProgress runs the
 * operation on a worker thread while the calling thread waits on a CliProgressSink, redraws the
 * bar, lets thread messages run and turns an interrupt into the operation's cancel flag.
 */
#include "cli/CliPrompter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "support/ThreadMessages.h"

namespace quillon::cli {

namespace {

// Process-wide state shared by every InterruptScope: the pending-interrupt flag, the stop request
// named by the innermost scope that named one, and the number of open scopes.
std::atomic<int> g_interrupted{0};
std::atomic<std::atomic<int>*> g_stopTarget{nullptr};
int g_scopes = 0;

// Raises the pending flag, which InterruptRequested and the RunWithProgress loop poll, and also
// whichever stop request is current at that moment.
void OnInterrupt() {
    g_interrupted.store(1);
    if (std::atomic<int>* target = g_stopTarget.load()) target->store(1);
}

// The handler of a new scope; the outermost one starts with no request pending.
void (*FreshInterrupts())() {
    // Only the outermost scope clears the flag. A nested scope, such as the one RunWithProgress
    // opens inside RunUpload's, keeps an interrupt that came before it pending.
    if (g_scopes++ == 0) g_interrupted.store(0);
    return OnInterrupt;
}

// Hands progress from the worker to the waiting thread. PostPercent and Finish record under the
// mutex and wake the waiter, and open_ goes false once the operation is over, so IsWindow then
// reports the sink as closed.
class CliProgressSink : public IProgressSink {
public:
    void PostPercent(unsigned percent, const char*) override {
        {
            std::lock_guard lock(mutex_);
            percent_ = percent;
            changed_ = true;
        }
        cv_.notify_one();
    }
    bool IsWindow() const override { return open_.load(); }

    void Finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
    }
    // Waits up to `slice` for news; returns false once the operation has finished.
    bool Wait(std::chrono::milliseconds slice, unsigned& percent, bool& changed) {
        std::unique_lock lock(mutex_);
        // Wakes on a new percentage, on the finish, or when the slice runs out. changed_ is reset
        // here, so one post draws the bar only once.
        cv_.wait_for(lock, slice, [&] { return changed_ || done_; });
        percent = percent_;
        changed = changed_;
        changed_ = false;
        return !done_;
    }
    void Close() { open_.store(false); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    unsigned percent_ = 0;
    bool changed_ = false, done_ = false;
    std::atomic<bool> open_{true};
};

}  // namespace

// Keeps the previous target so the destructor can restore it. With no stopRequest, the enclosing
// scope's target stays in force.
InterruptScope::InterruptScope(std::atomic<int>* stopRequest)
    : oldTarget_(g_stopTarget.load()), handlers_(FreshInterrupts()) {
    if (stopRequest) g_stopTarget.store(stopRequest);
}

InterruptScope::~InterruptScope() {
    // Restoring the saved target lets nested scopes unwind in order. Dropping the count lets the
    // next outermost scope reset the flag.
    g_stopTarget.store(oldTarget_);
    --g_scopes;
}

bool InterruptRequested() { return g_interrupted.load() != 0; }

CCliPrompter::CCliPrompter(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

// choiceInput is set only when stdin is a terminal, so ComboSelect never waits on piped input.
CCliPrompter::CCliPrompter() : CCliPrompter(std::cerr, ::isatty(STDERR_FILENO) == 1) {
    if (::isatty(STDIN_FILENO) == 1) choiceInput = &std::cin;
}

const char* CCliPrompter::KindLabel(MsgKind kind) {
    switch (kind) {
        case MsgKind::Error: return "chyba";
        case MsgKind::Notice: return "oznámení";
        case MsgKind::Warning: return "varování";
        case MsgKind::Info: return "informace";
    }
    // Reached only for a value outside the four listed kinds.
    return "";
}

void CCliPrompter::ClearBar() {
    if (barShown_) {
        // A carriage return followed by the ANSI erase-to-end-of-line sequence removes the bar, so
        // the next message starts on a clean line.
        err_ << "\r\033[K" << std::flush;
        barShown_ = false;
    }
}

void CCliPrompter::DrawBar(const std::string& label, unsigned percent, bool error) {
    if (!terminal_) return;
    constexpr unsigned kWidth = 30;
    // The percentage is capped only for the fill: 50% gives 15 '#' and 15 spaces in the 30-wide
    // bar.
    unsigned filled = std::min(percent, 100u) * kWidth / 100;
    err_ << "\r\033[K" << (error ? "[!" : "[") << std::string(filled, '#') << std::string(kWidth - filled, ' ')
         << "] " << percent << "% " << label << std::flush;
    barShown_ = true;
}

MessageAnswer CCliPrompter::Message(MsgKind kind, const std::string& text, const std::string& first,
                                    const std::string* second, const std::string* third, const std::string& title,
                                    bool) {
    ClearBar();
    // A third button is taken only together with a second one, and only when it has text.
    Question q{kind, text, {first}};
    if (second) {
        q.buttons.push_back(*second);
        if (third && !third->empty()) q.buttons.push_back(*third);
    }
    err_ << KindLabel(kind) << ": ";
    if (!title.empty()) err_ << "[" << title << "] ";
    err_ << text << "\n";
    // A single button needs no decision and counts as chosen. Otherwise the policy answers; a
    // missing policy or a nullopt leaves the answer empty and the result 0.
    std::optional<int> answer = q.buttons.size() == 1 ? std::optional<int>(1)
                                : answerPolicy                ? answerPolicy(q)
                                                              : std::nullopt;
    int result = answer.value_or(0);
    // Nobody is there to break a loop that asks the same and gets the same answer: the second
    // time it is a fault of the program, and the question is closed instead.
    std::vector<std::string> asked{std::to_string(static_cast<int>(kind)), text, std::to_string(result)};
    asked.insert(asked.end(), q.buttons.begin(), q.buttons.end());
    // The comparison covers kind, text, result and buttons. Single-button messages are included,
    // so the same notice twice in a row is also refused. Clearing the record lets a third
    // identical message through again.
    if (asked == lastAnswered_) {
        lastAnswered_.clear();
        err_ << std::flush;
        ProgramError(__FILE__, __LINE__);
        repeatRefused = true;
        return {0, false};
    }
    lastAnswered_ = std::move(asked);
    if (q.buttons.size() == 1) {
        err_ << std::flush;
        return {1, true};
    }
    // Result 1 names the first button, 2 the third, and anything else the second. With buttons {A,
    // B} and result 0, the echo is B.
    std::size_t index = result == 1 ? 0 : result == 2 ? 2 : 1;
    // A result that did not come from the policy is echoed as closed, even though it maps to a
    // button.
    if (index < q.buttons.size() && answer) err_ << "  -> " << q.buttons[index] << "\n";
    else err_ << "  -> (zavřeno)\n";
    err_ << std::flush;
    return {result, answer.has_value()};
}

std::optional<std::filesystem::path> CCliPrompter::OpenFile(const FileDialogSpec&) {
    // Both file dialogs draw from the same queue, front first, and ignore the dialog spec. An
    // empty queue means the dialog was cancelled.
    if (filePaths.empty()) return std::nullopt;
    auto p = filePaths.front();
    filePaths.pop_front();
    return p;
}

std::optional<std::filesystem::path> CCliPrompter::SaveFile(const FileDialogSpec& dialog) { return OpenFile(dialog); }

std::optional<std::string> CCliPrompter::ChooseNumber(const std::string& title, const std::string& initial) {
    // With no text queued, the user is told which option supplies the number, and the choice is
    // cancelled.
    if (numberTexts.empty()) {
        ClearBar();
        err_ << KindLabel(MsgKind::Info) << ": " << title << " (" << initial << "): zadejte volbou --archive N\n"
             << std::flush;
        return std::nullopt;
    }
    auto t = numberTexts.front();
    numberTexts.pop_front();
    return t;
}

std::optional<int> CCliPrompter::ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                             int) {
    ClearBar();
    err_ << KindLabel(MsgKind::Info) << ": " << text << "\n";
    for (std::size_t i = 0; i < entries.size(); ++i) err_ << "  " << i + 1 << ") " << entries[i] << "\n";
    // Choices are shown and typed one-based but returned zero-based. -1 reports a choice that is
    // out of range or is not a number.
    const auto inRange = [&](long n) { return n >= 1 && static_cast<std::size_t>(n) <= entries.size(); };
    if (comboChoice) {
        // A preset choice of 2 is shown as 3. It is returned as 2 when there are at least three
        // entries, and as -1 otherwise.
        const long n = *comboChoice + 1L;
        err_ << "  -> " << n << "\n" << std::flush;
        return inRange(n) ? *comboChoice : -1;
    }
    if (!choiceInput) {
        err_ << "  (zvolte --usb-index N)\n" << std::flush;
        return std::nullopt;
    }
    err_ << "  číslo (Enter = storno): " << std::flush;
    std::string line;
    // End of input or a blank line cancels. With four entries, " 3 " returns 2, while "3x" and "7"
    // return -1.
    if (!std::getline(*choiceInput, line) || line.find_first_not_of(" \t\r") == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(line.c_str(), &end, 10);
    const bool number = end != line.c_str() && std::string(end).find_first_not_of(" \t\r") == std::string::npos;
    return number && inRange(n) ? static_cast<int>(n - 1) : -1;
}

void CCliPrompter::DispText(const std::string& title, const std::string& text, bool) {
    ClearBar();
    // When set, onDispText receives the title and text in place of stderr.
    if (onDispText) return onDispText(title, text);
    err_ << title << "\n" << text << "\n" << std::flush;
}

bool CCliPrompter::MeterInfo(MeterInfoRequest& request) {
    ClearBar();
    err_ << request.title << "\n" << request.text << "\n" << std::flush;
    // Only shows the request's texts and accepts the request unchanged.
    return true;
}

void CCliPrompter::SetStatus(const std::string& text) {
    // The status is kept as the bar's label. SetProgress draws nothing while it is empty, and an
    // empty text removes the bar.
    status_ = text;
    if (terminal_ && !text.empty()) DrawBar(counter_.empty() ? text : counter_ + " " + text, 0, false);
    else if (text.empty()) ClearBar();
}

void CCliPrompter::SetArchiveCounter(const std::string& text) { counter_ = text; }

void CCliPrompter::SetProgress(const ProgressBarState& state) {
    if (!terminal_ || status_.empty()) return;
    // A range of zero or below becomes 1, and a position below low counts as 0. For example, low
    // 0, high 200 and pos 50 give 25%. The product is taken in 64 bits, so pos * 100 cannot wrap.
    unsigned range = state.high > state.low ? state.high - state.low : 1;
    unsigned pos = state.pos > state.low ? state.pos - state.low : 0;
    DrawBar(counter_.empty() ? status_ : counter_ + " " + status_,
            static_cast<unsigned>(std::uint64_t{pos} * 100 / range), state.error);
}

void CCliPrompter::RunWithProgress(const std::string& title, CDlgProgressParam& param, ProgressOperation operation) {
    // No stop request is named here, so an enclosing scope's target stays. When this is the
    // outermost scope, an earlier interrupt is forgotten.
    InterruptScope interrupts;
    CliProgressSink sink;
    // The operation reports through param.hwnd, so it must point at the sink until the worker is
    // joined.
    param.hwnd = &sink;
    std::thread worker([&] {
        operation(&param);
        // Finish runs after the operation returns, which ends the wait loop below.
        sink.Finish();
    });
    unsigned percent = 0;
    bool changed = false;
    if (terminal_) DrawBar(title, 0, false);
    // A DDE connection opens its conversation on the worker: it waits for this thread's messages.
    while (sink.Wait(MessageWaitSlice(std::chrono::milliseconds(100)), percent, changed)) {
        LetThreadMessagesRun();
        // An interrupt seen while waiting cancels the transfer and raises the command's stop flag,
        // if one was given. The check runs once per wait slice.
        if (g_interrupted.load()) {
            param.cancel.store(1);
            if (stopFlag) stopFlag->store(1);
        }
        if (changed) DrawBar(title, percent, false);
    }
    // The worker is joined before the sink goes out of scope. Afterwards IsWindow reports false
    // and param no longer refers to the sink.
    worker.join();
    sink.Close();
    param.hwnd = nullptr;
    ClearBar();
}

void CCliPrompter::ProgramError(const char* file, unsigned line) {
    ClearBar();
    err_ << KindLabel(MsgKind::Error) << ": " << ProgramErrorText(file, line) << "\n" << std::flush;
}

void CCliPrompter::SystemError(const std::string& text) {
    ClearBar();
    err_ << KindLabel(MsgKind::Error) << ": " << text << "\n" << std::flush;
}

}  // namespace quillon::cli

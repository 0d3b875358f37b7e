#pragma once
// The GUI's prompter. A task runs on its own thread; every call is carried to the UI thread and
// the task waits there for the answer (a blocking queued call), so a window opened by a task is
// a real modal window and the task sees the answer as it would a scripted one. Calls made on the
// UI thread itself are answered directly.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <type_traits>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "support/Prompter.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace quillon::ui {

// Where the main window shows a read-out's progress.
struct MainProgressView {
    QPointer<QLabel> status;
    QPointer<QLabel> counter;
    QPointer<QProgressBar> bar;
};

class CQtPrompter : public QObject, public CPrompter {
    Q_OBJECT
public:
    explicit CQtPrompter(QWidget* mainWindow = nullptr);

    void SetMainView(const MainProgressView& view) { view_ = view; }

    // While held (the close question is open), the task's windows wait: a call made meanwhile
    // opens its window only after the release, behind nothing.
    void HoldTaskWindows(bool hold);
    // The task is to stop: the running progress window's operation is cancelled, later ones
    // start cancelled, and error messages are no longer shown (the stop caused them).
    void RequestStop();
    bool Stopping() const { return stopping_; }

    MessageAnswer Message(MsgKind kind, const std::string& text, const std::string& first,
                          const std::string* second, const std::string* third, const std::string& title,
                          bool noClose) override;
    std::optional<std::filesystem::path> OpenFile(const FileDialogSpec& dialog) override;
    std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& dialog) override;
    std::optional<std::string> ChooseNumber(const std::string& title, const std::string& initial) override;
    std::optional<int> ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                   int preselected) override;
    std::optional<std::uint32_t> AskPassword() override;
    void DispText(const std::string& title, const std::string& text, bool selectAll) override;
    bool MeterInfo(MeterInfoRequest& request) override;
    bool EditConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request) override;
    bool SelectValues(ValueSelectionRequest& request) override;
    bool ArchiveTimes(ArchiveTimesRequest& request) override;
    bool RecordCount(RecordCountRequest& request) override;
    void SetStatus(const std::string& text) override;
    void SetArchiveCounter(const std::string& text) override;
    void SetProgress(const ProgressBarState& state) override;
    void RunWithProgress(const std::string& title, CDlgProgressParam& param, ProgressOperation operation) override;
    void ProgramError(const char* file, unsigned line) override;
    void SystemError(const std::string& text) override;

    // Runs `f` on the UI thread and returns its result; the calling thread waits (also while
    // the windows are held).
    template <class F>
    auto OnUi(F&& f) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (QThread::currentThread() == thread()) return f();
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        auto finish = [&] {
            std::lock_guard lock(m);
            done = true;
            cv.notify_one();
        };
        auto wait = [&] {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done; });
        };
        if constexpr (std::is_void_v<R>) {
            Deliver([&] { f(), finish(); });
            wait();
        } else {
            R result{};
            Deliver([&] { result = f(), finish(); });
            wait();
            return result;
        }
    }

private:
    // The window a dialog belongs to: the modal window in front, else the main window.
    QWidget* Owner() const;
    // Runs `f` on the UI thread without waiting (main window updates).
    void Post(std::function<void()> f);
    // Runs a window's job on the UI thread, or keeps it until the hold ends.
    void Deliver(std::function<void()> job);
    void RunOrHold(std::function<void()> job);

    QPointer<QWidget> mainWindow_;
    MainProgressView view_;
    bool held_ = false;
    std::deque<std::function<void()>> heldJobs_;
    std::atomic<bool> stopping_{false};
    CDlgProgressParam* runningProgress_ = nullptr;
};

// "Soubory (*.cfg)|*.cfg|Vše (*.*)|*.*||" as a file dialog's filter list.
QString QtFileFilter(const std::string& filter);

}  // namespace quillon::ui

#pragma once
// The GUI's prompter. A task runs on its own thread; every call is carried to the UI thread and
// the task waits there for the answer (a blocking queued call), so a window opened by a task is
// a real modal window and the task sees the answer as it would a scripted one. Calls made on the
// UI thread itself are answered directly.

#include <functional>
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

    // Runs `f` on the UI thread and returns its result; the calling thread waits.
    template <class F>
    auto OnUi(F&& f) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (QThread::currentThread() == thread()) return f();
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(this, [&] { f(); }, Qt::BlockingQueuedConnection);
        } else {
            R result{};
            QMetaObject::invokeMethod(this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    // The window a dialog belongs to: the modal window in front, else the main window.
    QWidget* Owner() const;
    // Runs `f` on the UI thread without waiting (main window updates).
    void Post(std::function<void()> f);

    QPointer<QWidget> mainWindow_;
    MainProgressView view_;
};

// "Soubory (*.cfg)|*.cfg|Vše (*.*)|*.*||" as a file dialog's filter list.
QString QtFileFilter(const std::string& filter);

}  // namespace quillon::ui

/*
 * Implements the prompter for the Qt GUI. Each dialog method wraps its work in OnUi, which runs it
 * directly on the UI thread. From another thread, OnUi queues the work through Deliver and blocks
 * the caller until it is done. Deliver passes jobs to RunOrHold, so while HoldTaskWindows holds
 * them they wait in heldJobs_. Status, counter and bar updates go through Post and never wait.
 * RequestStop sets stopping_, which suppresses error messages and cancels progress operations.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "ui/ComboBoxSelDlg.h"
#include "ui/CustomTreeCtrlDlg.h"
#include "ui/DialogChooseNumber.h"
#include "ui/DialogPictTxtBtn.h"
#include "ui/DlgArchSelNumRec.h"
#include "ui/DlgArchTimeSetup.h"
#include "ui/DlgAskPassword.h"
#include "ui/DlgDispText.h"
#include "ui/DlgDruvMeterInfo.h"
#include "ui/DlgProgress.h"
#include "ui/DlgVrxConnectSettings.h"

namespace quillon::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QString QtFileFilter(const std::string& filter) {
    // Pairs of name and patterns; Qt reads a filter's patterns from the parentheses of its name.
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Reading stops at the first empty name, so the closing "||" ends the list: "Text
    // (*.txt)|*.txt;*.log||" becomes "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The name's own parenthesised part is dropped and rebuilt from the patterns, so the
        // patterns appear only once.
        const QString name = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.trimmed());
    }
    return filters.join(QStringLiteral(";;"));
}

CQtPrompter::CQtPrompter(QWidget* mainWindow) : mainWindow_(mainWindow) {}

QWidget* CQtPrompter::Owner() const {
    // A dialog opened while another modal window is up is parented to that window rather than to
    // the main window.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow_.data();
}

void CQtPrompter::Post(std::function<void()> f) {
    // On the UI thread the update runs at once; from any other thread it is queued to this
    // object's thread and the caller goes on.
    if (QThread::currentThread() == thread()) return f();
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void CQtPrompter::Deliver(std::function<void()> job) {
    // This is always queued, even from the UI thread, so held_ is checked when the job actually
    // runs.
    QMetaObject::invokeMethod(this, [this, job = std::move(job)] { RunOrHold(job); }, Qt::QueuedConnection);
}

void CQtPrompter::RunOrHold(std::function<void()> job) {
    // Held jobs keep their order, and each task that waits on one stays blocked in OnUi until it
    // is released and run.
    if (held_) return heldJobs_.push_back(std::move(job));
    job();
}

void CQtPrompter::HoldTaskWindows(bool hold) {
    held_ = hold;
    if (hold) return;
    // Queued again, so that they open once the code that held them has returned.
    while (!heldJobs_.empty()) {
        Deliver(std::move(heldJobs_.front()));
        heldJobs_.pop_front();
    }
}

void CQtPrompter::RequestStop() {
    stopping_ = true;
    // An operation already running sees cancel set here; RunWithProgress marks later ones itself.
    if (runningProgress_) runningProgress_->cancel = 1;
}

MessageAnswer CQtPrompter::Message(MsgKind kind, const std::string& text, const std::string& first,
                                   const std::string* second, const std::string* third, const std::string& title,
                                   bool noClose) {
    return OnUi([&] {
        // After a stop, an error returns the answer {0, false} without opening a window.
        if (kind == MsgKind::Error && stopping_) return MessageAnswer{0, false};
        // The optional button texts are converted into locals that live through the ShowMessage
        // call and are passed as null when absent.
        const QString s = second ? Q(*second) : QString(), t = third ? Q(*third) : QString();
        return ShowMessage(Owner(), kind, Q(text), Q(first), second ? &s : nullptr, third ? &t : nullptr, Q(title),
                           noClose);
    });
}

namespace {
std::optional<std::filesystem::path> RunFileDialog(QWidget* owner, const FileDialogSpec& request, bool save) {
    QFileDialog dialog(owner, Q(request.title));
    // Qt's own dialog: the same on every desktop, and a test can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog takes any name; an open dialog insists on an existing file only when mustExist
    // is set.
    dialog.setFileMode(save ? QFileDialog::AnyFile : (request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.filter.empty()) dialog.setNameFilter(QtFileFilter(request.filter));
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(Q(request.defaultExt));
    if (!request.initial.empty()) {
        const QString initial = QString::fromStdString(request.initial.string());
        const QFileInfo info(initial);
        // An initial directory opens the dialog there; an initial file opens its directory, if
        // that exists, with the file name preselected.
        if (info.isDir()) {
            dialog.setDirectory(initial);
        } else {
            if (info.dir().exists()) dialog.setDirectory(info.dir());
            dialog.selectFile(info.fileName());
        }
    }
    // Cancelling, or accepting with no file, gives no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}
}  // namespace

std::optional<std::filesystem::path> CQtPrompter::OpenFile(const FileDialogSpec& request) {
    return OnUi([&] { return RunFileDialog(Owner(), request, false); });
}

std::optional<std::filesystem::path> CQtPrompter::SaveFile(const FileDialogSpec& request) {
    return OnUi([&] { return RunFileDialog(Owner(), request, true); });
}

std::optional<std::string> CQtPrompter::ChooseNumber(const std::string& title, const std::string& initial) {
    return OnUi([&]() -> std::optional<std::string> {
        CDialogChooseNumber dialog(Owner());
        dialog.title = Q(title);
        dialog.initialText = Q(initial);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.entered.toStdString();
    });
}

std::optional<int> CQtPrompter::ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                            int preselected) {
    return OnUi([&]() -> std::optional<int> {
        CComboBoxSelDlg dialog(Owner());
        dialog.title = Q(text);
        for (const std::string& e : entries) dialog.entries << Q(e);
        dialog.chosen = preselected;
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen;
    });
}

std::optional<std::uint32_t> CQtPrompter::AskPassword() {
    return OnUi([&]() -> std::optional<std::uint32_t> {
        CDlgAskPassword dialog(*this, Owner());
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.password;
    });
}

void CQtPrompter::DispText(const std::string& title, const std::string& text, bool selectAll) {
    OnUi([&] {
        CDlgDispText dialog(selectAll, Owner());
        dialog.SetText(Q(title), Q(text));
        dialog.exec();
    });
}

bool CQtPrompter::MeterInfo(MeterInfoRequest& request) {
    return OnUi([&] {
        CDlgDruvMeterInfo dialog(request.mode, Q(request.text), Q(request.title), Owner());
        if (dialog.exec() != QDialog::Accepted) return false;
        request.archiveOfValues = dialog.archiveOfValues;
        return true;
    });
}

bool CQtPrompter::EditConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request) {
    return OnUi([&] {
        CDlgVrxConnectSettings dialog(settings, request, *this, Owner());
        return dialog.exec() == QDialog::Accepted;
    });
}

bool CQtPrompter::SelectValues(ValueSelectionRequest& request) {
    return OnUi([&] {
        CCustomTreeCtrlDlg dialog(request, Owner());
        // A tree that could not be filled shows an error box and returns false without opening the
        // dialog.
        if (!dialog.Filled()) {
            ShowMessage(Owner(), MsgKind::Error, QStringLiteral("Chyba inicializace stromu ze souboru."),
                        QStringLiteral("OK"));
            return false;
        }
        return dialog.exec() == QDialog::Accepted;
    });
}

bool CQtPrompter::ArchiveTimes(ArchiveTimesRequest& request) {
    return OnUi([&] {
        CDlgArchTimeSetup dialog(request, *this, Owner());
        return dialog.exec() == QDialog::Accepted;
    });
}

bool CQtPrompter::RecordCount(RecordCountRequest& request) {
    return OnUi([&] {
        CDlgArchSelNumRec dialog(request, Owner());
        return dialog.exec() == QDialog::Accepted;
    });
}

void CQtPrompter::SetStatus(const std::string& text) {
    Post([this, t = Q(text)] {
        if (view_.status) view_.status->setText(t);
    });
}

void CQtPrompter::SetArchiveCounter(const std::string& text) {
    Post([this, t = Q(text)] {
        if (view_.counter) view_.counter->setText(t);
    });
}

void CQtPrompter::SetProgress(const ProgressBarState& state) {
    Post([this, state] {
        QProgressBar* bar = view_.bar;
        if (!bar) return;
        // A high below low is raised to low, giving an empty range rather than an inverted one,
        // and the position is clamped into it: low 0, high 50, pos 80 shows 50.
        bar->setRange(static_cast<int>(state.low), static_cast<int>(std::max(state.high, state.low)));
        bar->setValue(static_cast<int>(std::clamp(state.pos, state.low, std::max(state.high, state.low))));
        bar->setProperty("errorState", state.error);
        QPalette pal = bar->palette();
        // On error the highlight turns red; when error clears it returns to the application
        // palette's colour.
        pal.setColor(QPalette::Highlight, state.error ? QColor(230, 15, 20) : QApplication::palette().color(QPalette::Highlight));
        bar->setPalette(pal);
    });
}

void CQtPrompter::RunWithProgress(const std::string& title, CDlgProgressParam& param, ProgressOperation operation) {
    OnUi([&] {
        CDlgProgress dialog(Owner());
        dialog.title = Q(title);
        dialog.operation = operation;
        dialog.param = &param;
        // A stop requested before this window opens makes the operation start cancelled.
        if (stopping_) param.cancel = 1;
        // The main window's bar follows the progress window's.
        QObject::connect(&dialog, &CDlgProgress::percentPosted, this, [this](unsigned percent) {
            if (!view_.bar) return;
            view_.bar->setRange(0, 100);
            // Percentages above 100 are shown as 100.
            view_.bar->setValue(static_cast<int>(std::min(percent, 100u)));
        });
        // runningProgress_ points at param only while the window is open, so that RequestStop can
        // cancel it.
        runningProgress_ = &param;
        dialog.exec();
        runningProgress_ = nullptr;
    });
}

void CQtPrompter::ProgramError(const char* file, unsigned line) {
    SystemError(ProgramErrorText(file, line));
}

void CQtPrompter::SystemError(const std::string& text) {
    // The box takes the main window's title, or none once the main window is gone.
    OnUi([&] { QMessageBox::critical(Owner(), mainWindow_ ? mainWindow_->windowTitle() : QString(), Q(text)); });
}

}  // namespace quillon::ui

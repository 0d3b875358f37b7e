/*
 * Builds the main window and runs its five tasks on a worker thread, one at a time. A task button
 * calls StartTask, which disables the controls and runs the flow on a QThread against the shared
 * CAppState; TaskEnded re-enables them once the thread has finished. Closing during a task either
 * asks first (while communicating) or goes straight to BeginStopping, which sets stopRequest and
 * tells the prompter to stop; the close is then ignored until TaskEnded calls close() again. The
 * prompter receives the status label, counter and bar, and the flows report progress through it.
 */
#include "ui/AppDlg.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AddArchive.h"
#include "app/ReadoutCfgText.h"
#include "app/ReadoutRun.h"
#include "app/UploadRun.h"
#include "ui/AboutDlg.h"
#include "ui/ArchiveViewDlg.h"
#include "ui/DialogPictTxtBtn.h"
#include "ui/DlgAppSettings.h"
#include "ui/DlgVrxConnectSettings.h"
#include "ui/Pictures.h"
#include "ui/QtPrompter.h"
#include "ui/QtTickSource.h"

namespace quillon::ui {

namespace {
// Makes a task button somewhat taller than the style's hint and wide enough for its widest line; a
// label uses '\n' to split into two lines.
QPushButton* TaskButton(const QString& text) {
    auto* b = new QPushButton(text);
    b->setMinimumHeight(b->sizeHint().height() + 6);
    // Room around the longest line: the style's own padding lets a long label touch the edges.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, b->fontMetrics().horizontalAdvance(line));
    // The 28 pixels leave 14 on each side of the longest line.
    b->setMinimumWidth(widest + 28);
    return b;
}
}  // namespace

CAppDlg::CAppDlg(const std::string& controlFilePath, QWidget* parent)
    : CDialog(parent), prompter_(std::make_unique<CQtPrompter>(this)), ticks_(std::make_unique<CQtTickSource>()) {
    SetMainWindow(this);
    // Created in the body because CAppState takes the prompter, built in the initializer list, by
    // reference.
    state_ = std::make_unique<CAppState>(*prompter_);
    state_->controlFilePath = controlFilePath;
    // The state only borrows the tick source; ticks_ keeps ownership of it.
    state_->tickSource = ticks_.get();
    setWindowTitle(QStringLiteral("Quillon"));
    setWindowIcon(ProgramIcon());

    // The archive type and the settings button.
    auto* typeBox = new QGroupBox(QStringLiteral("Typ archivu"));
    typeRadio_ = new QRadioButton(QStringLiteral("NVK38, údaje z M-Bus"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(typeRadio_);
    settings_ = new QToolButton;
    settings_->setIcon(SettingsIcon());
    settings_->setIconSize(QSize(32, 32));
    settings_->setAutoRaise(false);
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("&Nastavení spojení..."), this, &CAppDlg::OnConnectSettings);
    menu_->addAction(QStringLiteral("&Nastavení CSV..."), this, &CAppDlg::OnCsvSettings);
    // A lambda because OnViewArchive takes a path; the empty default makes it ask for a file.
    menu_->addAction(QStringLiteral("&Zobrazit archiv CSV..."), this, [this] { OnViewArchive(); });
    connect(settings_, &QToolButton::clicked, this, &CAppDlg::ShowSettingsMenu);
    auto* top = new QHBoxLayout;
    top->addWidget(typeBox, 1);
    top->addWidget(settings_, 0, Qt::AlignTop);

    addArchive_ = TaskButton(QStringLiteral("Přidat archiv do souboru nastavení"));
    cfgText_ = TaskButton(QStringLiteral("Získat text řídícího souboru vyčtení"));

    // The actions that talk to the PLC.
    auto* plcBox = new QGroupBox(QStringLiteral("Akce vyžadující propojení s automatem"));
    upload_ = TaskButton(QStringLiteral("Nahrát nastavení archivu do automatu"));
    readout_ = TaskButton(QStringLiteral("Uložit nové\nzáznamy na PC"));
    changes_ = TaskButton(QStringLiteral("Získat záznamy\nzměn měřičů"));
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    status_ = new QLabel(QStringLiteral("progress..."));
    counter_ = new QLabel(QStringLiteral("archiv M/N"));
    counter_->setAlignment(Qt::AlignCenter);
    auto* plc = new QGridLayout(plcBox);
    plc->addWidget(upload_, 0, 0, 1, 2);
    plc->addWidget(readout_, 1, 0);
    plc->addWidget(changes_, 1, 1);
    plc->addWidget(bar_, 2, 0, 1, 2);
    plc->addWidget(status_, 3, 0, 1, 2);
    plc->addWidget(counter_, 4, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(addArchive_);
    layout->addWidget(cfgText_);
    layout->addWidget(plcBox);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The minimum width is the longest label plus a margin, so the fixed-size layout keeps that
    // button on a single line.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Nahrát nastavení archivu do automatu")) + 90);

    connect(addArchive_, &QPushButton::clicked, this, &CAppDlg::OnAddArchive);
    connect(cfgText_, &QPushButton::clicked, this, &CAppDlg::OnCfgText);
    connect(upload_, &QPushButton::clicked, this, &CAppDlg::OnUpload);
    connect(readout_, &QPushButton::clicked, this, &CAppDlg::OnReadout);
    connect(changes_, &QPushButton::clicked, this, &CAppDlg::OnChanges);
    // Type 1 is the only archive type offered; InitDialog sets the same value.
    connect(typeRadio_, &QRadioButton::clicked, this, [this] { state_->archiveType = 1; });
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CAppDlg::OnAbout);

    // From here on the flows' status texts, counter and progress go to these widgets.
    prompter_->SetMainView({status_, counter_, bar_});
    InitDialog();
}

// The thread is told to stop and then waited for, because it uses state_ and the prompter, which
// are destroyed after this body.
CAppDlg::~CAppDlg() {
    if (task_) {
        state_->stopRequest = 1;
        task_->wait();
    }
    // Cleared only while it still points to this window, so a later main window stays registered.
    if (MainWindow() == this) SetMainWindow(nullptr);
}

void CAppDlg::InitDialog() {
    RemoveDefaultButton();
    // The placeholder texts set in the constructor are cleared here.
    counter_->clear();
    state_->LoadSettings();
    status_->clear();
    typeRadio_->setChecked(true);
    state_->archiveType = 1;
}

// Maps a task identifier to its button; an unknown identifier gives nullptr.
QPushButton* CAppDlg::Button(int id) const {
    switch (id) {
        case IdAddArchive: return addArchive_;
        case IdCfgText: return cfgText_;
        case IdUpload: return upload_;
        case IdReadout: return readout_;
        case IdChanges: return changes_;
        default: return nullptr;
    }
}

// The archive type and the settings button are included, since their actions change state that a
// running task uses.
void CAppDlg::SetTaskButtonsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{addArchive_, cfgText_, upload_, readout_, changes_, typeRadio_, settings_})
        w->setEnabled(enabled);
}

void CAppDlg::StartTask(std::function<void()> task) {
    // Only one task runs at a time; a second start is ignored.
    if (task_) return;
    SetTaskButtonsEnabled(false);
    // The thread holds the moved function; TaskEnded deletes the thread object.
    task_ = QThread::create(std::move(task));
    task_->setObjectName(QStringLiteral("task"));
    // finished is emitted on the worker thread, so this queued connection runs TaskEnded on the
    // window's thread, where it may touch widgets.
    connect(task_, &QThread::finished, this, &CAppDlg::TaskEnded);
    task_->start();
}

void CAppDlg::TaskEnded() {
    // finished comes while the thread is still winding down; wait returns once it has really
    // ended, so the delete is safe to do after it.
    task_->wait();
    delete task_;
    task_ = nullptr;
    if (closeQuestion_) closeQuestion_->done(QDialog::Rejected);  // nothing left to interrupt
    // A close that was waiting for the task now goes through: closeEvent finds no task and
    // accepts.
    if (closeWhenDone_) {
        Q_EMIT taskFinished();
        close();
        return;
    }
    SetTaskButtonsEnabled(true);
    Q_EMIT taskFinished();
}

void CAppDlg::OnReadout() {
    // Empty options run the value-record read-out; OnChanges sets changeMode for change records.
    StartTask([this] { RunReadout(*state_, {}); });
}

void CAppDlg::OnChanges() {
    StartTask([this] {
        ReadoutRunOptions options;
        options.changeMode = true;
        RunReadout(*state_, options);
    });
}

void CAppDlg::OnUpload() {
    StartTask([this] { UploadArchiveSettings(*state_); });
}

void CAppDlg::OnAddArchive() {
    StartTask([this] { AddArchive(*state_); });
}

void CAppDlg::OnCfgText() {
    StartTask([this] { MakeReadoutCfgTextFlow(*state_); });
}

void CAppDlg::ShowSettingsMenu() { menu_->popup(settings_->mapToGlobal(QPoint(0, 0))); }

void CAppDlg::OnConnectSettings() {
    // Refused while a task runs, because the connection settings are part of the state that the
    // task uses.
    if (task_) return;
    ConnectDialogRequest request;
    request.title = "Spojení na automat s archivy";
    request.tcpAllowed = request.usbAllowed = true;
    CDlgVrxConnectSettings dialog(state_->connectSettings, request, *prompter_, this);
    // Saved only when the dialog was confirmed and the chosen connection type is below TypeNone.
    if (dialog.exec() == QDialog::Accepted && state_->connectSettings.Type < ConnectSettings::TypeNone)
        SaveConnectSettings(state_->connectSettings, *prompter_);
}

void CAppDlg::OnViewArchive(const QString& path) {
    QString file = path;
    if (file.isEmpty()) {
        FileDialogSpec dialog;
        dialog.title = "Zobrazit archiv CSV";
        dialog.filter = "CSV soubory (*.csv)|*.csv||";
        dialog.defaultExt = "csv";
        dialog.mustExist = true;
        const auto chosen = prompter_->OpenFile(dialog);
        if (!chosen) return;
        file = QString::fromStdString(chosen->string());
    }
    // Parented to this window, so Qt deletes it together with this window at the latest; it is
    // shown without blocking, and several viewers can be open at once.
    auto* viewer = new CArchiveViewDlg(this);
    viewer->show();
    viewer->Open(file);
}

void CAppDlg::OnCsvSettings() {
    if (task_) return;
    CDlgAppSettings dialog(state_->appSettings, *prompter_, this);
    dialog.exec();
}

void CAppDlg::OnAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

void CAppDlg::contextMenuEvent(QContextMenuEvent* event) {
    // No menu once the window is closing.
    if (closeWhenDone_) return;
    // The window manager's menu of the caption is not ours to extend; the About item is here.
    QMenu menu(this);
    menu.addAction(QStringLiteral("&O programu..."), this, &CAppDlg::OnAbout);
    menu.exec(event->globalPos());
}

void CAppDlg::closeEvent(QCloseEvent* event) {
    // The first close during a task asks while the task communicates and otherwise begins stopping
    // at once.
    if (task_ && !closeWhenDone_) {
        if (state_->communicating && !AskClose()) {
            event->ignore();
            return;
        }
        // task_ is checked again because the task may have ended while the question was open; if
        // AskClose already began stopping, BeginStopping returns early.
        if (task_) BeginStopping();
    }
    // The close waits for the task; TaskEnded calls close() again because closeWhenDone_ is set.
    if (task_) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::closeEvent(event);
}

bool CAppDlg::AskClose() {
    // The task's windows wait behind the question; a task that ends meanwhile answers it.
    prompter_->HoldTaskWindows(true);
    QApplication::beep();
    CDialogPictTxtBtn question(this);
    const QString no = QStringLiteral("Ne");
    ConfigureMessage(question, MsgKind::Warning, QStringLiteral("Probíhá komunikace s automatem, opravdu zavřít ?"),
                     QStringLiteral("Ano"), &no, nullptr, {}, true);
    // Published so that TaskEnded can dismiss the question; cleared right after, because the
    // dialog is a local.
    closeQuestion_ = &question;
    question.exec();
    closeQuestion_ = nullptr;
    // A task that ended during the question counts as yes, since nothing is left to interrupt.
    const bool close = !task_ || question.result == 1;
    // The stop is requested before the held windows go on, so that they see it.
    if (close && task_) BeginStopping();
    prompter_->HoldTaskWindows(false);
    return close;
}

void CAppDlg::BeginStopping() {
    // Runs only once; later calls do nothing.
    if (closeWhenDone_) return;
    // Both the shared state's flag and the prompter are told to stop.
    state_->stopRequest = 1;
    closeWhenDone_ = true;
    prompter_->RequestStop();
    // The task's own status texts would hide that the window is closing.
    prompter_->SetMainView({nullptr, nullptr, bar_});
    status_->setText(QStringLiteral("Ukončování komunikace s automatem..."));
    // Kept disabled because TaskEnded closes the window instead of enabling the buttons again when
    // closeWhenDone_ is set.
    SetTaskButtonsEnabled(false);
}

}  // namespace quillon::ui

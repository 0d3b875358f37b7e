#pragma once
// The main window: the archive type, the task buttons, the settings menu and the progress of a
// read-out. Every task runs on a task thread of its own; while it runs the task buttons are
// disabled, and closing asks first when the task talks to the PLC.

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "app/AppState.h"
#include "ui/Dialog.h"

class QLabel;
class QString;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QToolButton;

namespace quillon::ui {

class CQtPrompter;
class CQtTickSource;

class CAppDlg : public CDialog {
    Q_OBJECT
public:
    // Control identifiers of the main window.
    enum Id { IdAddArchive = 1004, IdCfgText = 1006, IdUpload = 1009, IdReadout = 1005, IdChanges = 1083,
              IdSettings = 1084, IdArchiveType = 1003 };

    explicit CAppDlg(const std::string& controlFilePath, QWidget* parent = nullptr);
    ~CAppDlg() override;

    CAppState& State() { return *state_; }
    CQtPrompter& Prompter() { return *prompter_; }
    QPushButton* Button(int id) const;
    QToolButton* SettingsButton() const { return settings_; }
    QRadioButton* ArchiveTypeRadio() const { return typeRadio_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QLabel* StatusLine() const { return status_; }
    QLabel* ArchiveCounter() const { return counter_; }
    QMenu* SettingsMenu() const { return menu_; }
    bool TaskRunning() const { return task_ != nullptr; }
    bool Closing() const { return closeWhenDone_; }

    // Loads the settings and selects the archive type, as the window does when it opens.
    void InitDialog();

    void OnAddArchive();
    void OnReadout();
    void OnChanges();
    void OnUpload();
    void OnCfgText();
    void OnConnectSettings();
    void OnCsvSettings();
    // The archive viewer on a CSV file the user picks (or on `path` when given).
    void OnViewArchive(const QString& path = {});
    void OnAbout();
    // Runs `task` on the task thread; the task buttons stay disabled until it has ended.
    void StartTask(std::function<void()> task);

Q_SIGNALS:
    void taskFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TaskEnded();
    void SetTaskButtonsEnabled(bool enabled);
    void ShowSettingsMenu();
    // The close question while the task talks to the PLC; true to close.
    bool AskClose();
    // Asks the task to stop and shows that the window closes when it has.
    void BeginStopping();

    std::unique_ptr<CQtPrompter> prompter_;
    std::unique_ptr<CAppState> state_;
    std::unique_ptr<CQtTickSource> ticks_;
    QRadioButton* typeRadio_;
    QToolButton* settings_;
    QMenu* menu_;
    QPushButton *addArchive_, *cfgText_, *upload_, *readout_, *changes_;
    QProgressBar* bar_;
    QLabel *status_, *counter_;
    QThread* task_ = nullptr;
    bool closeWhenDone_ = false;
    QPointer<QDialog> closeQuestion_;
};

}  // namespace quillon::ui

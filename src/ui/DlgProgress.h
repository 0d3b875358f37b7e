#pragma once
// The modal progress window of a background operation: the operation runs on a worker thread
// while the window shows the percentages it posts. The window never ends the work itself: Cancel
// (or Alt+F4 when there is no Cancel button) only raises the operation's `cancel`, and the window
// closes when the operation has returned.

#include <atomic>
#include <memory>
#include <thread>

#include "support/DlgProgressParam.h"
#include "ui/DialogPositionable.h"

class QPushButton;

namespace quillon::ui {

class CStaticProgress;
class ProgressSink;

class CDlgProgress : public CDialogPositionable {
    Q_OBJECT
public:
    explicit CDlgProgress(QWidget* parent = nullptr);
    ~CDlgProgress() override;

    ProgressOperation operation = nullptr;
    CDlgProgressParam* param = nullptr;
    QString title;                 // empty keeps the window's empty caption
    unsigned initialPercent = 0;
    QString initialText;           // shown instead of the percentage until the first post
    bool noCancelButton = true;

    int exec() override;
    // Takes the operation into the window (caption, bar, size); false when there is nothing to run.
    bool Open();

    CStaticProgress* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }
    bool Started() const { return started_; }

Q_SIGNALS:
    void percentPosted(unsigned percent, QString text, bool hasText);
    void operationDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:

    void StartWork();
    void Completion();
    void RaiseCancel();

    CStaticProgress* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool started_ = false;
    std::thread worker_;
    std::shared_ptr<ProgressSink> sink_;
};

}  // namespace quillon::ui

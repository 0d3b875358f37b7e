#include "ui/DlgProgress.h"

#include <mutex>

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/StaticProgress.h"

namespace quillon::ui {

// The window as the worker sees it: posts are forwarded to the window while it exists and
// dropped after it has gone. Thread-safe.
class ProgressSink : public IProgressSink {
public:
    explicit ProgressSink(CDlgProgress* dialog) : dialog_(dialog) {}

    void PostPercent(unsigned percent, const char* text) override {
        std::lock_guard lock(mutex_);
        if (!dialog_) return;
        Q_EMIT dialog_->percentPosted(percent, text ? QString::fromUtf8(text) : QString(), text != nullptr);
    }
    bool IsWindow() const override {
        std::lock_guard lock(mutex_);
        return dialog_ != nullptr;
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        dialog_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    CDlgProgress* dialog_;
};

CDlgProgress::CDlgProgress(QWidget* parent) : CDialogPositionable(parent) {
    // Signals from the worker arrive queued on the window's thread.
    connect(this, &CDlgProgress::percentPosted, this,
            [this](unsigned percent, const QString& text, bool hasText) { bar_->SetPos(percent, hasText ? &text : nullptr); },
            Qt::QueuedConnection);
    connect(this, &CDlgProgress::operationDone, this, &CDlgProgress::Completion, Qt::QueuedConnection);

    bar_ = new CStaticProgress;
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CDlgProgress::RaiseCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 18, 11, 11);
    layout->setSpacing(14);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

CDlgProgress::~CDlgProgress() {
    if (sink_) sink_->Detach();
    if (worker_.joinable()) worker_.join();  // never left behind, whatever path ended the window
}

bool CDlgProgress::Open() {
    if (!operation || !param) return false;
    sink_ = std::make_shared<ProgressSink>(this);
    param->hwnd = sink_.get();
    if (!title.isEmpty()) setWindowTitle(title);
    if (!initialText.isEmpty())
        bar_->SetPos(initialPercent, &initialText);
    else if (initialPercent != 0)
        bar_->SetPos(initialPercent, nullptr);
    else
        bar_->percent = 0;
    const QSize full = sizeHint().expandedTo(QSize(270, 0));
    if (noCancelButton) {
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        // Shorter by the button's height, and lower by half of it, so the bar stays in place.
        const int h = cancel_->sizeHint().height();
        cancel_->hide();
        setFixedSize(full.width(), full.height() - h);
        anchor.ry() += h / 2;
    } else {
        setFixedSize(full);
    }
    return true;
}

int CDlgProgress::exec() {
    if (!Open()) return QDialog::Rejected;
    return CDialogPositionable::exec();
}

void CDlgProgress::showEvent(QShowEvent* event) {
    CDialogPositionable::showEvent(event);
    if (started_) return;  // a second show starts nothing
    started_ = true;
    StartWork();
}

void CDlgProgress::StartWork() {
    if (operation && param && !worker_.joinable()) {
        try {
            worker_ = std::thread([this] {
                operation(param);
                Q_EMIT operationDone();
            });
            return;
        } catch (const std::system_error&) {
        }
    }
    // Nothing to run, or no thread: close at once.
    QTimer::singleShot(0, this, &CDlgProgress::Completion);
}

void CDlgProgress::Completion() {
    if (worker_.joinable()) worker_.join();
    if (sink_) sink_->Detach();
    if (param) param->hwnd = nullptr;
    done(param && param->ok ? QDialog::Accepted : QDialog::Rejected);
}

void CDlgProgress::RaiseCancel() {
    if (param) param->cancel = 1;
}

void CDlgProgress::reject() { RaiseCancel(); }

void CDlgProgress::closeEvent(QCloseEvent* event) {
    // Alt+F4 or Close: a stop request, never the end of the window.
    event->ignore();
    RaiseCancel();
}

}  // namespace quillon::ui

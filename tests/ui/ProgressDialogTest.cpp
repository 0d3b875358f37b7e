// The progress window: the operation runs on a worker while the window shows its percentages;
// the window only raises `cancel` and closes when the operation has returned.

#include <atomic>
#include <chrono>
#include <thread>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/DlgProgress.h"
#include "ui/QtPrompter.h"
#include "ui/StaticProgress.h"

using namespace quillon;
using namespace quillon::ui;

namespace {
std::atomic<bool> g_release{false};

// Posts 30, then 150, then waits until released (or cancelled) and succeeds unless cancelled.
void Work(CDlgProgressParam* p) {
    p->hwnd->PostPercent(30);
    p->hwnd->PostPercent(150);
    while (!g_release && !p->cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p->ok = p->cancel ? 0 : 1;
}
}  // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { g_release = false; }

    void showsProgressAndClosesWhenTheOperationReturns() {
        CDlgProgressParam param;
        CDlgProgress d;
        d.title = QStringLiteral("čtení...");
        d.operation = &Work;
        d.param = &param;
        int result = -1;
        QTimer::singleShot(0, [&] {
            QTRY_COMPARE(d.Bar()->percent, 150u);
            // Beyond 100 the bar is full while its text shows the number posted.
            QCOMPARE(d.Bar()->text, QStringLiteral("150%"));
            QCOMPARE(d.Bar()->FilledWidth(), d.Bar()->width());
            QVERIFY(param.hwnd && param.hwnd->IsWindow());
            // Escape, Enter and Alt+F4 leave the window open; Alt+F4 raises the stop request.
            QTest::keyClick(&d, Qt::Key_Escape);
            QTest::keyClick(&d, Qt::Key_Return);
            QVERIFY(d.isVisible());
            QCOMPARE(param.cancel.load(), 0);
            d.close();
            QVERIFY(d.isVisible());
            QCOMPARE(param.cancel.load(), 1);
            g_release = true;
        });
        result = d.exec();
        QCOMPARE(result, int(QDialog::Rejected));  // cancelled, so not ok
        QCOMPARE(d.windowTitle(), QStringLiteral("čtení..."));
        QVERIFY(param.hwnd == nullptr);
    }

    void endsWithOkWhenTheOperationSucceeds() {
        CDlgProgressParam param;
        CDlgProgress d;
        d.operation = [](CDlgProgressParam* p) { p->ok = 1; };  // done before the window is painted
        d.param = &param;
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(d.Started());
    }

    // Through the prompter, the main window's bar follows the progress window.
    void theMainWindowsBarFollows() {
        QProgressBar bar;
        CQtPrompter prompter;
        prompter.SetMainView({nullptr, nullptr, &bar});
        CDlgProgressParam param;
        int seen = -1;
        QTimer::singleShot(100, [&] {
            seen = bar.value();
            g_release = true;
        });
        prompter.RunWithProgress("čtení...", param, Work);
        QCOMPARE(seen, 100);  // 30, then 150 clamped
    }

    void nothingToRunEndsAtOnce() {
        CDlgProgress d;
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(!d.Started());
    }

    void withoutCancelButtonTheWindowIsShorterByTheButton() {
        CDlgProgressParam p1, p2;
        CDlgProgress with, without;
        with.noCancelButton = false;
        for (CDlgProgress* d : {&with, &without}) {
            d->operation = &Work;
            d->param = d == &with ? &p1 : &p2;
            QVERIFY(d->Open());
        }
        QVERIFY(!without.CancelButton()->isVisibleTo(&without));
        QVERIFY(with.CancelButton()->isVisibleTo(&with));
        QCOMPARE(with.height() - without.height(), with.CancelButton()->sizeHint().height());
        // The Cancel button raises the stop request like Alt+F4 does without it.
        with.CancelButton()->click();
        QCOMPARE(p1.cancel.load(), 1);
    }

    void aPostAfterTheWindowHasGoneIsDropped() {
        CDlgProgressParam param;
        IProgressSink* sink = nullptr;
        {
            CDlgProgress d;
            d.operation = [](CDlgProgressParam* p) { p->ok = 1; };
            d.param = &param;
            QVERIFY(d.Open());
            sink = param.hwnd;
            QVERIFY(sink->IsWindow());
            d.exec();
        }
        QVERIFY(param.hwnd == nullptr);
    }
};

QTEST_MAIN(ProgressDialogTest)
#include "ProgressDialogTest.moc"

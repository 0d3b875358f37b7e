// Closing the main window while its task talks to the PLC: the question holds the task's windows
// back, a task that ends meanwhile takes the question away, and "Ano" shows that the window is
// stopping and closes it once the task has ended, without an error on the way.

#include <atomic>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ModalScript.h"
#include "testsupport/TempDir.h"
#include "ui/AppDlg.h"
#include "ui/QtPrompter.h"

using namespace quillon;
using namespace quillon::ui;

namespace {
const QString kQuestion = QStringLiteral("Probíhá komunikace s automatem, opravdu zavřít ?");

CDialogPictTxtBtn* OpenMessage() { return qobject_cast<CDialogPictTxtBtn*>(QApplication::activeModalWidget()); }

void Wait(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
}  // namespace

class CloseQuestionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ScopedDataHome> home;

    // A main window with a task that talks to the PLC until `go`, then runs `then`.
    std::unique_ptr<CAppDlg> Window(std::atomic<bool>& go, std::function<void(CAppDlg&)> then) {
        auto w = std::make_unique<CAppDlg>(std::string());
        w->show();
        CAppDlg* self = w.get();
        w->StartTask([self, &go, then] {
            self->State().communicating = true;
            Wait(go);
            then(*self);
            self->State().communicating = false;
        });
        for (int i = 0; i < 200 && !w->State().communicating; ++i) QTest::qWait(10);
        return w;
    }

private Q_SLOTS:
    void init() { home = std::make_unique<test::ScopedDataHome>(); }
    void cleanup() { home.reset(); }

    void theTasksWindowsWaitBehindTheQuestion() {
        std::atomic<bool> go{false};
        auto w = Window(go, [](CAppDlg& d) { d.Prompter().Notice("Vyčítání archivu ukončeno, nové záznamy uloženy."); });
        bool stayedInFront = false;
        uitest::ModalScript script;
        script.answerUnexpected = false;
        script.On<CDialogPictTxtBtn>([&](CDialogPictTxtBtn& question) {
            script.messages << question.text;
            go = true;  // the task asks for its window now
            QTimer::singleShot(300, &question, [&] {
                stayedInFront = OpenMessage() == &question;  // the task's window waits
                script.answerUnexpected = true;              // from now on: the task's message
                question.Buttons().back()->click();          // "Ne"
            });
        });
        w->close();  // the task's message comes after the answer; the script presses its OK
        QTRY_VERIFY(!w->TaskRunning());
        QVERIFY(stayedInFront);
        QCOMPARE(script.messages, (QStringList{kQuestion, QStringLiteral("Vyčítání archivu ukončeno, nové záznamy uloženy.")}));
        QVERIFY(w->isVisible());
        QVERIFY(w->Button(CAppDlg::IdReadout)->isEnabled());
    }

    void aTaskThatEndsClosesTheQuestion() {
        std::atomic<bool> go{false};
        auto w = Window(go, [](CAppDlg&) {});
        uitest::ModalScript script;
        script.answerUnexpected = false;
        script.On<CDialogPictTxtBtn>([&](CDialogPictTxtBtn& question) {
            script.messages << question.text;
            go = true;  // nobody answers: the question goes with the task
        });
        w->close();
        QCOMPARE(script.messages, QStringList{kQuestion});
        QTRY_VERIFY(!w->TaskRunning());
        QVERIFY(!OpenMessage());
        QTRY_VERIFY(!w->isVisible());  // closed, as the user asked
    }

    void yesShowsTheStopAndClosesWhenTheTaskEnds() {
        std::atomic<bool> go{false};
        std::atomic<int> stopSeen{0};
        auto w = Window(go, [&](CAppDlg& d) {
            stopSeen = d.State().stopRequest.load();
            // What a stopped transfer reports is not shown.
            d.Prompter().Error("Spojení bylo přerušeno.");
        });
        {
            uitest::ModalScript yes;
            yes.Press(QStringLiteral("Ano"));
            w->close();
            QCOMPARE(yes.messages, QStringList{kQuestion});
        }
        QVERIFY(w->isVisible());  // the task still runs
        QVERIFY(w->Closing());
        QVERIFY(!w->StatusLine()->text().isEmpty());
        for (int id : {CAppDlg::IdAddArchive, CAppDlg::IdCfgText, CAppDlg::IdUpload, CAppDlg::IdReadout, CAppDlg::IdChanges})
            QVERIFY(!w->Button(id)->isEnabled());
        uitest::ModalScript after;
        go = true;
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(stopSeen.load(), 1);
        QVERIFY2(after.messages.isEmpty(), qPrintable(after.messages.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(CloseQuestionTest)
#include "CloseQuestionTest.moc"

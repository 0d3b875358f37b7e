// The GUI's prompter carries a task's calls to the UI thread and back; the keep-alive tick runs
// on a thread of its own; the command line names the control file; the main window's keys and
// closing when nothing talks to the PLC.

#include <atomic>
#include <future>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ModalScript.h"
#include "device/KVDevConnTimer.h"
#include "device/KVDev.h"
#include "device/OpenConnection.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "ui/AboutDlg.h"
#include "ui/AppDlg.h"
#include "ui/ComboBoxSelDlg.h"
#include "ui/CommandLine.h"
#include "ui/QtPrompter.h"
#include "ui/QtTickSource.h"

using namespace quillon;
using namespace quillon::ui;

class QtPrompterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A task on its own thread calls the prompter's status, counter, progress, Ask and
    // ComboSelect, while the script answers on the UI thread. The test then checks that each
    // answer reached the task and that the main view's labels and bar were updated. Ask gives
    // result 0 for the second button, as the message dialog maps OK to 1 and the second button to
    // 0.
    void aTaskThreadWaitsForTheAnswerOfARealWindow() {
        QWidget main;
        QLabel status, counter;
        QProgressBar bar;
        CQtPrompter prompter(&main);
        prompter.SetMainView({&status, &counter, &bar});
        // The script exists before the task starts, so its timer is already polling when the first
        // window opens. Its steps are used in order, so the message step must come before the
        // combo step, as the task's calls do.
        uitest::ModalScript script;
        script.Press(QStringLiteral("Ne"));
        script.On<CComboBoxSelDlg>([](CComboBoxSelDlg& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Vyber z připojených zařízení"));
            QCOMPARE(d.Combo()->count(), 2);
            d.Combo()->setCurrentIndex(1);
            d.OkButton()->click();
        });
        // It starts true, so the check after the task only passes if the task really ran and
        // recorded a thread other than the UI thread.
        std::atomic<bool> onUiThread{true};
        auto task = std::async(std::launch::async, [&] {
            onUiThread = QThread::currentThread() == qApp->thread();
            prompter.SetStatus("čtení záznamů archivu...");
            prompter.SetArchiveCounter("archiv 1/2");
            prompter.SetProgress({0, 200, 50, true});
            const std::string no = "Ne";
            // The cast makes the call through the CPrompter reference rather than the derived
            // class.
            const MessageAnswer a = static_cast<CPrompter&>(prompter).Ask(MsgKind::Warning, "Pokračovat ?", "Ano", no);
            const auto choice = prompter.ComboSelect("Vyber z připojených zařízení", {"A--0001--x", "B--0002--y"}, -1);
            return std::pair{a, choice};
        });
        // QTRY keeps the event loop turning while it waits. The UI thread must keep serving the
        // task's calls and the script's timer. A blocking task.get() here would stop both.
        QTRY_VERIFY_WITH_TIMEOUT(task.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
        const auto [answer, choice] = task.get();
        QVERIFY(!onUiThread);
        QCOMPARE(answer.result, 0);
        QVERIFY(answer.closedByButton);
        // Index 1 is the second device, the one the script picked before pressing OK.
        QCOMPARE(choice, std::optional<int>(1));
        QCOMPARE(script.messages, QStringList{QStringLiteral("Pokračovat ?")});
        QCOMPARE(status.text(), QStringLiteral("čtení záznamů archivu..."));
        QCOMPARE(counter.text(), QStringLiteral("archiv 1/2"));
        QCOMPARE(bar.maximum(), 200);
        QCOMPARE(bar.value(), 50);
        QCOMPARE(bar.palette().color(QPalette::Highlight), QColor(230, 15, 20));
    }

    // Opens a TCP connection to the simulated PLC. While a _kvdev_conn_timer exists, its timer
    // must be running in the tick source and the simulator must serve at least one more frame.
    // Once it is destroyed, the timer must stop and no further frame may arrive.
    void theKeepAliveTickReachesAnIdleConnection() {
        plcsim::PlcSim sim{plcsim::SimConfig{}};
        sim.Start();
        ConnectSettings cs;
        cs.Type = ConnectSettings::TypeTcp;
        cs.tcpIP = "127.0.0.1";
        cs.tcpPortNumber = sim.Port();
        cs.tcpPort = cs.tcpService = std::to_string(sim.Port());
        test::CScriptedPrompter p;
        std::unique_ptr<CKVDev> dev;
        std::string error;
        QVERIFY2(OpenConnection(error, p, cs, dev), error.c_str());
        CQtTickSource source;
        const auto before = sim.FramesServed();
        {
            // The idle function returns 1 << 40 = 1099511627776 on every call, so each tick sees
            // the same idle time.
            _kvdev_conn_timer scope(dev.get(), &source, [] { return std::int64_t{1} << 40; });  // long idle
            QVERIFY(source.Running(_kvdev_conn_timer::kTimerId));
            QTRY_VERIFY_WITH_TIMEOUT(sim.FramesServed() > before, 3000);
        }
        QVERIFY(!source.Running(_kvdev_conn_timer::kTimerId));
        const auto after = sim.FramesServed();
        // After the scope ends, 1300 ms gives any tick that still ran time to send a frame. The
        // frame count must stay where it was just after destruction.
        QTest::qWait(1300);
        QCOMPARE(sim.FramesServed(), after);
    }

    void commandLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("controlFile");
        // Quotes keep a path containing a blank as one argument, and the first argument becomes
        // the control file.
        QTest::newRow("quoted path with blanks") << "\"C:\\Archivy\\vycteni 1.cfg\" druhy.cfg"
                                                 << "C:\\Archivy\\vycteni 1.cfg";
        // A tab and the \x01 byte both act as separators, so the leading ones produce no argument.
        QTest::newRow("tabs and control characters separate") << "\t\x01 a.cfg\tb.cfg" << "a.cfg";
        QTest::newRow("empty quotes are skipped") << "\"\" a.cfg" << "a.cfg";
        // A line of blanks only gives no argument, and the control file name comes back empty.
        QTest::newRow("nothing") << "   " << "";
    }
    void commandLine() {
        QFETCH(QString, line);
        QFETCH(QString, controlFile);
        // Splitting and choosing are checked together: SplitCommandLine builds the argument list,
        // and ControlFileArgument picks the control file from it.
        QCOMPARE(QString::fromStdString(ControlFileArgument(SplitCommandLine(line.toStdString()))), controlFile);
    }

    void mainWindowKeysAndClosingWhenIdle() {
        test::ScopedDataHome home;
        CAppDlg w({});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Without settings files: USB, station 31, DDE service "vudozu"; the only archive type.
        QCOMPARE(w.State().connectSettings.Type, int(ConnectSettings::TypeUsb));
        QCOMPARE(w.State().connectSettings.qrspDevNumber, 31);
        QCOMPARE(w.State().connectSettings.ddeService, std::string("vudozu"));
        QVERIFY(w.ArchiveTypeRadio()->isChecked());
        QCOMPARE(w.State().archiveType, 1);
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(w.isVisible());
        QVERIFY(!w.TaskRunning());
        // The script is created before close(), so any question raised by closing would be
        // answered and recorded. An empty messages list therefore proves no question was asked.
        uitest::ModalScript script;
        w.close();  // nothing talks to the PLC: no question
        QVERIFY(!w.isVisible());
        QVERIFY(script.messages.isEmpty());
        // The label is followed by two blanks, and the match requires both of them.
        QVERIFY(CAboutDlg::Text().contains(QStringLiteral("\nBuild:  ")));
    }
};

QTEST_MAIN(QtPrompterTest)
#include "QtPrompterTest.moc"

// The connection dialog, the password question and the CSV settings: what they accept, what they
// refuse with which message, and what they store.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QTest>

#include "app/AppSettings.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "ModalScript.h"
#include "ui/DlgAppSettings.h"
#include "ui/DlgAskPassword.h"
#include "ui/DlgVrxConnectSettings.h"
#include "ui/EditNumeric.h"
#include "ui/IpAddressEdit.h"
#include "ui/QtPrompter.h"

using namespace quillon;
using namespace quillon::ui;

namespace {
// The main window's request allows TCP and USB. DDE stays off, and so does the station edit,
// because stationEditable is left at its default; connectionFieldsRoundTrip checks both.
ConnectDialogRequest MainWindowRequest() {
    ConnectDialogRequest r;
    r.title = "Spojení na automat s archivy";
    r.tcpAllowed = r.usbAllowed = true;
    return r;
}

// The TCP values sit on top of StartupDefaults. Every other field keeps its default, such as the
// station, later checked as 31.
ConnectSettings Tcp() {
    ConnectSettings s = ConnectSettings::StartupDefaults();
    s.Type = ConnectSettings::TypeTcp;
    s.tcpIP = "192.168.1.10";
    s.tcpPort = "10001";
    s.tcpPasswd = "4711";
    return s;
}
}  // namespace

class SettingsDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dialog writes into s only when OK succeeds. The checks after the click therefore show
    // both what it accepted and how it stored it.
    void connectionFieldsRoundTrip() {
        ConnectSettings s = Tcp();
        test::CScriptedPrompter p;
        CDlgVrxConnectSettings d(s, MainWindowRequest(), p);
        QCOMPARE(d.windowTitle(), QStringLiteral("Spojení na automat s archivy"));
        QVERIFY(d.TcpRadio()->isChecked());
        QCOMPARE(d.IpEdit()->Text(), QStringLiteral("192.168.1.10"));
        QCOMPARE(d.PasswordEdit()->echoMode(), QLineEdit::Password);
        // The kinds and the station as this caller allows them.
        QVERIFY(d.TcpRadio()->isEnabled() && d.UsbRadio()->isEnabled() && !d.DdeRadio()->isEnabled());
        QVERIFY(!d.StationEdit()->isEnabled() && !d.ServiceEdit()->isEnabled());

        // The port is typed in hex: 0x2712 = 10002. The password is typed with a sign: "+99" is
        // stored as 99. So the numeric edits accept both forms and store plain decimal.
        d.PortEdit()->setText(QStringLiteral("0x2712"));
        d.PasswordEdit()->setText(QStringLiteral("+99"));
        // Listen mode is stored as tcpListenMode 1.
        d.ListenBox()->click();
        QVERIFY(!d.IpEdit()->isEnabled());  // listen mode needs no address
        d.OkButton()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The scripted prompter records every message, so an empty list means OK raised no
        // complaint.
        QVERIFY(p.messages.empty());
        QCOMPARE(s.Type, int(ConnectSettings::TypeTcp));
        QCOMPARE(s.tcpListenMode, 1);
        // Numbers are stored in the form the settings file reads back.
        QCOMPARE(s.tcpPortNumber, 10002);
        QCOMPARE(s.tcpPort, std::string("10002"));
        // The service string follows the port and gets the same decimal form.
        QCOMPARE(s.tcpService, std::string("10002"));
        QCOMPARE(s.tcpPasswdNumber, 99u);
        QCOMPARE(s.tcpPasswd, std::string("99"));
        QCOMPARE(s.qrspDevNumber, 31);

        // USB switches the TCP fields off and is stored as such.
        ConnectSettings u = Tcp();
        // The same prompter p is reused, and its list is still empty from the first dialog.
        CDlgVrxConnectSettings du(u, MainWindowRequest(), p);
        du.UsbRadio()->click();
        QVERIFY(!du.PortEdit()->isEnabled() && !du.IpEdit()->isEnabled());
        du.OkButton()->click();
        QCOMPARE(u.Type, int(ConnectSettings::TypeUsb));
    }

    // Each row makes exactly one field bad and keeps the rest valid. Station 32 is refused where
    // the default 31 is accepted. "10.0..1" has an empty part. 65536 is one past the largest
    // 16-bit port. 1048576 = 2^20 is one past 0xFFFFF, the password that passwordQuestion accepts.
    void connectionRefusals_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("message");
        QTest::newRow("station") << "10.0.0.1" << "1" << "" << "32" << "Chybně zadaná adresa ZERoze.";
        QTest::newRow("address") << "10.0..1" << "1" << "" << "31" << "Chybně zadaná TCP IP adresa.";
        QTest::newRow("port") << "10.0.0.1" << "65536" << "" << "31" << "Chybně zadaný TCP port.";
        QTest::newRow("password") << "10.0.0.1" << "1" << "1048576" << "31" << "Chybně zadané heslo komunikace TCP.";
    }
    void connectionRefusals() {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, station);
        QFETCH(QString, message);
        ConnectSettings s = Tcp();
        const ConnectSettings before = s;
        test::CScriptedPrompter p;
        ConnectDialogRequest r = MainWindowRequest();
        // Switching the station edit on lets the station row be tried at all.
        r.stationEditable = true;
        CDlgVrxConnectSettings d(s, r, p);
        // The address edit has its own SetText, while the other fields are line edits filled with
        // setText.
        d.IpEdit()->SetText(ip);
        d.PortEdit()->setText(port);
        d.PasswordEdit()->setText(password);
        d.StationEdit()->setText(station);
        d.OkButton()->click();
        // Each refusal must give exactly one message, offered with a single OK button. The dialog
        // stays unaccepted and the port string stays unchanged.
        QCOMPARE(int(p.messages.size()), 1);
        QCOMPARE(QString::fromStdString(p.messages[0].text), message);
        QCOMPARE(p.messages[0].buttons, std::vector<std::string>{"OK"});
        QVERIFY(d.result() != QDialog::Accepted);
        QCOMPARE(s.tcpPort, before.tcpPort);  // nothing stored
    }

    // A stored type that the request does not offer leaves every radio unchecked. OK is then
    // refused with a message instead of storing a type.
    void noKindChosen() {
        ConnectSettings s = ConnectSettings::StartupDefaults();
        s.Type = ConnectSettings::TypeDde;  // a kind this caller does not offer
        test::CScriptedPrompter p;
        CDlgVrxConnectSettings d(s, MainWindowRequest(), p);
        QVERIFY(!d.TcpRadio()->isChecked() && !d.UsbRadio()->isChecked() && !d.DdeRadio()->isChecked());
        d.OkButton()->click();
        QCOMPARE(p.MessageTexts(), std::vector<std::string>{"Nebyl vybrán typ spojení."});
    }

    void passwordQuestion() {
        test::CScriptedPrompter p;
        CDlgAskPassword d(p);
        // The bad inputs are empty, negative, one past 0xFFFFF, and trailing non-digits. Each OnOk
        // refuses with one message, so four messages in total.
        for (const char* bad : {"", "-1", "1048576", "12x"}) {
            d.Edit()->setText(QString::fromLatin1(bad));
            d.OnOk();
        }
        QCOMPARE(int(p.messages.size()), 4);
        QCOMPARE(p.messages[0].text, std::string("Zadaný text nemá očekávaný formát pro heslo."));
        // 0xFFFFF = 1048575 is the largest value accepted.
        d.Edit()->setText(QStringLiteral("0xFFFFF"));
        d.OnOk();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.password, 0xFFFFFu);
    }

    // The message over the password prompt is centred on the prompt, as over any window.
    void messageOverThePasswordPrompt() {
        // The real CQtPrompter makes the refusal a real CDialogPictTxtBtn window, which the script
        // can measure.
        CQtPrompter prompter;
        CDlgAskPassword d(prompter);
        QRect prompt, message;
        uitest::ModalScript script;
        script.On<CDlgAskPassword>([&](CDlgAskPassword& ask) {
            prompt = ask.frameGeometry();
            ask.Edit()->setText(QStringLiteral("x"));
            // OnOk is queued, not called inside the step. A direct call would open the message
            // while the step is still running, before it is popped. Every later poll would then
            // keep offering the message to that same step, and the message would never be
            // answered.
            QMetaObject::invokeMethod(&ask, [&ask] { ask.OnOk(); }, Qt::QueuedConnection);
        });
        script.On<CDialogPictTxtBtn>([&](CDialogPictTxtBtn& m) {
            message = m.frameGeometry();
            m.Buttons().front()->click();
            // Rejecting the prompt on the next turn of the event loop ends d.exec(). script.Done()
            // then proves that both steps ran.
            QTimer::singleShot(0, &d, [&d] { d.reject(); });
        });
        d.exec();
        QVERIFY(script.Done());
        // The two centres may differ by at most 4 pixels in Manhattan distance, which allows for
        // rounding of the frames.
        QVERIFY2((message.center() - prompt.center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("prompt %1,%2 %3x%4, message %5,%6 %7x%8")
                                .arg(prompt.x()).arg(prompt.y()).arg(prompt.width()).arg(prompt.height())
                                .arg(message.x()).arg(message.y()).arg(message.width()).arg(message.height())));
    }

    // An empty password comes back empty, not as a bullet for the 0 it is stored as.
    void emptyPasswordStaysEmpty() {
        ConnectSettings s = Tcp();
        s.tcpPasswd = "0";
        test::CScriptedPrompter p;
        CDlgVrxConnectSettings d(s, MainWindowRequest(), p);
        // Requiring at least two numeric edits stops the loop below from passing while checking
        // nothing.
        QVERIFY(d.findChildren<CEditNumeric*>().size() >= 2);
        for (CEditNumeric* e : d.findChildren<CEditNumeric*>())
            if (e->echoMode() == QLineEdit::Password) QCOMPARE(e->text(), QString());
    }

    // The CSV settings' tooltips wrap at 200 pixels.
    void csvTooltipsWrap() {
        test::CScriptedPrompter p;
        AppSettings settings;
        // The locale is given by name, so the system delimiter and decimal do not depend on the
        // machine running the test.
        CDlgAppSettings d(settings, p, nullptr, LocaleInfo::FromNames("cs_CZ.UTF-8", "cs_CZ.UTF-8"));
        // Widths are measured in the tooltip font. More than one line proves the text wrapped, and
        // every line must stay within 200 pixels.
        const QFontMetrics fm(QToolTip::font());
        for (QLineEdit* e : {d.DelimiterEdit(), d.DecimalEdit()}) {
            const QStringList lines = e->toolTip().split(QLatin1Char('\n'));
            QVERIFY(lines.size() > 1);
            for (const QString& line : lines) QVERIFY2(fm.horizontalAdvance(line) <= 200, qPrintable(line));
        }
    }

    void csvSettings() {
        // The scoped data home provides the folder where the settings file is written and later
        // looked for.
        test::ScopedDataHome home;
        test::CScriptedPrompter p;
        AppSettings settings;
        CDlgAppSettings d(settings, p, nullptr, LocaleInfo::FromNames("cs_CZ.UTF-8", "cs_CZ.UTF-8"));
        // Both from the system: ";" and "," for Czech, the edits off.
        QVERIFY(d.DelimiterFromSystem()->isChecked() && !d.DelimiterEdit()->isEnabled());
        QCOMPARE(d.DelimiterEdit()->text(), QStringLiteral(";"));
        QCOMPARE(d.DecimalEdit()->text(), QStringLiteral(","));

        // Refusals keep the dialog open and the file unwritten.
        d.DelimiterFromSystem()->click();
        // Turning both "from system" boxes off enables the edits, so typed values are used.
        d.DecimalFromSystem()->click();
        // The fourth row writes the delimiter as the escape text \x2C. Its message shows the
        // dialog decodes that escape before comparing, so it equals the ',' decimal.
        const struct {
            const char *delim, *decimal, *message;
        } refused[] = {{"", ",", "Oddělovač sloupců CSV souboru zadán chybně."},
                       {";", "x", "Desetinný oddlělovač CSV souboru zadán chybně."},
                       {",", ",", "Oddělovač sloupců a desetinný oddělovač CSV souboru zadány stejné."},
                       {"\\x2C", ",", "Oddělovač sloupců a desetinný oddělovač CSV souboru zadány stejné."}};
        for (const auto& r : refused) {
            // Clearing the list before each try checks each refusal's single message on its own.
            p.messages.clear();
            d.DelimiterEdit()->setText(QString::fromUtf8(r.delim));
            d.DecimalEdit()->setText(QString::fromUtf8(r.decimal));
            d.OnOk();
            QCOMPARE(p.MessageTexts(), std::vector<std::string>{r.message});
        }
        // None of the refusals may write the settings file.
        QVERIFY(!std::filesystem::exists(home.DataFolder() / "ArchSettings.xml"));

        // A typed tab is stored escaped and used as a real tab.
        d.DelimiterEdit()->setText(QStringLiteral("\\t"));
        // "." is stored as LocaleInfo::kPoint.
        d.DecimalEdit()->setText(QStringLiteral("."));
        d.OnOk();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(settings.csvDelim, std::string("\t"));
        QCOMPARE(settings.decimalLocale, LocaleInfo::kPoint);
        const std::string file = test::ReadFile(home.DataFolder() / "ArchSettings.xml");
        // The file keeps the escaped \t form, while the setting in memory holds the real tab.
        QVERIFY2(file.find("<CsvDelim>\\t</CsvDelim>") != std::string::npos, file.c_str());
        AppSettings reloaded;
        // Reloading from the file turns the escape back into a real tab, closing the round trip.
        QVERIFY(LoadAppSettings(reloaded));
        QCOMPARE(reloaded.csvDelim, std::string("\t"));
    }
};

QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"

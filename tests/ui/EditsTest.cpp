// The password field that shows its text while Ctrl is held over it, the numeric edit and the
// IP address edit.

#include <QEnterEvent>
#include <QTest>

#include <QClipboard>

#include "ui/EditNumeric.h"
#include "ui/IpAddressEdit.h"
#include "ui/EditShowPasswd.h"

using namespace quillon::ui;

class EditsTest : public QObject {
    Q_OBJECT

    static void Enter(QWidget& w) {
        // The pointer enters at (5, 5) in the field. The same point is given as the scene
        // position, and mapped to the screen for the global position.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&w, &e);
    }
    static void Leave(QWidget& w) {
        // The Leave event is sent straight to the field, so no real pointer or window manager is
        // needed.
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &e);
    }

private Q_SLOTS:
    void revealWhileTheKeyIsHeld() {
        bool ctrl = true;
        CEditShowPasswd edit;
        // keyDown is replaced by a lambda that reads `ctrl` by reference. Changing `ctrl` then
        // acts as pressing or releasing the key, with no real keyboard.
        edit.keyDown = [&](Qt::KeyboardModifier) { return ctrl; };
        edit.setEchoMode(QLineEdit::Password);
        edit.setText(QStringLiteral("4711"));
        edit.show();

        Enter(edit);  // Ctrl already held when the pointer comes
        QVERIFY(edit.Revealed());
        QCOMPARE(edit.echoMode(), QLineEdit::Normal);

        ctrl = false;  // released over the field: hidden within 200 ms
        // QTRY polls for up to 300 ms, which leaves room for the 200 ms the field needs to see
        // that the key was released.
        QTRY_VERIFY_WITH_TIMEOUT(!edit.Revealed(), 300);
        QCOMPARE(edit.echoMode(), QLineEdit::Password);

        ctrl = true;  // pressed again while over it
        QTRY_VERIFY_WITH_TIMEOUT(edit.Revealed(), 300);
        Leave(edit);  // leaving hides at once
        QVERIFY(!edit.Revealed());
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
    }

    void aPlainFieldAndADisabledKeyNeverChange() {
        // The field stays in Normal echo mode, so there is nothing to reveal even when keyDown
        // always reports the key as held.
        CEditShowPasswd plain;
        plain.keyDown = [](Qt::KeyboardModifier) { return true; };
        Enter(plain);
        QCOMPARE(plain.echoMode(), QLineEdit::Normal);
        QVERIFY(!plain.Revealed());

        CEditShowPasswd off;
        // With revealKey set to NoModifier, revealing is turned off while the field is in Password
        // mode.
        off.revealKey = Qt::NoModifier;
        off.keyDown = [](Qt::KeyboardModifier) { return true; };
        off.setEchoMode(QLineEdit::Password);
        Enter(off);
        QCOMPARE(off.echoMode(), QLineEdit::Password);
    }

    void numericEditReadsTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");  // −1: not a number of at most 65535
        QTest::newRow("decimal") << "10001" << qint64(10001);
        QTest::newRow("hex") << "0x1F" << qint64(31);
        QTest::newRow("plus") << "+5" << qint64(5);
        // 65536 is one more than the 65535 limit passed to Unsigned.
        QTest::newRow("too large") << "65536" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("trailing letter") << "12a" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // The whole text must be a number, so a trailing blank is refused in the same way as a
        // trailing letter.
        QTest::newRow("trailing blank") << "12 " << qint64(-1);
    }
    void numericEditReadsTheWholeText() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        CEditNumeric edit;
        edit.setText(text);  // any text can be typed; it is read when confirmed
        QCOMPARE(edit.text(), text);
        // Unsigned returns an empty optional when the text is not a number within the limit. The
        // test records that as −1.
        const auto value = edit.Unsigned(65535);
        QCOMPARE(value ? qint64(*value) : qint64(-1), expected);
    }

    // Keys typed into whichever field has the focus, as a keyboard does; "<" is Backspace.
    void ipAddressTypedAsPeopleTypeIt_data() {
        QTest::addColumn<QString>("before");  // the address the fields hold (the first one selected)
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("127.0.0.1") << "" << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("192.168.1.10") << "" << "192.168.1.10" << "192.168.1.10";
        QTest::newRow("10.0.0.255") << "" << "10.0.0.255" << "10.0.0.255";
        // With no dots typed, each group of three digits still ends up in its own field.
        QTest::newRow("no dots") << "" << "255255255255" << "255.255.255.255";
        // After "192.168.1.", the two Backspaces remove the third field's "1". Typing then
        // continues there, which gives 192.168.5.7.
        QTest::newRow("backspace goes back") << "" << "192.168.1.<<5.7" << "192.168.5.7";
        // "01" in the last field ends up as 1.
        QTest::newRow("leading zero read as a number") << "" << "127.0.0.01" << "127.0.0.1";
        // A second dot typed while the next field is still empty is ignored.
        QTest::newRow("a dot in an empty field stays") << "" << "1..2.3.4" << "1.2.3.4";
        // The first field's selection is replaced by the first digits typed, and the other three
        // fields end up with the new address.
        QTest::newRow("over another address") << "10.0.0.1" << "192.168.1.10" << "192.168.1.10";
    }
    void ipAddressTypedAsPeopleTypeIt() {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        CIpAddressEdit edit;
        edit.SetText(before);
        edit.show();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        edit.Field(0)->selectAll();
        // Each key goes to whichever widget has the focus at that moment, so the test follows the
        // focus moves the edit makes itself.
        for (QChar c : keys) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (c == QLatin1Char('<'))
                QTest::keyClick(focus, Qt::Key_Backspace);
            else
                QTest::keyClick(focus, c.toLatin1());
        }
        QCOMPARE(edit.Text(), text);
        // Every row must leave all four fields filled.
        QVERIFY(edit.IsComplete());
    }

    void ipAddressPastedIntoAnyFieldFillsAllFour() {
        CIpAddressEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        // The clipboard text has blanks around it. Pasting it into the third field still fills all
        // four fields, and the blanks do not appear in Text().
        QGuiApplication::clipboard()->setText(QStringLiteral(" 192.168.1.10 "));
        edit.Field(2)->setFocus();
        QTest::keyClick(edit.Field(2), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QStringLiteral("192.168.1.10"));
        edit.SetText({});
        edit.Field(1)->setFocus();
        // paste() is called directly, as the context menu's Paste would do. This must give the
        // same result as Ctrl+V.
        edit.Field(1)->paste();  // the context menu's Paste
        QCOMPARE(edit.Text(), QStringLiteral("192.168.1.10"));
    }
};

QTEST_MAIN(EditsTest)
#include "EditsTest.moc"

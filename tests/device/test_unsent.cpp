// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QComboBox>
#include <QLabel>

#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using test::PanelFixture;

namespace {

// STATUS, MUX, ADCON, DRATE, IO, OFC0..2, FSC0..2. MUX 0x23: AIN2 against
// AIN3; ADCON 0x6B: clock output 3, sensor current 1, gain 8; IO 0xD0:
// D1 an output at L, the other pins inputs.
constexpr sim::Registers kRegisters = {0x31, 0x23, 0x6B, 0x72, 0xD0, 0x01,
                                       0x02, 0x03, 0x3E, 0x5A, 0x45};

// The panel after its opening Read of kRegisters, on `tab`. `act` runs
// the user's actions: "tab INDEX", "click NAME", "choose LIST INDEX"
// ("start": the item the list showed after the Read), "type FIELD TEXT".
struct UnsentFixture : PanelFixture {
    explicit UnsentFixture(int tab) : PanelFixture(kRegisters) {
        detect();
        selectTab(tab);
        for (QComboBox* list : panel()->findChildren<QComboBox*>()) {
            startItems[list->objectName()] = list->currentIndex();
        }
    }
    void act(const QStringList& actions) {
        for (const QString& action : actions) {
            const QStringList words = action.split(' ');
            if (words[0] == "tab") {
                selectTab(words[1].toInt());
            } else if (words[0] == "click") {
                click(qPrintable(words[1]));
            } else if (words[0] == "choose") {
                choose(qPrintable(words[1]),
                       words[2] == "start" ? startItems[words[1]] : words[2].toInt());
            } else {
                control<QLineEdit>(qPrintable(words[1]))->setText(words[2]);
            }
        }
    }
    // What a screen reader says of the control beside its name.
    bool described(const char* name) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control<QWidget>(name));
        return face && face->text(QAccessible::Description) == QStringLiteral("Unsent");
    }
    bool noteShown() { return control<QLabel>("unsentNote")->isVisible(); }
    // The control's mark as a whole: described, drawn bold where it shows
    // text of its own (radio buttons show none: their label is bold), and
    // the note beside "Write".
    void verifyMarked(const char* name, bool textual) {
        QVERIFY2(described(name), name);
        QVERIFY(!textual || control<QWidget>(name)->font().bold());
        QVERIFY(noteShown());
        QCOMPARE(control<QLabel>("unsentNote")->text(), QString("Unsent changes: press Write"));
    }
    void verifyClear(const char* name) {
        QVERIFY2(!described(name), name);
        QVERIFY(!control<QWidget>(name)->font().bold());
        QVERIFY(!noteShown());
        QVERIFY(!panel()->unsent());
    }

    QMap<QString, int> startItems;
};

class UnsentTest final : public QObject {
    Q_OBJECT
private slots:
    // A change marks the control until a Write sends it or it goes back
    // to what the board holds; a Read brings the board's value back, into
    // the All Regs Write column too.
    void marksFollowTheBoard_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("back");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("backControl");  // marked when the board holds the change
        QTest::addColumn<bool>("textual");
        QTest::newRow("MUX input") << 0 << QStringList{"click AIN+5"} << QStringList{"click AIN+2"}
                                   << QByteArray("AIN+5") << QByteArray("AIN+2") << false;
        QTest::newRow("gain list")
            << 0 << QStringList{"choose gainList 6"} << QStringList{"choose gainList start"}
            << QByteArray("gainList") << QByteArray("gainList") << true;
        QTest::newRow("data-rate list")
            << 1 << QStringList{"choose dataRateList 0"} << QStringList{"choose dataRateList start"}
            << QByteArray("dataRateList") << QByteArray("dataRateList") << true;
        QTest::newRow("clock output")
            << 1 << QStringList{"choose clockOutList 0"} << QStringList{"choose clockOutList start"}
            << QByteArray("clockOutList") << QByteArray("clockOutList") << true;
        QTest::newRow("GPIO direction")
            << 2 << QStringList{"click outputD3"} << QStringList{"click inputD3"}
            << QByteArray("outputD3") << QByteArray("inputD3") << false;
        QTest::newRow("GPIO output level")
            << 2 << QStringList{"click levelD1"} << QStringList{"click levelD1"}
            << QByteArray("levelD1") << QByteArray("levelD1") << true;
        QTest::newRow("sensor current")
            << 3 << QStringList{"choose sensorCurrentList 2"}
            << QStringList{"choose sensorCurrentList start"} << QByteArray("sensorCurrentList")
            << QByteArray("sensorCurrentList") << true;
        QTest::newRow("buffer") << 5 << QStringList{"click bufferEnable"}
                                << QStringList{"click bufferEnable"} << QByteArray("bufferEnable")
                                << QByteArray("bufferEnable") << true;
        QTest::newRow("All Regs field")
            << 6 << QStringList{"type writeOFC0 5A"} << QStringList{"type writeOFC0 01"}
            << QByteArray("writeOFC0") << QByteArray("writeOFC0") << true;
    }
    void marksFollowTheBoard() {
        QFETCH(int, tab);
        QFETCH(QStringList, change);
        QFETCH(QStringList, back);
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, backControl);
        QFETCH(bool, textual);
        UnsentFixture f(tab);
        const char* name = control.constData();
        f.verifyClear(name);

        f.act(change);
        f.verifyMarked(name, textual);
        f.act(back);
        f.verifyClear(name);

        f.act(change);
        f.verifyMarked(name, textual);
        f.write();
        QVERIFY(f.prompts.messages.empty());
        f.verifyClear(name);
        f.click("readButton");
        f.verifyClear(name);

        // The board now holds the change: going back is a change too.
        const char* backName = backControl.constData();
        f.act(back);
        f.verifyMarked(backName, textual);
        f.click("readButton");
        f.verifyClear(backName);
    }

    // The note says which page's Write sends what is unsent, seen from the
    // tab in view: MUX, GPIO and Status send their register with ADCON and
    // DRATE (the gain, the data rate, the Clocks and Power & Ref pages'
    // fields), All Regs its own column. Pressing Write where it says leaves
    // nothing unsent.
    void theNoteNamesWhereToWrite_data() {
        QTest::addColumn<QStringList>("changes");  // made from the MUX tab on
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QList<int>>("writeOn");  // the tabs the note sends the user to
        const QString here = "Unsent changes: press Write";
        const QStringList mux{"click AIN+5"};
        const QStringList muxAndGpio{"click AIN+5", "tab 2", "click outputD3"};
        QTest::newRow("MUX, seen there") << mux << 0 << here << QList<int>{0};
        QTest::newRow("MUX, seen from GPIO")
            << mux << 2 << "Unsent changes on MUX: press Write there" << QList<int>{0};
        QTest::newRow("MUX, seen from All Regs")
            << mux << 6 << "Unsent changes on MUX: press Write there" << QList<int>{0};
        QTest::newRow("gain, seen from GPIO")
            << QStringList{"choose gainList 6"} << 2 << here << QList<int>{2};
        QTest::newRow("gain, seen from All Regs")
            << QStringList{"choose gainList 6"} << 6
            << "Unsent changes on Clocks: press Write there" << QList<int>{1};
        QTest::newRow("sensor current, seen from All Regs")
            << QStringList{"tab 3", "choose sensorCurrentList 2"} << 6
            << "Unsent changes on Power & Ref: press Write there" << QList<int>{3};
        QTest::newRow("All Regs field, seen from Status")
            << QStringList{"tab 6", "type writeOFC1 77"} << 5
            << "Unsent changes on All Regs: press Write there" << QList<int>{6};
        QTest::newRow("MUX and GPIO, seen from Status")
            << muxAndGpio << 5 << "Unsent changes on MUX and GPIO: press Write there"
            << QList<int>{0, 2};
        QTest::newRow("MUX and GPIO, seen from MUX")
            << muxAndGpio << 0 << "Unsent changes here and on GPIO: press Write on each"
            << QList<int>{0, 2};
        QTest::newRow("MUX, GPIO and All Regs, seen from Clocks")
            << muxAndGpio + QStringList{"tab 6", "type writeOFC1 77"} << 1
            << "Unsent changes on MUX, GPIO and All Regs: press Write there" << QList<int>{0, 2, 6};
    }
    void theNoteNamesWhereToWrite() {
        QFETCH(QStringList, changes);
        QFETCH(int, tab);
        QFETCH(QString, note);
        QFETCH(QList<int>, writeOn);
        UnsentFixture f(0);
        f.act(changes);
        f.selectTab(tab);
        QVERIFY(f.noteShown());
        auto* shown = f.control<QLabel>("unsentNote");
        QCOMPARE(shown->text(), note);
        // All of it in sight, as the label lays its text out.
        const QRect room = shown->contentsRect();
        const int flags = int(shown->alignment()) | (shown->wordWrap() ? Qt::TextWordWrap : 0);
        QVERIFY(room.contains(shown->fontMetrics().boundingRect(room, flags, note)));
        for (const int page : writeOn) {
            f.selectTab(page);
            f.write();
        }
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(!f.panel()->unsent());
        QVERIFY(!f.noteShown());
    }

    // A Write sends only its page's registers (and ADCON, DRATE): a change
    // on another page stays marked, and the note stays, off that page too.
    void aWriteFromAnotherPageLeavesTheMark() {
        UnsentFixture f(2);
        f.click("outputD3");
        f.selectTab(0);
        f.write();
        QVERIFY(f.described("outputD3"));
        QVERIFY(f.noteShown());
        // "Cal" has no Write: no note there.
        f.selectTab(4);
        QVERIFY(!f.noteShown());
        f.selectTab(2);
        f.write();
        f.verifyClear("outputD3");
    }

    // An input pin's level is the pin's own: its button changes nothing
    // the board is sent, so it is never unsent.
    void anInputPinsLevelIsNotUnsent() {
        UnsentFixture f(2);
        f.click("levelD0");
        f.verifyClear("levelD0");
    }

    // A Write the board does not confirm keeps the mark.
    void anUnconfirmedWriteKeepsTheMark() {
        UnsentFixture f(0);
        f.click("AIN+5");
        f.evm.setFault({.kind = sim::FaultKind::NoAnswer});
        f.write();
        f.verifyMarked("AIN+5", false);
    }
};

}  // namespace

ORV_REGISTER_TEST(UnsentTest);

#include "test_unsent.moc"

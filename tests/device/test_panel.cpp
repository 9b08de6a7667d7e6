// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

#include "chart/chart_view.h"
#include "device/panel_data.h"
#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using test::PanelFixture;

namespace {

// STATUS, MUX, ADCON, DRATE, IO, OFC0..2, FSC0..2.
constexpr sim::Registers kRegisters = {0x31, 0x23, 0x6B, 0x72, 0xF0, 0x01,
                                       0x02, 0x03, 0x3E, 0x5A, 0x45};

// Object names of the seven pages in tab order, so index 4 is the Cal page and index 6 the
// all-registers page.
const char* const kPageNames[] = {"muxPage", "clocksPage", "gpioPage",   "powerPage",
                                  "calPage", "statusPage", "allRegsPage"};

// A style whose tabs take more room beside their text than Fusion's, as
// some desktops' styles do.
class RoomyTabs final : public QProxyStyle {
public:
    // Builds on Fusion so that only the tab width differs from the plain Fusion rows.
    RoomyTabs() : QProxyStyle(QStringLiteral("Fusion")) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize room = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Adds 28 pixels to each tab's width only, leaving every other size as Fusion computes it.
        if (type == CT_TabBarTab) {
            room.rwidth() += 28;
        }
        return room;
    }
};

// The application's style and font for the guard's life.
class LookGuard {
public:
    // Saves the current style's name and the font before replacing them; QApplication takes
    // ownership of the given style.
    LookGuard(QStyle* style, int fontPoints)
        : style_(QApplication::style()->name()), font_(QApplication::font()) {
        QApplication::setStyle(style);
        QFont font = font_;
        font.setPointSize(fontPoints);
        QApplication::setFont(font);
    }
    // Restores the style by name, which makes a new style object, and restores the saved font, so
    // later tests start from the same look.
    ~LookGuard() {
        QApplication::setStyle(style_);
        QApplication::setFont(font_);
    }

private:
    QString style_;
    QFont font_;
};

}  // namespace

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    // No panel exists before detection; afterwards it sits at (15, 55) inside its parent, with
    // seven tabs, a data count of 45, seven gains and sixteen data rates. The tab text holds "&&",
    // which the bar draws as a single "&".
    void detectionOpensThePanelInsideTheMainWindow() {
        PanelFixture f;
        QVERIFY(!f.panel());
        f.detect();
        device::ZN410Dlg* panel = f.panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->pos(), QPoint(15, 55));
        QVERIFY(panel->parentWidget()->rect().contains(panel->geometry()));
        QCOMPARE(f.tabs()->count(), 7);
        QCOMPARE(f.tabs()->tabText(3), QString("Power && Ref"));
        QCOMPARE(f.dataCount()->text(), QString("45"));
        QCOMPARE(f.control<QComboBox>("gainList")->count(), 7);
        QCOMPARE(f.control<QComboBox>("dataRateList")->count(), 16);
    }

    // The grid reaches x = 501, the top value number starts at H - 337.
    void chartAreaHoldsTheWholeGrid() {
        PanelFixture f;
        f.detect();
        // A width of 502 covers x = 0 through 501.
        const QSize size = f.control<chart::ChartView>("chartArea")->pictureSize();
        QVERIFY2(size.width() >= 502 && size.height() >= 337,
                 qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    }

    void everyControlHasAName() {
        PanelFixture f;
        f.detect();
        for (QWidget* widget : f.panel()->findChildren<QWidget*>()) {
            const bool control =
                qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QAbstractButton*>(widget) || qobject_cast<QScrollBar*>(widget) ||
                qobject_cast<QProgressBar*>(widget) || qobject_cast<QTabBar*>(widget);
            // Only editable or clickable widgets count, and a combo box's own child widgets are
            // skipped; a button's text may serve as its name.
            if (!control || widget->parentWidget()->inherits("QComboBox")) {
                continue;
            }
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            QVERIFY2(!widget->accessibleName().isEmpty() || (button && !button->text().isEmpty()),
                     qPrintable(widget->objectName()));
        }
    }

    // Each tab shows its whole label, as the tab bar's font draws it, under
    // any style and application font; all of them are in the bar or can be
    // scrolled to, and they read no smaller than 6 points.
    void tabLabelsFitTheirTabs_data() {
        QTest::addColumn<bool>("roomy");
        QTest::addColumn<int>("fontPoints");
        QTest::newRow("Fusion") << false << 9;
        QTest::newRow("Fusion, a larger font") << false << 14;
        QTest::newRow("roomy tabs") << true << 9;
        QTest::newRow("roomy tabs, a larger font") << true << 14;
    }
    void tabLabelsFitTheirTabs() {
        QFETCH(bool, roomy);
        QFETCH(int, fontPoints);
        // Each row builds its style anew, since the guard hands it to the application.
        const LookGuard look(roomy ? static_cast<QStyle*>(new RoomyTabs)
                                   : QStyleFactory::create(QStringLiteral("Fusion")),
                             fontPoints);
        PanelFixture f;
        f.detect();
        QTabBar* tabs = f.tabs();
        // Measures with the tab bar's own font, which may differ from the application's.
        const QFontMetrics metrics(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            // "&&" in tab text draws as a single "&", so measuring the doubled form would
            // overstate the width.
            const QString text =
                tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
            // Keeps 4 pixels beyond the text's advance; a label 60 pixels wide, for example, needs
            // a tab of at least 64 pixels.
            QVERIFY2(tabs->tabRect(i).width() >= metrics.horizontalAdvance(text) + 4,
                     qPrintable(QStringLiteral("%1: %2 pixels for %3")
                                    .arg(text)
                                    .arg(tabs->tabRect(i).width())
                                    .arg(metrics.horizontalAdvance(text))));
            // A tab outside the bar passes only if scroll buttons can bring it into view.
            QVERIFY(tabs->usesScrollButtons() || tabs->rect().contains(tabs->tabRect(i)));
        }
        QVERIFY(tabs->font().pointSizeF() >= 6.0);
    }

    void tabsShowOnePageAndHideWriteAndReadOnCal_data() {
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < 7; ++tab) {
            QTest::newRow(kPageNames[tab]) << tab;
        }
    }
    void tabsShowOnePageAndHideWriteAndReadOnCal() {
        QFETCH(int, tab);
        PanelFixture f;
        f.detect();
        // Visiting Cal first means any later tab must show Write and Read again after Cal hid
        // them.
        f.selectTab(4);
        f.selectTab(tab);
        for (int page = 0; page < 7; ++page) {
            QCOMPARE(f.control<QWidget>(kPageNames[page])->isVisible(), page == tab);
        }
        QCOMPARE(f.control<QPushButton>("writeButton")->isVisible(), tab != 4);
        QCOMPARE(f.control<QPushButton>("readButton")->isVisible(), tab != 4);
    }

    void pagesShareOnePlaceInTheTabArea() {
        PanelFixture f;
        f.detect();
        const QRect mux = f.control<QWidget>("muxPage")->geometry();
        // Every page has the MUX page's rectangle, with its top-left corner at (40, 70).
        QCOMPARE(mux.topLeft(), QPoint(40, 70));
        for (const char* name : kPageNames) {
            QCOMPARE(f.control<QWidget>(name)->geometry(), mux);
        }
    }

    void dataCountAboveTheLimitIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("messageAtChar");  // 0: no message
        QTest::newRow("70000") << "70000"
                               << "65535" << 5;
        QTest::newRow("65535") << "65535"
                               << "65535" << 0;
        QTest::newRow("four digits are not checked") << "9999"
                                                     << "9999" << 0;
        // "1A2B3" has only the leading digit 1 as its number, which is below the limit, so the
        // text stays as typed.
        QTest::newRow("leading digits only") << "1A2B3"
                                             << "1A2B3" << 0;
        QTest::newRow("a sixth digit does not fit") << "655369"
                                                    << "65535" << 5;
    }
    void dataCountAboveTheLimitIsRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, messageAtChar);
        PanelFixture f;
        f.detect();
        f.dataCount()->clear();
        f.dataCount()->setFocus();
        // Keys go in one at a time: the message appears on the character named by messageAtChar
        // and never a second time, so "655369" is refused at "65536", keeps "65535", and its sixth
        // digit neither shows nor prompts again.
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(f.dataCount(), typed[i].toLatin1());
            const bool shownBy = messageAtChar > 0 && i + 1 >= messageAtChar;
            QCOMPARE(f.prompts.messages.size(), std::size_t(shownBy ? 1 : 0));
        }
        if (messageAtChar > 0) {
            QCOMPARE(f.prompts.messages[0].text,
                     std::string("Data count should be less than 65536 !"));
            QCOMPARE(f.prompts.messages[0].caption, std::string("Error occured !"));
            // The message is owned by the panel.
            QCOMPARE(f.prompts.messages[0].owner, static_cast<QWidget*>(f.panel()));
        }
        QCOMPARE(f.dataCount()->text(), shown);
    }

    void gainChoiceGoesIntoBothAdconCopiesAndSendsNothing() {
        PanelFixture f(kRegisters);
        f.detect();
        QCOMPARE(f.data().clocks.adcon, std::uint8_t{0x6B});
        // The power copy gets a different value first, to show that the choice goes into each copy
        // separately: Down from 8 to 16 turns 0x6B into 0x6C and 0x73 into 0x74, keeping each
        // copy's upper bits.
        f.data().power.adcon = 0x73;
        f.evm.clearFrames();
        auto* gain = f.control<QComboBox>("gainList");
        QCOMPARE(gain->currentText(), QString("8"));
        gain->setFocus();
        QTest::keyClick(gain, Qt::Key_Down);
        QCOMPARE(gain->currentText(), QString("16"));
        QCOMPARE(f.data().clocks.adcon, std::uint8_t{0x6C});
        QCOMPARE(f.data().power.adcon, std::uint8_t{0x74});
        QVERIFY(f.evm.frames().empty());
    }

    // The data-rate code is always that of the item the list shows.
    void dataRateCodeFollowsTheList() {
        PanelFixture f(kRegisters);
        f.detect();
        auto* rate = f.control<QComboBox>("dataRateList");
        QCOMPARE(rate->currentText(), QString("      60 SPS"));
        // DRATE 0x72 is the 60 SPS item; the next item down has code 0x82, and the code follows
        // the list without any Write.
        QCOMPARE(f.data().dataRateCode, std::uint8_t{0x72});
        rate->setFocus();
        QTest::keyClick(rate, Qt::Key_Down);
        QCOMPARE(f.data().dataRateCode, std::uint8_t{0x82});
    }

    // DRATE 0x00 matches no item, so the list stays on index 0 and the code becomes that item's
    // 0x03, not the 0x00 that was read.
    void unknownDataRateKeepsTheFirstItem() {
        sim::Registers registers = kRegisters;
        registers[DRATE] = 0x00;
        PanelFixture f(registers);
        f.detect();
        QCOMPARE(f.control<QComboBox>("dataRateList")->currentIndex(), 0);
        QCOMPARE(f.data().dataRateCode, std::uint8_t{0x03});
    }

    void readFillsTheImageTheCopiesAndTheReadColumn() {
        PanelFixture f(kRegisters);
        f.detect();
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.data().image, RegisterImage(kRegisters));
        QCOMPARE(f.data().allRegs.readValues, RegisterBytes(kRegisters));
        QCOMPARE(f.readField("ADCON"), QString("6B"));
        QCOMPARE(f.readField("FSC2"), QString("45"));
        QCOMPARE(f.data().mux.value, std::uint8_t{0x23});
        QCOMPARE(f.data().gpio.read, std::uint8_t{0xF0});
        QCOMPARE(f.data().status.status, std::uint8_t{0x31});
        QCOMPARE(f.data().power.adcon, std::uint8_t{0x6B});
        // The calibration copy takes OFC0..2 and then FSC0..2, in that order: 1, 2, 3, 0x3E, 0x5A,
        // 0x45.
        QCOMPARE(f.data().cal.calibration,
                 (std::array<std::uint8_t, 6>{1, 2, 3, 0x3E, 0x5A, 0x45}));
        QCOMPARE(f.control<QComboBox>("gainList")->currentText(), QString("8"));
    }

    // A wrong reply zeroes its register and stops the Read before anything
    // is shown.
    void failedReadStopsAtTheRegisterAndShowsNothing() {
        PanelFixture f(kRegisters);
        f.evm.setFault({.kind = sim::FaultKind::WrongCheck,
                        .command = link::Command::ReadReg,
                        .address = std::uint8_t{ADCON}});
        // Values seeded before detection show what the failed Read touches: ADCON's is zeroed,
        // while DRATE's, which comes after ADCON, stays 0x66.
        f.data().image[ADCON] = 0x55;
        f.data().image[DRATE] = 0x66;
        f.detect();
        QCOMPARE(f.prompts.texts(), std::vector<std::string>{"Read Register Address 02 Failed !"});
        QCOMPARE(f.prompts.messages[0].caption, std::string("Error occured !"));
        QCOMPARE(f.data().image[MUX], std::uint8_t{0x23});
        QCOMPARE(f.data().image[ADCON], std::uint8_t{0});
        QCOMPARE(f.data().image[DRATE], std::uint8_t{0x66});
        // Nothing reaches the Read column or the copies, not even MUX, which was read correctly;
        // the button and the link are free again for another Read.
        QCOMPARE(f.readField("MUX"), QString());
        QCOMPARE(f.data().mux.value, std::uint8_t{0});
        QVERIFY(f.control<QPushButton>("readButton")->isEnabled());
        QVERIFY(!f.link.busy());
    }

    void readButtonReadsAgain() {
        PanelFixture f(kRegisters);
        f.detect();
        f.evm.setRegister(MUX, 0x45);
        f.evm.clearFrames();
        QTest::mouseClick(f.control<QPushButton>("readButton"), Qt::LeftButton);
        // One more Read sends 11 frames, as many as there are registers in kRegisters, and picks
        // up the EVM's new MUX value.
        QCOMPARE(f.evm.frames().size(), std::size_t{11});
        QCOMPARE(f.readField("MUX"), QString("45"));
    }

    void busyFlagRefusesReadSilently() {
        PanelFixture f(kRegisters);
        f.detect();
        f.evm.clearFrames();
        // Holding a lease keeps the link busy for the whole test, so the Read button must give up
        // without sending a frame and stay enabled.
        const link::Link::Lease held = f.link.tryLease();
        QTest::mouseClick(f.control<QPushButton>("readButton"), Qt::LeftButton);
        QVERIFY(f.evm.frames().empty());
        QVERIFY(f.control<QPushButton>("readButton")->isEnabled());
        QVERIFY(f.link.busy());
    }

    void secondDetectionBuildsAFreshPanel() {
        PanelFixture f(kRegisters);
        f.detect();
        // The QPointer becomes null once the first panel is deleted, which the second detection
        // must do.
        QPointer<device::ZN410Dlg> first = f.panel();
        f.selectTab(6);
        // Changes the tab, data count, Write column and image, none of which the new panel may
        // inherit.
        f.dataCount()->setText("100");
        f.writeField("MUX")->setText("77");
        // What the EVM holds now differs from what the panel last read.
        f.data().image[MUX] = 0x99;
        f.allRegs()->showReadField(MUX, 0x99);
        f.detect();
        QVERIFY(first.isNull());
        QCOMPARE(f.tabs()->currentIndex(), 0);
        QVERIFY(f.control<QWidget>("muxPage")->isVisible());
        QVERIFY(!f.allRegs()->isVisible());
        QCOMPARE(f.dataCount()->text(), QString("45"));
        QCOMPARE(f.readField("MUX"), QString("23"));
        // The Write column starts again from what the EVM holds.
        QCOMPARE(f.writeField("MUX")->text(), QString("23"));
        QCOMPARE(f.data().image[MUX], std::uint8_t{0x23});
    }

    // A scan with no answer removes the earlier panel and builds none.
    void noPanelWhenTheScanFindsNothing() {
        PanelFixture f;
        f.detect();
        QVERIFY(f.panel());
        f.evm.setFault({.kind = sim::FaultKind::NoAnswer});
        f.detect();
        QVERIFY(!f.panel());
    }

    void enterAndEscapeCloseNothing_data() {
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("data count") << QByteArray("dataCount");
        QTest::newRow("read button") << QByteArray("readButton");
        QTest::newRow("all regs write field") << QByteArray("writeSTATUS");
    }
    // With "Read" as the window's default button, Enter would press it and
    // Escape would close the window, were it not for the filter.
    void enterAndEscapeCloseNothing() {
        QFETCH(QByteArray, control);
        PanelFixture f;
        f.detect();
        f.selectTab(6);
        // Making Read the default button is what would let Enter press it without the filter.
        f.control<QPushButton>("readButton")->setDefault(true);
        auto* widget = f.control<QWidget>(control.constData());
        widget->setFocus();
        f.evm.clearFrames();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // Return, Enter and Escape each go to the focused control in turn.
            QTest::keyClick(widget, key);
        }
        QVERIFY(f.window.isVisible());
        QVERIFY(f.panel()->isVisible());
        QVERIFY(f.evm.frames().empty());
        QVERIFY(f.prompts.messages.empty());
    }
};

ORV_REGISTER_TEST(PanelTest);

#include "test_panel.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRegularExpression>
#include <bit>
#include <map>

#include "converter/registers.h"
#include "missing_tooltips.h"
#include "panel_fixture.h"
#include "test_registry.h"

using namespace orv;
using test::PanelFixture;

namespace {

// The register and bits a tooltip names ("ADCON bits 2:0 (PGA)", "STATUS bit
// 1 (BUFEN)") as an address and a mask; address -1 when it names none.
struct NamedBits {
    int address = -1;
    std::uint8_t mask = 0;
};

NamedBits namedBits(const QString& tip) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b([A-Z]+[0-9]?) bits? (\d)(?::(\d))? \()"));
    const QRegularExpressionMatch match = pattern.match(tip);
    if (!match.hasMatch()) {
        return {};
    }
    NamedBits named;
    for (int a = 0; a < converter::kRegisterCount; ++a) {
        if (match.captured(1) == QLatin1String(converter::kRegisterNames[a])) {
            named.address = a;
        }
    }
    const int high = match.captured(2).toInt();
    const int low = match.captured(3).isEmpty() ? high : match.captured(3).toInt();
    for (int bit = low; bit <= high; ++bit) {
        named.mask = static_cast<std::uint8_t>(named.mask | (1 << bit));
    }
    return named;
}

// The value of every register the EVM was told to write since its frames
// were last cleared (the last write of each).
std::map<int, std::uint8_t> writtenValues(const sim::EvmModel& evm) {
    std::map<int, std::uint8_t> written;
    for (const link::Frame& frame : evm.frames()) {
        if (frame[2] == static_cast<std::uint8_t>(link::Command::WriteReg)) {
            written[frame[3]] = frame[4];
        }
    }
    return written;
}

}  // namespace

class TooltipTest final : public QObject {
    Q_OBJECT
private slots:
    // After a detection, every control of the main window and the panel
    // says what it does, each register page shown in turn.
    void everyControlHasATooltip() {
        PanelFixture f;
        f.detect();
        QVERIFY(f.panel());
        for (int tab = 0; tab < f.tabs()->count(); ++tab) {
            f.selectTab(tab);
            QCOMPARE(f.tabs()->currentIndex(), tab);
            const QStringList missing = test::missingTooltips(&f.window);
            QVERIFY2(missing.isEmpty(), qPrintable(f.tabs()->tabText(tab) + QStringLiteral(": ") +
                                                   missing.join(QStringLiteral(", "))));
        }
    }

    // The helper finds what it is for: a visible control without a tooltip,
    // but not a hidden one, nor the line edit inside an editable list.
    void theWalkFindsAControlWithoutATooltip() {
        QWidget window;
        auto* bare = new QPushButton(QStringLiteral("Bare"), &window);
        bare->setObjectName(QStringLiteral("bare"));
        auto* hidden = new QPushButton(&window);
        hidden->hide();
        auto* list = new QComboBox(&window);
        list->setEditable(true);
        list->setToolTip(QStringLiteral("A list"));
        auto* tabs = new QTabBar(&window);
        tabs->addTab(QStringLiteral("One"));
        tabs->addTab(QStringLiteral("Two"));
        tabs->setTabToolTip(0, QStringLiteral("The first"));
        window.show();
        QCOMPARE(test::missingTooltips(&window),
                 QStringList({"QPushButton bare", "QTabBar tab Two"}));
        bare->setToolTip(QStringLiteral("Does nothing"));
        tabs->setToolTip(QStringLiteral("Pages"));
        QCOMPARE(test::missingTooltips(&window), QStringList());
    }

    // A register field's tooltip names the register and the bits that the
    // field's control changes in what Write sends: two settings of the
    // control are written and the register whose value differs, and the
    // bits that differ, are compared with the tooltip's. The two settings
    // are chosen to differ in the field's highest and lowest bits.
    void fieldTooltipNamesTheBitsWriteChanges_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("first");   // a list's item, or a button clicked first
        QTest::addColumn<int>("second");  // the item then; a button is clicked
        QTest::addColumn<QString>("firstButton");

        QTest::newRow("gain") << 1 << "gainList" << 1 << 6 << "";
        QTest::newRow("data rate") << 1 << "dataRateList" << 0 << 15 << "";
        QTest::newRow("clock out") << 1 << "clockOutList" << 1 << 2 << "";
        QTest::newRow("sensor current") << 3 << "sensorCurrentList" << 1 << 2 << "";
        QTest::newRow("buffer") << 5 << "bufferEnable" << -1 << -1 << "";
        QTest::newRow("positive input") << 0 << "AIN+8" << -1 << -1 << "AIN+3";
        QTest::newRow("negative input") << 0 << "AIN-8" << -1 << -1 << "AIN-3";
        QTest::newRow("pin D0 level") << 2 << "levelD0" << -1 << -1 << "";
        QTest::newRow("pin D3 direction") << 2 << "outputD3" << -1 << -1 << "inputD3";
    }
    void fieldTooltipNamesTheBitsWriteChanges() {
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, firstButton);
        PanelFixture f;
        f.detect();
        f.selectTab(tab);
        auto* widget = f.panel()->findChild<QWidget*>(control);
        QVERIFY(widget);
        auto* list = qobject_cast<QComboBox*>(widget);
        const auto written = [&] {
            f.evm.clearFrames();
            f.write();
            return writtenValues(f.evm);
        };

        if (list) {
            f.choose(qPrintable(control), first);
        } else if (!firstButton.isEmpty()) {
            f.click(qPrintable(firstButton));
        }
        const std::map<int, std::uint8_t> before = written();
        if (list) {
            f.choose(qPrintable(control), second);
        } else {
            f.click(qPrintable(control));
        }
        const std::map<int, std::uint8_t> after = written();

        QCOMPARE(after.size(), before.size());
        int changedRegister = -1;
        std::uint8_t changedBits = 0;
        for (const auto& [address, value] : after) {
            const auto bits = static_cast<std::uint8_t>(value ^ before.at(address));
            if (bits != 0) {
                QCOMPARE(changedRegister, -1);  // one register only
                changedRegister = address;
                changedBits = bits;
            }
        }
        QVERIFY(changedRegister >= 0);

        const NamedBits named = namedBits(widget->toolTip());
        QVERIFY2(named.address >= 0, qPrintable(widget->toolTip()));
        QCOMPARE(named.address, changedRegister);
        QCOMPARE(changedBits & ~named.mask, 0);
        const int highest = 7 - std::countl_zero(named.mask);
        const int lowest = std::countr_zero(named.mask);
        QVERIFY2((changedBits >> highest) & 1, qPrintable(widget->toolTip()));
        QVERIFY2((changedBits >> lowest) & 1, qPrintable(widget->toolTip()));
        QVERIFY(widget->toolTip().endsWith(QStringLiteral("sent with Write")));
    }
};

ORV_REGISTER_TEST(TooltipTest);
#include "test_tooltips.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "link/detect.h"
#include "link/port_catalog.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::link;

using Names = std::vector<std::string>;
using Ports = std::vector<link::PortInfo>;
// Registers these types so they can serve as test-data columns fetched with QFETCH.
Q_DECLARE_METATYPE(link::Platform)
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(Ports)

namespace {

// COM names from first to last inclusive; empty when first is greater than last.
Names comPorts(int first, int last) {
    Names names;
    for (int n = first; n <= last; ++n) {
        names.push_back("COM" + std::to_string(n));
    }
    return names;
}

// Concatenates the name lists in the order given.
Names joined(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class PortCatalogTest : public QObject {
    Q_OBJECT
private slots:
    // Named ports first, then the simulator, then the system's; each port
    // once, whatever its spelling; never more than 256.
    void ordersAndMergesTheCandidates_data() {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<Names>("named");
        QTest::addColumn<std::string>("simulator");
        QTest::addColumn<Names>("listed");
        QTest::addColumn<Names>("expected");
        const auto other = Platform::Other;
        const auto windows = Platform::Windows;
        // System ports are sorted by name, so /dev/ttyS0 comes before /dev/ttyUSB1 whatever order
        // the listing gave.
        QTest::newRow("system ports sorted")
            << other << Names{} << std::string() << Names{"/dev/ttyUSB1", "/dev/ttyS0"}
            << Names{"/dev/ttyS0", "/dev/ttyUSB1"};
        QTest::newRow("named, simulator, system")
            << other << Names{"ttyACM0", "/dev/ttyUSB2"} << std::string("/dev/pts/3")
            << Names{"/dev/ttyS0"} << Names{"ttyACM0", "/dev/ttyUSB2", "/dev/pts/3", "/dev/ttyS0"};
        // ttyUSB0 and /dev/ttyUSB0 are one port: only its first spelling survives, and the listed
        // /dev/ttyUSB0 adds nothing.
        QTest::newRow("named twice and listed, in two spellings")
            << other << Names{"ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"} << std::string()
            << Names{"/dev/ttyUSB0", "/dev/ttyS0"} << Names{"ttyUSB0", "/dev/ttyS0"};
        // On Windows the range COM1 to COM256 is used instead of the system listing, and the
        // listed COM3 adds no entry.
        QTest::newRow("Windows: COM1 to COM256 whatever the system lists")
            << windows << Names{} << std::string() << Names{"COM3"} << comPorts(1, 256);
        // com7 and \\.\COM12 match COM7 and COM12, which drop out of the range. Three leading
        // names plus 6 + 4 + 243 COM ports make 256, so COM256 is cut.
        QTest::newRow("Windows: named and simulator first, the rest at most 256")
            << windows << Names{"com7", "\\\\.\\COM12"} << std::string("SIM") << Names{}
            << joined({{"com7", "\\\\.\\COM12", "SIM"},
                       comPorts(1, 6),
                       comPorts(8, 11),
                       comPorts(13, 255)});
        // The 300 names all have the same width, so sorting keeps their generated order, and the
        // first 255 of them fill the list after the one named port.
        Names many;
        for (int n = 0; n < 300; ++n) {
            many.push_back("/dev/ttyS" + std::to_string(1000 + n));
        }
        QTest::newRow("at most 256")
            << other << Names{"ttyUSB0"} << std::string() << many
            << joined({{"ttyUSB0"}, Names(many.begin(), many.begin() + 255)});
    }
    void ordersAndMergesTheCandidates() {
        QFETCH(Platform, platform);
        QFETCH(Names, named);
        QFETCH(std::string, simulator);
        QFETCH(Names, listed);
        QFETCH(Names, expected);
        QCOMPARE(candidatePorts(platform, named, simulator, listed), expected);
    }

    // What the system's listing says of a port (its USB identity) stays with
    // the candidate for that port, under the candidate's own spelling; a
    // port the listing does not hold has its name alone.
    void candidatesKeepWhatTheListingSays_data() {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<Names>("named");
        QTest::addColumn<Ports>("listed");
        QTest::addColumn<Ports>("expected");
        const PortInfo board{.name = "/dev/ttyUSB0",
                             .description = "EVM adapter",
                             .usbVendorId = 0x0403,
                             .usbProductId = 0x6001,
                             .usbSerialNumber = "A5XK3RJT"};
        const PortInfo other{.name = "/dev/ttyACM1",
                             .description = "another adapter",
                             .usbVendorId = 0x2341,
                             .usbProductId = 0x0043};
        const PortInfo builtIn{.name = "/dev/ttyS0", .description = "built-in"};
        // A copy of a listed port under another name, standing for the candidate's own spelling.
        const auto renamed = [](PortInfo port, std::string name) {
            port.name = std::move(name);
            return port;
        };
        // Sorted by name as /dev/ttyACM1, /dev/ttyS0, /dev/ttyUSB0, each keeping its description
        // and USB fields.
        QTest::newRow("listed ports sorted, each with its identity")
            << Platform::Other << Names{} << Ports{board, builtIn, other}
            << Ports{other, builtIn, board};
        // ttyUSB0 matches the listed /dev/ttyUSB0 and takes its identity under the short name;
        // /dev/ttyUSB7 is not listed, so it has only a name.
        QTest::newRow("a named port in another spelling takes the listed identity")
            << Platform::Other << Names{"ttyUSB0", "/dev/ttyUSB7"} << Ports{builtIn, board}
            << Ports{renamed(board, "ttyUSB0"), PortInfo{.name = "/dev/ttyUSB7"}, builtIn};
        const PortInfo com3{.name = "COM3",
                            .description = "EVM adapter",
                            .usbVendorId = 0x0403,
                            .usbProductId = 0x6001,
                            .usbSerialNumber = "A5XK3RJT"};
        // The named com3 carries COM3's identity and leads; COM3 is then left out of the range,
        // giving 1 + 255 = 256 entries.
        Ports windows{renamed(com3, "com3")};
        for (int n = 1; n <= 256; ++n) {
            if (n != 3) {
                windows.push_back(PortInfo{.name = "COM" + std::to_string(n)});
            }
        }
        QTest::newRow("Windows: the listed COM port among COM1 to COM256")
            << Platform::Windows << Names{"com3"} << Ports{com3} << windows;
    }
    void candidatesKeepWhatTheListingSays() {
        QFETCH(Platform, platform);
        QFETCH(Names, named);
        QFETCH(Ports, listed);
        QFETCH(Ports, expected);
        // No simulator port here, so the candidates come only from the named ports and the
        // listing.
        const Ports candidates = candidatePorts(platform, named, "", listed);
        QCOMPARE(candidates.size(), expected.size());
        for (std::size_t n = 0; n < expected.size(); ++n) {
            // PortInfo is compared with ==, and the failure message names the candidate that
            // differs.
            QVERIFY2(candidates[n] == expected[n], candidates[n].name.c_str());
        }
    }

    // The link numbers the candidates as the lister gives them, identity
    // and all, afresh at every scan.
    void theLinkKeepsEachPortsIdentity() {
        seams::ManualClock clock;
        sim::SimBus bus{clock};
        const PortInfo board{.name = "/dev/ttyUSB3",
                             .description = "EVM adapter",
                             .usbVendorId = 0x0403,
                             .usbProductId = 0x6001,
                             .usbSerialNumber = "A5XK3RJT"};
        Ports listed{PortInfo{.name = "/dev/ttyS0"}, board};
        // The lister captures listed by reference, so each refreshPorts sees its current contents.
        Link link([&] { return listed; }, bus.factory(), clock);
        link.refreshPorts();
        // Ports are numbered from 1 in listing order, so board, listed second, is port 2. Number 3
        // is past the end and gives an empty PortInfo.
        QVERIFY(link.portInfo(2) == board);
        QCOMPARE(link.portName(2), board.name);
        QVERIFY(link.portInfo(3) == PortInfo{});
        listed.erase(listed.begin());
        link.refreshPorts();
        // After the first entry is erased and the list is read again, board becomes port 1.
        QVERIFY(link.portInfo(1) == board);
    }

    // Every scan asks for the list again and numbers the ports by it.
    void eachScanListsThePortsAfresh() {
        seams::ManualClock clock;
        sim::SimBus bus{clock};
        test::RecordingPrompts prompts;
        Names system;
        int listings = 0;
        Link link(
            [&] {
                ++listings;
                return portsNamed(system);
            },
            bus.factory(), clock);
        // The count starts here, so only listings made by the scans below are checked.
        const int atStart = listings;
        // With nothing listed, the scan finds no EVM but still asks for the list exactly once.
        QCOMPARE(DetectEvm(link, prompts, 1), -1);
        QCOMPARE(listings, atStart + 1);

        bus.addSilentPort("/dev/ttyS0");
        bus.addEvm("/dev/ttyUSB3");
        system = {"/dev/ttyS0", "/dev/ttyUSB3"};
        // The new listing numbers /dev/ttyUSB3 as port 2, shown as ttyUSB3, and /dev/ttyS0, tried
        // first, was opened once.
        QCOMPARE(DetectEvm(link, prompts, 1), 2);
        QCOMPARE(link.portDisplayName(2), std::string("ttyUSB3"));
        QCOMPARE(bus.openCount("/dev/ttyS0"), 1);
    }
};

}  // namespace

ORV_REGISTER_TEST(PortCatalogTest);
#include "test_port_catalog.moc"

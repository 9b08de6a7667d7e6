// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/link.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::link;

namespace {

// A link with no port: the lease is the link's whether a port is open or not.
struct Idle {
    seams::ManualClock clock;
    Link link{std::vector<std::string>{}, [] { return std::unique_ptr<SerialDevice>(); }, clock};
};

class LeaseTest : public QObject {
    Q_OBJECT
private slots:
    // One operation at a time: a lease refused while another is held holds
    // nothing and, when it ends, frees nothing; the EVM is free once the
    // lease that held it ends, and can be leased again.
    void oneLeaseAtATime() {
        Idle idle;
        QVERIFY(!idle.link.busy());
        {
            const Link::Lease first = idle.link.tryLease();
            QVERIFY(first.held());
            {
                const Link::Lease refused = idle.link.tryLease();
                QVERIFY(!refused.held());
                QVERIFY(idle.link.busy());
            }
            QVERIFY(idle.link.busy());
        }
        QVERIFY(!idle.link.busy());
        QVERIFY(idle.link.tryLease().held());
        QVERIFY(!idle.link.busy());
    }

    // A moved lease takes the hold with it: the one moved from frees
    // nothing, and a lease moved onto frees what it held before.
    void aMovedLeaseTakesTheHoldWithIt() {
        Idle a;
        Idle b;
        Link::Lease onA = a.link.tryLease();
        {
            Link::Lease moved(std::move(onA));
            QVERIFY(moved.held());
            QVERIFY(!onA.held());
            onA = Link::Lease();
            QVERIFY(a.link.busy());

            Link::Lease onB = b.link.tryLease();
            moved = std::move(onB);
            QVERIFY(!a.link.busy());
            QVERIFY(b.link.busy());
            QVERIFY(moved.held());
        }
        QVERIFY(!b.link.busy());
        QVERIFY(!onA.held());
    }
};

}  // namespace

ORV_REGISTER_TEST(LeaseTest);

#include "test_lease.moc"

// Port discovery and the port watcher, from a fake sysfs tree laid out like the kernel's:
// class/tty/<name> -> devices/..., <device>/driver -> bus/.../drivers/<driver>.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "link/PortDiscovery.h"

#include <sys/socket.h>
#include <unistd.h>

using qz::PortDiscovery;
using qz::PortWatcher;
using qz::SerialPortEntry;

namespace {

// A temporary directory laid out as a sysfs root, in which ports are added and removed through
// symlinks; discovery() builds a PortDiscovery that both lists ports and marks candidates from
// this tree.
class FakeSysfs {
  public:
    FakeSysfs() { EXPECT_TRUE(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }

    // A tty with a device bound to `driver`; an empty driver gives a virtual tty (no device);
    // "-" a device without a driver.
    void addPort(const QString& name, const QString& driver) {
        // Every port gets its own device directory under this fixed USB path; removePort and
        // addDanglingCdcAcm rebuild the same path, so all three must change together.
        const QString devices = root() + "/devices/pci0000:00/usb1/1-1/" + name;
        QDir().mkpath(devices + "/tty/" + name);
        QDir().mkpath(root() + "/class/tty");
        // class/tty entries are links into devices/, as in the kernel.
        ASSERT_TRUE(QFile::link(devices + "/tty/" + name, root() + "/class/tty/" + name));
        // With no device link the tty is left out of the port list altogether, as the case of
        // virtual ttys shows.
        if (driver.isEmpty()) {
            return;
        }
        // The tty's device link points back up to the device directory, so class/tty/<name>/device
        // leads to where the driver link is made.
        ASSERT_TRUE(QFile::link(devices, devices + "/tty/" + name + "/device"));
        if (driver == "-") {
            return;
        }
        const QString drivers = root() + "/bus/usb/drivers/" + driver;
        QDir().mkpath(drivers);
        // The driver link goes from the device to bus/usb/drivers/<driver>; the tests below show
        // that a candidate needs this link to reach an existing directory named cdc_acm.
        ASSERT_TRUE(QFile::link(drivers, devices + "/driver"));
    }

    // A driver link that leads nowhere, though its name is right.
    void addDanglingCdcAcm(const QString& name) {
        // The port is made without a driver first, so that the link to nowhere/cdc_acm, a path
        // never created, can then take the driver's place.
        addPort(name, "-");
        const QString devices = root() + "/devices/pci0000:00/usb1/1-1/" + name;
        ASSERT_TRUE(QFile::link(root() + "/nowhere/cdc_acm", devices + "/driver"));
    }

    void removePort(const QString& name) {
        // Removing the class/tty link and the device directory with its driver link takes the port
        // out of the tree; bus/usb/drivers stays, so the same name can be added again.
        QFile::remove(root() + "/class/tty/" + name);
        QDir(root() + "/devices/pci0000:00/usb1/1-1/" + name).removeRecursively();
    }

    PortDiscovery discovery() const {
        const QString r = root();
        // The lister captures the root string by value; the directory itself must still exist
        // whenever ports() is called.
        return PortDiscovery(r, [r] { return qz::ListSysfsPorts(r); });
    }

  private:
    QTemporaryDir m_dir;
};

// The names in list order, so that order is compared as well as content.
QStringList Names(const QList<SerialPortEntry>& entries) {
    QStringList names;
    for (const auto& e : entries) {
        names.append(e.name);
    }
    return names;
}

// Each case starts from a fresh tree: ports() lists every tty that has a device, in NameLess
// order, and candidates() holds those whose driver is cdc_acm, so ttyACM1 with no driver ("-") is
// listed but is not a candidate.
TEST(PortDiscovery, MarksUsbCdcAcmPortsAsCandidatesInNaturalOrder) {
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> ports; // name, driver
        QStringList all;
        QStringList candidates;
    };
    const Case cases[] = {
        {"two candidates among other serial ports",
         {{"ttyS0", "serial8250"},
          {"ttyACM1", "cdc_acm"},
          {"ttyUSB0", "ftdi_sio"},
          {"ttyACM0", "cdc_acm"}},
         {"ttyACM0", "ttyACM1", "ttyS0", "ttyUSB0"},
         {"ttyACM0", "ttyACM1"}},
        {"none", {{"ttyS0", "serial8250"}, {"ttyUSB0", "ftdi_sio"}}, {"ttyS0", "ttyUSB0"}, {}},
        {"names of two digits sort after one digit",
         {{"ttyACM10", "cdc_acm"}, {"ttyACM2", "cdc_acm"}, {"ttyACM1", "-"}},
         {"ttyACM1", "ttyACM2", "ttyACM10"},
         {"ttyACM2", "ttyACM10"}},
        {"virtual ttys are no serial ports",
         {{"tty0", ""}, {"console", ""}, {"ttyACM0", "cdc_acm"}},
         {"ttyACM0"},
         {"ttyACM0"}},
        {"empty tree", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSysfs sysfs;
        for (const auto& [name, driver] : c.ports) {
            sysfs.addPort(name, driver);
        }
        const PortDiscovery discovery = sysfs.discovery();
        const QList<SerialPortEntry> ports = discovery.ports();
        EXPECT_EQ(Names(ports), c.all);
        EXPECT_EQ(Names(discovery.candidates()), c.candidates);
        for (const auto& e : ports) {
            // The keypadCandidate flag of each entry must agree with candidates().
            EXPECT_EQ(e.keypadCandidate, c.candidates.contains(e.name)) << e.name.toStdString();
            // Each system location is /dev/ followed by the name.
            EXPECT_EQ(e.systemLocation, "/dev/" + e.name);
        }
    }
}

// Of three near misses, only the port with a real cdc_acm driver link counts: a link that leads
// nowhere and a plain directory called driver do not.
TEST(PortDiscovery, CandidateNeedsARealCdcAcmDriverLink) {
    FakeSysfs sysfs;
    sysfs.addDanglingCdcAcm("ttyACM0");
    sysfs.addPort("ttyACM1", "cdc_acm");
    // A directory that is merely called "driver", not a link to the bound driver.
    sysfs.addPort("ttyACM2", "-");
    // class/tty/ttyACM2 and its device are symlinks, so this path makes a plain directory named
    // driver inside the device directory, holding a cdc_acm folder.
    QDir().mkpath(sysfs.root() + "/class/tty/ttyACM2/device/driver/cdc_acm");

    const PortDiscovery discovery = sysfs.discovery();
    EXPECT_FALSE(discovery.isCandidate("ttyACM0"));
    EXPECT_TRUE(discovery.isCandidate("ttyACM1"));
    EXPECT_FALSE(discovery.isCandidate("ttyACM2"));
    // Names a lister may report but that must not reach outside class/tty.
    for (const char* odd : {"", ".", "..", "../tty/ttyACM1", "ttyACM1/..", "nonexistent"}) {
        // Such names must be refused before they are joined to class/tty: "../tty/ttyACM1" would
        // otherwise resolve to class/tty/ttyACM1, a real candidate, and "ttyACM1/.." to class/tty
        // itself.
        EXPECT_FALSE(discovery.isCandidate(odd)) << odd;
    }
}

// The lister passed to the constructor supplies the entries, but their own candidate marks are
// replaced from the tree: ttyS1 comes out false and ttyACM3 true, while the lister's description
// is kept and the entries are re-sorted.
TEST(PortDiscovery, InjectedListerIsMarkedFromTheGivenTree) {
    FakeSysfs sysfs;
    sysfs.addPort("ttyACM3", "cdc_acm");
    // The lister knows ports the tree does not describe; only the tree decides candidates.
    const PortDiscovery discovery(sysfs.root(), [] {
        // ttyS1 even claims to be a USB candidate.
        return QList<SerialPortEntry>{{"ttyS1", "/dev/ttyS1", "16550A", "", true, true},
                                      {"ttyACM3", "/dev/ttyACM3", "Keypad", "Maker", false, false}};
    });
    const auto ports = discovery.ports();
    ASSERT_EQ(Names(ports), (QStringList{"ttyACM3", "ttyS1"}));
    EXPECT_TRUE(ports[0].keypadCandidate);
    EXPECT_EQ(ports[0].description, "Keypad");
    EXPECT_FALSE(ports[1].keypadCandidate);
}

// Where there is no sysfs tree (another system, a root that is not there or holds no class/tty),
// the system's port list decides: USB ports named as communications-class ports.
TEST(PortDiscovery, WithoutSysfsTheSystemListDecides) {
    // Without a tree, ttyACM0, cu.usbmodem1421 and COM3 are candidates, while ttyACM1 (fifth field
    // false), ttyS0 and ttyUSB0 are not.
    const QList<SerialPortEntry> listed{
        {"ttyACM0", "/dev/ttyACM0", "Keypad", "Maker", true, false},
        {"ttyACM1", "/dev/ttyACM1", "", "", false, false}, // no USB vendor reported
        {"ttyS0", "/dev/ttyS0", "16550A", "", false, false},
        {"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", true, false},
        {"cu.usbmodem1421", "/dev/cu.usbmodem1421", "Keypad", "", true, false},
        {"COM3", "COM3", "USB Serial Device (COM3)", "Microsoft", true, false},
    };
    const QStringList expected{"COM3", "cu.usbmodem1421", "ttyACM0"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
    // A missing directory, a directory without class/tty and an empty root all count as no tree.
    for (const QString& root : {dir.filePath("absent"), dir.filePath("empty"), QString()}) {
        const PortDiscovery discovery(root, [&] { return listed; });
        EXPECT_FALSE(discovery.hasSysfs()) << root.toStdString();
        EXPECT_EQ(Names(discovery.candidates()), expected) << root.toStdString();
    }
    // With a tree, the tree alone decides: ttyACM0 has no driver link there.
    FakeSysfs sysfs;
    sysfs.addPort("ttyACM0", "-");
    // ttyACM0 is marked USB by the lister but has no driver link in the tree, so it is not a
    // candidate.
    const PortDiscovery discovery(sysfs.root(), [&] { return listed; });
    EXPECT_TRUE(discovery.hasSysfs());
    EXPECT_TRUE(discovery.candidates().isEmpty());
}

// Runs of digits compare by value, so ttyACM2 comes before ttyACM10; of equal values the one with
// leading zeros comes first (ttyACM01 before ttyACM1), a shorter prefix comes first (ttyS before
// ttyS0), and a name is never less than itself.
TEST(PortDiscovery, NaturalNameOrder) {
    const std::vector<std::pair<const char*, const char*>> ascending = {
        {"ttyACM2", "ttyACM10"}, {"ttyACM9", "ttyACM10"}, {"ttyACM0", "ttyS0"},
        {"ttyS", "ttyS0"},       {"ttyACM01", "ttyACM1"}, {"rfcomm0", "ttyACM0"},
    };
    for (const auto& [a, b] : ascending) {
        EXPECT_TRUE(PortDiscovery::NameLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(PortDiscovery::NameLess(b, a)) << b << " < " << a;
    }
    EXPECT_FALSE(PortDiscovery::NameLess("ttyACM1", "ttyACM1"));
}

// Each test gets a watcher on the fixture's tree, with spies on its three signals; sysfs is
// declared before the watcher and the spies, so it is destroyed after them.
class PortWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        watcher = std::make_unique<PortWatcher>(sysfs.discovery());
        added = std::make_unique<QSignalSpy>(watcher.get(), &PortWatcher::portAdded);
        removed = std::make_unique<QSignalSpy>(watcher.get(), &PortWatcher::portRemoved);
        changed = std::make_unique<QSignalSpy>(watcher.get(), &PortWatcher::portsChanged);
    }
    // The first argument of each emission, which is the port name for portAdded and portRemoved.
    static QStringList Args(const QSignalSpy& spy) {
        QStringList out;
        for (const auto& call : spy) {
            out.append(call.at(0).toString());
        }
        return out;
    }
    void Clear() {
        added->clear();
        removed->clear();
        changed->clear();
    }

    FakeSysfs sysfs;
    std::unique_ptr<PortWatcher> watcher;
    std::unique_ptr<QSignalSpy> added, removed, changed;
};

TEST_F(PortWatcherTest, ReportsArrivalAndRemovalByName) {
    sysfs.addPort("ttyS0", "serial8250");
    watcher->start();
    EXPECT_EQ(watcher->interval(), PortWatcher::kDefaultIntervalMs);
    EXPECT_EQ(watcher->portNames(), QStringList{"ttyS0"});
    EXPECT_FALSE(watcher->candidatePresent());
    watcher->poll();
    // Neither start() nor an unchanged poll emits anything; start() only takes the first list.
    EXPECT_EQ(changed->size(), 0) << "nothing changed, nothing reported";

    // The keypad arrives.
    sysfs.addPort("ttyACM0", "cdc_acm");
    watcher->poll();
    EXPECT_EQ(Args(*added), QStringList{"ttyACM0"});
    EXPECT_TRUE(removed->isEmpty());
    // portsChanged fires once for each poll that finds a difference, so one poll with a removal
    // and an addition (lower down) gives one, and two polls give two.
    EXPECT_EQ(changed->size(), 1);
    EXPECT_TRUE(watcher->candidatePresent());

    // An unrelated adapter comes and goes: the keypad's port is never reported removed.
    Clear();
    sysfs.addPort("ttyUSB0", "ftdi_sio");
    watcher->poll();
    sysfs.removePort("ttyUSB0");
    watcher->poll();
    EXPECT_EQ(Args(*added), QStringList{"ttyUSB0"});
    EXPECT_EQ(Args(*removed), QStringList{"ttyUSB0"});
    EXPECT_EQ(changed->size(), 2);

    // The keypad is unplugged while another port arrives in the same second.
    Clear();
    sysfs.removePort("ttyACM0");
    sysfs.addPort("ttyACM1", "cdc_acm");
    watcher->poll();
    EXPECT_EQ(Args(*removed), QStringList{"ttyACM0"});
    EXPECT_EQ(Args(*added), QStringList{"ttyACM1"});
    EXPECT_EQ(changed->size(), 1);
    // portNames() is kept in NameLess order.
    EXPECT_EQ(watcher->portNames(), (QStringList{"ttyACM1", "ttyS0"}));

    // Everything gone.
    Clear();
    sysfs.removePort("ttyACM1");
    sysfs.removePort("ttyS0");
    watcher->poll();
    // Removals are signalled in name order too.
    EXPECT_EQ(Args(*removed), (QStringList{"ttyACM1", "ttyS0"}));
    EXPECT_FALSE(watcher->candidatePresent());
}

// A driver bound after the port appeared changes only the candidate mark, which emits portsChanged
// without portAdded or portRemoved.
TEST_F(PortWatcherTest, ADriverBindingLateChangesTheCandidateMark) {
    sysfs.addPort("ttyACM0", "-");
    watcher->start();
    EXPECT_FALSE(watcher->candidatePresent());
    QFile::link(sysfs.root() + "/bus/usb/drivers/cdc_acm",
                sysfs.root() + "/devices/pci0000:00/usb1/1-1/ttyACM0/driver");
    // The link is made before its target directory exists; the poll comes after both, so the order
    // does not matter here.
    QDir().mkpath(sysfs.root() + "/bus/usb/drivers/cdc_acm");
    watcher->poll();
    EXPECT_TRUE(added->isEmpty());
    EXPECT_TRUE(removed->isEmpty());
    EXPECT_EQ(changed->size(), 1);
    EXPECT_TRUE(watcher->candidatePresent());
}

// Once started with an interval, the watcher polls on a timer; after stop() a removal goes unseen
// for at least 100 ms.
TEST_F(PortWatcherTest, PollsOnItsOwn) {
    watcher->setInterval(20);
    watcher->start();
    EXPECT_TRUE(watcher->isActive());
    sysfs.addPort("ttyACM0", "cdc_acm");
    // QSignalSpy::wait runs the event loop, which lets the watcher's timer fire.
    ASSERT_TRUE(added->wait(2000));
    EXPECT_EQ(Args(*added), QStringList{"ttyACM0"});
    watcher->stop();
    sysfs.removePort("ttyACM0");
    EXPECT_FALSE(removed->wait(100));
}

// With a socket of uevents, the watcher reads the list when an event may have changed it, and
// not otherwise: no polling at rest.
class EventWatcherTest : public PortWatcherTest {
  protected:
    void SetUp() override {
        PortWatcherTest::SetUp();
        // A datagram socket pair: the watcher is given fds[0] and the tests write uevents in the
        // kernel's form into fds[1].
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
        watcher->setInterval(20); // were it polling, it would see a change within 20 ms
        watcher->watchEventSocket(fds[0]);
    }
    void TearDown() override { ::close(fds[1]); }
    void Send(const QByteArray& datagram) {
        // The whole datagram must go in a single send.
        ASSERT_EQ(::send(fds[1], datagram.constData(), datagram.size(), 0), datagram.size());
    }
    // Builds a uevent in the kernel's form: an "action@devpath" header, then ACTION, DEVPATH,
    // SUBSYSTEM and SEQNUM fields, each preceded by a NUL, with a final NUL at the end.
    static QByteArray Event(const char* action, const char* devpath, const char* subsystem) {
        QByteArray out = QByteArray(action) + '@' + devpath;
        for (const QByteArray& field :
             {"ACTION=" + QByteArray(action), "DEVPATH=" + QByteArray(devpath),
              "SUBSYSTEM=" + QByteArray(subsystem), QByteArray("SEQNUM=1")}) {
            out += '\0' + field;
        }
        return out + '\0';
    }
    int fds[2] = {-1, -1};
};

TEST_F(EventWatcherTest, ReadsTheListOnlyWhenTheKernelReportsAPortChange) {
    watcher->start();
    EXPECT_TRUE(watcher->watchesEvents());
    EXPECT_TRUE(watcher->isActive());
    sysfs.addPort("ttyACM0", "cdc_acm");
    // The tree has changed, but without an event nothing is read within 150 ms, although a 20 ms
    // polling interval is set.
    EXPECT_FALSE(added->wait(150)) << "read the list without an event";

    // Events of other devices (and udev's own form of a message) change nothing.
    Send(Event("add", "/devices/virtual/net/wlan0", "net"));
    Send(Event("change", "/devices/pci0000:00/usb1/1-1", "usb"));
    // A datagram whose header is "libudev", followed by binary bytes, is ignored.
    Send(QByteArray("libudev\0\xfe\xed\xca\xfe", 12));
    EXPECT_FALSE(added->wait(150));

    // A tty add event under the port's device path makes the watcher read the list.
    Send(Event("add", "/devices/pci0000:00/usb1/1-1/ttyACM0/tty/ttyACM0", "tty"));
    ASSERT_TRUE(added->wait(2000));
    EXPECT_EQ(Args(*added), QStringList{"ttyACM0"});
    EXPECT_TRUE(watcher->candidatePresent());

    sysfs.removePort("ttyACM0");
    Send(Event("remove", "/devices/pci0000:00/usb1/1-1/ttyACM0/tty/ttyACM0", "tty"));
    ASSERT_TRUE(removed->wait(2000));
    EXPECT_EQ(Args(*removed), QStringList{"ttyACM0"});

    // Stopped, it reads nothing, events or not.
    watcher->stop();
    EXPECT_FALSE(watcher->isActive());
    sysfs.addPort("ttyACM1", "cdc_acm");
    Send(Event("add", "/devices/pci0000:00/usb1/1-1/ttyACM1/tty/ttyACM1", "tty"));
    // The wait is longer than kSettleMs, so that the second look taken after an event is also
    // shown not to happen once stopped.
    EXPECT_FALSE(added->wait(PortWatcher::kSettleMs + 200));
}

// The tty may appear before its driver is bound: the look a moment after the event marks it.
TEST_F(EventWatcherTest, LooksOnceMoreAfterAnEventForALateDriver) {
    // After a port event the watcher reads the list at once and again kSettleMs later; this second
    // read sees the driver bound after the first and emits portsChanged.
    watcher->start();
    sysfs.addPort("ttyACM0", "-");
    Send(Event("add", "/devices/pci0000:00/usb1/1-1/ttyACM0/tty/ttyACM0", "tty"));
    ASSERT_TRUE(added->wait(2000));
    EXPECT_FALSE(watcher->candidatePresent());
    QDir().mkpath(sysfs.root() + "/bus/usb/drivers/cdc_acm");
    ASSERT_TRUE(QFile::link(sysfs.root() + "/bus/usb/drivers/cdc_acm",
                            sysfs.root() + "/devices/pci0000:00/usb1/1-1/ttyACM0/driver"));
    changed->clear();
    ASSERT_TRUE(changed->wait(PortWatcher::kSettleMs + 1000));
    EXPECT_TRUE(watcher->candidatePresent());
}

// The fields of one datagram, each ended by a NUL as the kernel writes them.
QByteArray Datagram(std::initializer_list<const char*> fields) {
    // Each field, the header first, is followed by a NUL.
    QByteArray out;
    for (const char* f : fields) {
        out += f;
        out += '\0';
    }
    return out;
}

// The cases accept add and remove in the tty subsystem and add, bind and unbind in usb; they
// refuse a usb change, other subsystems, a subsystem that merely starts with tty, a libudev header
// even with tty fields, and an empty datagram.
TEST(PortWatcherEvents, WhichUeventsConcernThePortList) {
    const struct {
        QByteArray datagram;
        bool concerns;
    } cases[] = {
        {Datagram({"add@/devices/x/tty/ttyACM0", "ACTION=add", "SUBSYSTEM=tty"}), true},
        {Datagram({"remove@/devices/x/tty/ttyS4", "ACTION=remove", "SUBSYSTEM=tty"}), true},
        {Datagram({"bind@/devices/x/1-1:1.0", "ACTION=bind", "SUBSYSTEM=usb"}), true},
        {Datagram({"unbind@/devices/x/1-1:1.0", "ACTION=unbind", "SUBSYSTEM=usb"}), true},
        {Datagram({"add@/devices/x/1-1", "ACTION=add", "SUBSYSTEM=usb"}), true},
        {Datagram({"change@/devices/x/1-1", "ACTION=change", "SUBSYSTEM=usb"}), false},
        {Datagram({"add@/devices/virtual/net/lo", "ACTION=add", "SUBSYSTEM=net"}), false},
        {Datagram({"libudev", "ACTION=add", "SUBSYSTEM=tty"}), false},
        {Datagram({"add@/devices/x/tty/ttyACM0", "ACTION=add", "SUBSYSTEM=ttyX"}), false},
        {QByteArray(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortWatcher::ConcernsPorts(c.datagram), c.concerns)
            << QString::fromLatin1(c.datagram).replace(QChar(0), '|').toStdString();
    }
}

// Runs the built qzctl binary: "ports --sysfs <root>" prints one line per port, made of path, tab,
// "keypad" or "-", tab and description, in NameLess order; the fake tree gives no descriptions.
TEST(QzctlPorts, ListsPortsWithKeypadCandidatesMarked) {
    const QString qzctl = QStringLiteral(QZ_BINARY_DIR "/cli/qzctl");
    // The test is skipped when the binary has not been built.
    if (!QFile::exists(qzctl)) {
        GTEST_SKIP() << "qzctl not built";
    }
    FakeSysfs sysfs;
    sysfs.addPort("ttyS0", "serial8250");
    sysfs.addPort("ttyACM10", "cdc_acm");
    sysfs.addPort("ttyACM0", "cdc_acm");
    QProcess p;
    p.start(qzctl, {"ports", "--sysfs", sysfs.root()});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(),
              "/dev/ttyACM0\tkeypad\t\n/dev/ttyACM10\tkeypad\t\n/dev/ttyS0\t-\t\n");

    // A root without class/tty: the system's own list, as "qzctl ports" gives it without --sysfs.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    p.start(qzctl, {"ports", "--sysfs", empty.filePath("absent")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    QByteArray expected;
    // The constructor with a single argument uses the system's own port list, which is what qzctl
    // should print for a root without class/tty.
    const PortDiscovery system(empty.filePath("absent"));
    for (const SerialPortEntry& e : system.ports()) {
        expected += e.systemLocation.toLocal8Bit() + (e.keypadCandidate ? "\tkeypad\t" : "\t-\t");
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QByteArray got;
    for (const QByteArray& line : lines) {
        if (!line.isEmpty()) {
            // Each line is kept up to and including its last tab, so that the description is cut
            // off and the line matches the expected text.
            got += line.left(line.lastIndexOf('\t') + 1); // descriptions aside
        }
    }
    EXPECT_EQ(got, expected);

    // A --sysfs with no value and an unknown option must both exit with code 2.
    for (const QStringList& bad : {QStringList{"ports", "--sysfs"}, QStringList{"ports", "--x"}}) {
        p.start(qzctl, bad);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A QCoreApplication must exist for the event loop that QSignalSpy::wait runs and for the
    // watcher's timed polls.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Lists the serial ports, either through QSerialPortInfo or from a sysfs class/tty tree. It sorts
 * them by natural name order and marks the keypad candidates, by the sysfs driver link where a
 * tree exists and by name and description where one does not. PortWatcher keeps the last list and
 * takes a new one on a timer, on netlink uevents, or once more after a settle delay. It diffs the
 * two by name and emits the removals, then the additions, then portsChanged. start() sets the
 * baseline, and m_started gates whether events lead to a poll.
 */
#include "PortDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#ifdef __linux__
#include <linux/netlink.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include "LinkLogging.h"

#include <cerrno>

namespace qz {

namespace {

// A port name as sysfs spells it is one path component; refuse anything that would leave
// class/tty (a lister is free to report odd names).
bool IsPlainName(const QString& name) {
    // The name is later joined into a path under class/tty, so empty, ".", ".." and any name
    // holding '/' are refused before that.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// Splits "ttyACM10" into "ttyACM" and 10; a name without a trailing number gives -1.
std::pair<QString, qint64> SplitTrailingNumber(const QString& name) {
    // Walks back over trailing digits. For "ttyACM10", i stops at 6, the digits are "10" and the
    // result is ("ttyACM", 10). For "ttyS" there are no digits, so the result is ("ttyS", -1).
    int i = static_cast<int>(name.size());
    while (i > 0 && name.at(i - 1).isDigit()) {
        --i;
    }
    const QString digits = name.mid(i);
    // Eighteen digits still fit; longer runs compare as text.
    if (digits.isEmpty() || digits.size() > 18) {
        return {name, -1};
    }
    return {name.left(i), digits.toLongLong()};
}

// Whether there is a sysfs tree under `sysfsRoot` to read ports and drivers from.
bool HasTtyClass(const QString& sysfsRoot) {
    return !sysfsRoot.isEmpty() && QFileInfo(sysfsRoot + QLatin1String("/class/tty")).isDir();
}

} // namespace

QList<SerialPortEntry> ListSystemPorts() {
    QList<SerialPortEntry> out;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        SerialPortEntry e;
        e.name = info.portName();
        e.systemLocation = info.systemLocation();
        e.description = info.description();
        e.manufacturer = info.manufacturer();
        // A port counts as USB whenever the system reports a vendor identifier for it;
        // LooksLikeCdcAcm refuses all others.
        e.usb = info.hasVendorIdentifier();
        out.append(e);
    }
    return out;
}

QList<SerialPortEntry> ListSysfsPorts(const QString& sysfsRoot) {
    QList<SerialPortEntry> out;
    const QDir dir(sysfsRoot + QLatin1String("/class/tty"));
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // Entries without a device link are skipped, so only tty entries backed by a device reach
        // the list.
        if (!QFileInfo::exists(dir.filePath(name) + QLatin1String("/device"))) {
            continue;
        }
        SerialPortEntry e;
        e.name = name;
        // sysfs writes a '/' of a device name as '!'.
        e.systemLocation =
            QLatin1String("/dev/") + QString(name).replace(QLatin1Char('!'), QLatin1Char('/'));
        out.append(e);
    }
    return out;
}

QList<SerialPortEntry> ListSysfsOrSystemPorts(const QString& sysfsRoot) {
    if (HasTtyClass(sysfsRoot)) {
        return ListSysfsPorts(sysfsRoot);
    }
    return ListSystemPorts();
}

bool LooksLikeCdcAcm(const SerialPortEntry& entry) {
    if (!entry.usb) {
        return false;
    }
    return entry.name.startsWith(QLatin1String("ttyACM")) ||
           entry.name.startsWith(QLatin1String("cu.usbmodem")) ||
           entry.description.contains(QLatin1String("USB Serial Device"), Qt::CaseInsensitive);
}

PortDiscovery::PortDiscovery(QString sysfsRoot, PortLister lister)
    : m_sysfsRoot(std::move(sysfsRoot)), m_lister(std::move(lister)) {
    // An empty lister falls back to ListSystemPorts even when a sysfs root is given; the root is
    // then used only for the candidate marks.
    if (!m_lister) {
        m_lister = ListSystemPorts;
    }
}

// Prefixes are compared as text first, then the trailing numbers, then the whole names. "ttyACM2"
// sorts before "ttyACM10" because 2 < 10. "ttyS" (-1) sorts before "ttyS0". "ttyACM01" and
// "ttyACM1" tie at 1 and fall back to text order.
bool PortDiscovery::NameLess(const QString& a, const QString& b) {
    const auto [prefixA, numberA] = SplitTrailingNumber(a);
    const auto [prefixB, numberB] = SplitTrailingNumber(b);
    if (prefixA != prefixB) {
        return prefixA < prefixB;
    }
    if (numberA != numberB) {
        return numberA < numberB;
    }
    return a < b;
}

bool PortDiscovery::hasSysfs() const {
    return HasTtyClass(m_sysfsRoot);
}

bool PortDiscovery::isCandidate(const QString& portName) const {
    if (!IsPlainName(portName)) {
        return false;
    }
    // The driver entry must be a symbolic link; a plain directory or file of that name does not
    // count.
    const QFileInfo driver(m_sysfsRoot + QLatin1String("/class/tty/") + portName +
                           QLatin1String("/device/driver"));
    if (!driver.isSymLink()) {
        return false;
    }
    // The link must lead somewhere real, not merely carry the right name.
    const QFileInfo target(driver.canonicalFilePath());
    return target.isDir() && target.fileName() == QLatin1String("cdc_acm");
}

QList<SerialPortEntry> PortDiscovery::ports() const {
    QList<SerialPortEntry> list = m_lister();
    // stable_sort keeps the lister's order among names that compare equal.
    std::stable_sort(list.begin(), list.end(),
                     [](const SerialPortEntry& a, const SerialPortEntry& b) {
                         return NameLess(a.name, b.name);
                     });
    const bool sysfs = hasSysfs();
    for (SerialPortEntry& e : list) {
        // Sysfs presence is checked once per list, so every entry in one list is marked by the
        // same rule.
        e.keypadCandidate = sysfs ? isCandidate(e.name) : LooksLikeCdcAcm(e);
    }
    return list;
}

QList<SerialPortEntry> PortDiscovery::candidates() const {
    QList<SerialPortEntry> list = ports();
    // Erase-remove keeps the relative order, so the candidates stay in the natural order that
    // connection attempts follow.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const SerialPortEntry& e) { return !e.keypadCandidate; }),
               list.end());
    return list;
}

PortWatcher::PortWatcher(PortDiscovery discovery, QObject* parent)
    : QObject(parent), m_discovery(std::move(discovery)), m_timer(new QTimer(this)),
      m_settle(new QTimer(this)) {
    m_timer->setInterval(kDefaultIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &PortWatcher::poll);
    // Single-shot. readEvents restarts it on each relevant burst, which pushes the extra look back
    // until the events stop for kSettleMs.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &PortWatcher::poll);
}

PortWatcher::~PortWatcher() {
    // The watcher owns the socket descriptor, so it closes it itself before the notifier is
    // destroyed along with its parent.
    if (m_events) {
        ::close(static_cast<int>(m_events->socket()));
    }
}

void PortWatcher::setInterval(int ms) {
    m_timer->setInterval(ms);
}

int PortWatcher::interval() const {
    return m_timer->interval();
}

bool PortWatcher::watchKernelEvents() {
#ifdef __linux__
    // The socket is nonblocking so the drain loop in readEvents ends on EAGAIN instead of waiting;
    // close-on-exec keeps it out of child processes.
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own events (udev's, group 2, may not run at all)
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    watchEventSocket(fd);
    return true;
#else
    return false;
#endif
}

void PortWatcher::watchEventSocket(int fd) {
    // A new socket replaces the old one, which is closed and its notifier deleted, so only one
    // event source exists at a time.
    if (m_events) {
        ::close(static_cast<int>(m_events->socket()));
        delete m_events;
    }
    m_events = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // The notifier follows the running state. Once a running watcher gets events, the polling
    // timer stops because the events take over.
    m_events->setEnabled(m_started);
    connect(m_events, &QSocketNotifier::activated, this, &PortWatcher::readEvents);
    if (m_started) {
        m_timer->stop();
    }
}

void PortWatcher::start() {
    // The baseline list is taken without signals. With an event socket the timer is never started,
    // so nothing is read until an event arrives.
    m_ports = m_discovery.ports();
    m_started = true;
    if (m_events) {
        m_events->setEnabled(true);
    } else {
        m_timer->start();
    }
}

void PortWatcher::stop() {
    // Clearing m_started also makes any readEvents that is still queued drain the socket without
    // polling.
    m_started = false;
    m_timer->stop();
    m_settle->stop();
    if (m_events) {
        m_events->setEnabled(false);
    }
}

bool PortWatcher::isActive() const {
    return m_started;
}

bool PortWatcher::ConcernsPorts(const QByteArray& datagram) {
    const QList<QByteArray> fields = datagram.split('\0');
    // The first field of a kernel uevent is ACTION@DEVPATH; a datagram whose first field lacks '@'
    // is ignored.
    if (fields.isEmpty() || !fields.first().contains('@')) {
        return false; // udev's own form, or no uevent at all
    }
    QByteArray action;
    QByteArray subsystem;
    for (const QByteArray& field : fields) {
        if (field.startsWith("ACTION=")) {
            // 7 and 10 are the lengths of "ACTION=" and "SUBSYSTEM=".
            action = field.mid(7);
        } else if (field.startsWith("SUBSYSTEM=")) {
            subsystem = field.mid(10);
        }
    }
    // Any tty event counts. A USB event counts only for add, remove, bind or unbind, so a USB
    // "change" never triggers a look.
    if (subsystem == "tty") {
        return true;
    }
    return subsystem == "usb" &&
           (action == "add" || action == "remove" || action == "bind" || action == "unbind");
}

void PortWatcher::readEvents() {
    // Everything queued now is read in one go and answered with one look at the list.
    bool concerns = false;
    char buffer[8192];
    for (;;) {
        const ssize_t got =
            ::recv(static_cast<int>(m_events->socket()), buffer, sizeof buffer, MSG_DONTWAIT);
        // Each datagram is checked separately. Once one concerns the ports, the rest are still
        // read, to empty the queue, but no longer parsed.
        if (got > 0) {
            concerns = concerns || ConcernsPorts(QByteArray(buffer, static_cast<int>(got)));
            continue;
        }
        // A receive interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // Events were lost (the queue overflowed): the list may have changed in any way.
            concerns = true;
        }
        break;
    }
    // One look right away, and another after kSettleMs to catch a driver that binds after its port
    // appeared.
    if (concerns && m_started) {
        poll();
        m_settle->start();
    }
}

QStringList PortWatcher::portNames() const {
    QStringList names;
    for (const SerialPortEntry& e : m_ports) {
        names.append(e.name);
    }
    return names;
}

bool PortWatcher::candidatePresent() const {
    return std::any_of(m_ports.begin(), m_ports.end(),
                       [](const SerialPortEntry& e) { return e.keypadCandidate; });
}

void PortWatcher::poll() {
    // The lists are compared by name. Removals follow the old list's order and additions the new
    // list's order.
    const QList<SerialPortEntry> now = m_discovery.ports();
    QSet<QString> before;
    for (const SerialPortEntry& e : m_ports) {
        before.insert(e.name);
    }
    QSet<QString> after;
    for (const SerialPortEntry& e : now) {
        after.insert(e.name);
    }
    QStringList removed;
    for (const SerialPortEntry& e : m_ports) {
        if (!after.contains(e.name)) {
            removed.append(e.name);
        }
    }
    QStringList added;
    for (const SerialPortEntry& e : now) {
        if (!before.contains(e.name)) {
            added.append(e.name);
        }
    }
    // A port that stays but changes its candidate mark (its driver bound late) changes the status.
    bool marksChanged = false;
    for (const SerialPortEntry& e : now) {
        for (const SerialPortEntry& old : m_ports) {
            if (old.name == e.name && old.keypadCandidate != e.keypadCandidate) {
                marksChanged = true;
            }
        }
    }
    // The new list is stored before any signal goes out, so handlers that call ports() or
    // candidatePresent() already see it.
    m_ports = now;
    // When only a candidate mark changed, no added or removed signals are emitted, only
    // portsChanged.
    if (removed.isEmpty() && added.isEmpty() && !marksChanged) {
        return;
    }
    qCDebug(lcLink) << "serial ports: added" << added << "removed" << removed;
    // Removals go out before additions, and portsChanged comes last, once per poll.
    for (const QString& name : removed) {
        Q_EMIT portRemoved(name);
    }
    for (const QString& name : added) {
        Q_EMIT portAdded(name);
    }
    Q_EMIT portsChanged();
}

} // namespace qz

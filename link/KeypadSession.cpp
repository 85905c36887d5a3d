/*
 * Gathers the device link, the port watcher and the uploader behind one object and re-emits their
 * signals as its own. The constructor wires the link's and uploader's signals through, and turns
 * each of the link's phase ends into connectFinished, clearFinished or learningEnded. During a
 * clear, a timer ticks to drive clearProgress. Commands are thin delegations. Where a command is
 * refused before any phase starts, the session emits the matching Refused end itself, so every
 * command still reports its end.
 */
#include "KeypadSession.h"

#include "HotPlug.h"

namespace qz {

KeypadSession::KeypadSession(PortDiscovery discovery, QObject* parent, Watching watching)
    : QObject(parent), m_watcher(std::move(discovery)), m_uploader(m_link) {
    // Starts at kClearTickMs; setClearTickMs can change it later, and emitClearProgress divides
    // the clear's time-out by whatever interval is current.
    m_clearTicker.setInterval(kClearTickMs);
    connect(&m_clearTicker, &QTimer::timeout, this, &KeypadSession::onClearTick);

    connect(&m_link, &DeviceLink::message, this, &KeypadSession::message);
    // Each status change also goes out as Latin-1 text, so a view bound to statusText needs no
    // StatusText call of its own.
    connect(&m_link, &DeviceLink::statusChanged, this, [this](LinkStatus status) {
        Q_EMIT statusChanged(status);
        Q_EMIT statusTextChanged(QString::fromLatin1(StatusText(status)));
    });
    connect(&m_link, &DeviceLink::stateChanged, this, &KeypadSession::stateChanged);
    connect(&m_link, &DeviceLink::phaseEnded, this, &KeypadSession::onPhaseEnded);
    connect(&m_link, &DeviceLink::connectionLost, this, &KeypadSession::connectionLost);
    // A new CLRE answer resends the progress with the current tick, so the answer count updates
    // between ticks.
    connect(&m_link, &DeviceLink::clearReplyCountChanged, this, [this] { emitClearProgress(); });
    connect(&m_link, &DeviceLink::irCodeLearned, this,
            [this](const QByteArray& code) { Q_EMIT codeLearned(code); });
    connect(&m_link, &DeviceLink::learnedFrameRejected, this, &KeypadSession::learnedFrameRejected);
    // The range is read at each emission, so a range the uploader changes mid-run reaches the
    // observer with the next position.
    connect(&m_uploader, &Uploader::progressChanged, this,
            [this](int position) { Q_EMIT uploadProgress(position, m_uploader.range()); });
    connect(&m_uploader, &Uploader::stopping, this, &KeypadSession::uploadStopping);
    connect(&m_uploader, &Uploader::finished, this, &KeypadSession::uploadFinished);

    FollowPortList(m_watcher, m_link);
    // With Watching::Later the watcher stays stopped and the status unset until startWatching() is
    // called.
    if (watching == Watching::Now) {
        startWatching();
    }
}

void KeypadSession::startWatching() {
    // start() takes the first list without emitting any port signals, so the status is seeded here
    // from that list instead.
    m_watcher.start();
    // The status from the start: "USB unconnect!" or "Wait Connect".
    m_link.setKeypadPortPresent(m_watcher.candidatePresent());
}

KeypadSession::~KeypadSession() {
    // Nobody observes the end of what runs when the session goes.
    disconnect(&m_link, nullptr, this, nullptr);
    disconnect(&m_uploader, nullptr, this, nullptr);
}

QStringList KeypadSession::candidates() const {
    // A fixed port replaces discovery entirely; otherwise the candidates are read afresh from the
    // discovery, not from the watcher's last list.
    if (!m_fixedPort.isEmpty()) {
        return {m_fixedPort};
    }
    return KeypadCandidatePaths(m_watcher.discovery());
}

bool KeypadSession::connectKeypad() {
    return connectTo(candidates());
}

bool KeypadSession::connectTo(const QStringList& list) {
    if (m_link.connectToKeypad(list)) {
        return true;
    }
    // When connectToKeypad fails, no handshake runs and no phaseEnded will follow, so Refused is
    // emitted here to keep the promise that connectFinished always arrives.
    Q_EMIT connectFinished(PhaseEnd::Refused);
    return false;
}

void KeypadSession::disconnectKeypad() {
    m_link.disconnectPort();
}

bool KeypadSession::clear() {
    // The blocker is read before startClear, so it reflects the state the request met rather than
    // any state the failed attempt left.
    const bool refused = m_link.clearBlocker() != LinkRefusal::None;
    if (!m_link.startClear()) {
        // A refusal has no phase that ends; a write that lost the port has ended it already.
        if (refused) {
            Q_EMIT clearFinished(PhaseEnd::Refused);
        }
        return false;
    }
    // Progress restarts at tick 0 of the new clear, and one report goes out at once instead of
    // after the first second.
    m_clearTick = 0;
    m_clearTicker.start();
    emitClearProgress();
    return true;
}

bool KeypadSession::unusual() {
    return m_link.sendUnusual();
}

bool KeypadSession::upload(const UploadPlan& plan) {
    return m_uploader.start(plan, m_logPath);
}

bool KeypadSession::upload(const Configuration& config) {
    return upload(BuildUploadPlan(config));
}

void KeypadSession::cancelUpload() {
    m_uploader.cancel();
}

void KeypadSession::abortUpload() {
    m_uploader.abort();
}

bool KeypadSession::startLearning() {
    return m_link.startLearning();
}

void KeypadSession::stopLearning() {
    m_link.stopLearning();
}

void KeypadSession::onClearTick() {
    // The ticker stops itself once the link has left Clearing, even if no Clearing phase end
    // arrived to stop it.
    if (m_link.state() != LinkState::Clearing) {
        m_clearTicker.stop();
        return;
    }
    ++m_clearTick;
    emitClearProgress();
}

void KeypadSession::emitClearProgress() {
    // qMax keeps an interval of 0 from dividing by zero. The tick count rounds up: a 5500 ms
    // time-out with 1000 ms ticks gives (5500 + 999) / 1000 = 6.
    const int interval = qMax(1, m_clearTicker.interval());
    const int ticks = (m_link.clearTimeoutMs() + interval - 1) / interval;
    // The tick is clamped so a clear that runs past its time-out never shows more than ticks of
    // ticks.
    Q_EMIT clearProgress(qMin(m_clearTick, ticks), ticks, m_link.clearReplyCount());
}

void KeypadSession::onPhaseEnded(LinkState phase, PhaseEnd reason) {
    switch (phase) {
    case LinkState::Handshake:
        Q_EMIT connectFinished(reason);
        break;
    case LinkState::Clearing:
        // The ticker stops before clearFinished is emitted, so no progress report follows the end.
        m_clearTicker.stop();
        Q_EMIT clearFinished(reason);
        break;
    case LinkState::Learning:
        Q_EMIT learningEnded(reason);
        break;
    case LinkState::Idle:
    case LinkState::Uploading:
    case LinkState::ClearingForUpload:
        // The uploader reports the upload's end.
        break;
    }
}

} // namespace qz

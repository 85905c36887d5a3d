// The simulator's scenario file: any bytes either read whole, every number in its range, or are
// refused with a reason and leave the scenario untouched.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "library/Scenario.h"

namespace {

// A step's or peer's keypad must be -1 (left out) or one of the two site IDs the harness passes
// in.
bool InSite(int keypad) {
    return keypad == -1 || keypad == 7 || keypad == 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray json =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qz::rt::Scenario scenario;
    // The reader never yields a negative time, so -1 still being here after a refusal shows the
    // scenario was left untouched.
    scenario.untilMs = -1; // no reading makes this
    QString error;
    // A refusal must come with a message and must leave both lists empty and the marker in place.
    if (!qz::ReadScenario(json, {7, 8}, scenario, &error)) {
        if (error.isEmpty() || scenario.untilMs != -1 || !scenario.steps.empty() ||
            !scenario.peers.empty()) {
            std::abort();
        }
        return 0;
    }
    if (scenario.untilMs < 0 || scenario.untilMs > qz::kMaxScenarioMs) {
        std::abort();
    }
    using Do = qz::rt::Step::Do;
    for (const qz::rt::Step& s : scenario.steps) {
        const bool fits =
            s.atMs >= 0 && s.atMs <= scenario.untilMs && InSite(s.keypad) &&
            (s.keypad != -1 || s.what == Do::PowerOn) &&
            ((s.what != Do::Press && s.what != Do::Release) || (s.key >= 1 && s.key <= 36)) &&
            (s.what != Do::Io || (s.line >= 1 && s.line <= 3 && (s.level == 0 || s.level == 1))) &&
            (s.what != Do::Receive || (s.port >= 1 && s.port <= 3 && !s.bytes.empty()));
        if (!fits) {
            std::abort();
        }
    }
    for (const qz::rt::Peer& p : scenario.peers) {
        // Peers are read with allMayBeMeant false, so on this two-keypad site a peer never has -1.
        if (p.keypad == -1 || !InSite(p.keypad) || p.port < 1 || p.port > 3 || p.on.empty() ||
            p.reply.empty() || p.afterMs < 0 || p.afterMs > qz::kMaxScenarioMs) {
            std::abort();
        }
    }
    return 0;
}

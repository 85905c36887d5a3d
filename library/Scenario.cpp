/*
 * Turns the JSON text of a simulator scenario into an rt::Scenario, refusing anything it cannot
 * read exactly. A private Reader walks the document top-down: top-level members, then "until_ms",
 * then each step and each peer, each value checked for type and range. Every refusal records the
 * first message only, prefixed with a path such as "steps[2].key". The result is built in a local
 * scenario and moved out only once everything has been read. ReadScenario wraps the Reader, and
 * LoadScenario adds a size-capped file read and the path in front of messages.
 */
#include "library/Scenario.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

#include "io/Latin1.h"
#include "io/WholeFile.h"
#include "model/Configuration.h"

namespace qz {

namespace {

using rt::Step;

struct DoName {
    const char* name;
    Step::Do what;
};
// Maps the "do" strings to step kinds; ReadStep searches it, and StepMembers relies on its names
// matching its own table.
constexpr DoName kDoNames[] = {{"power_on", Step::Do::PowerOn},
                               {"press", Step::Do::Press},
                               {"release", Step::Do::Release},
                               {"io", Step::Do::Io},
                               {"receive", Step::Do::Receive}};

// Builds dotted paths for messages: Place(Place("steps", 2), "key") gives "steps[2].key", and an
// empty base gives just the name.
QString Place(const QString& where, const char* name) {
    return where.isEmpty() ? QString::fromLatin1(name) : where + '.' + QLatin1String(name);
}
QString Place(const char* where, qsizetype index) {
    return QStringLiteral("%1[%2]").arg(QLatin1String(where)).arg(index);
}

QString IdList(const std::vector<int>& ids) {
    QStringList shown;
    for (int id : ids) {
        shown << QString::number(id);
    }
    return shown.join(QStringLiteral(", "));
}

// Reads a whole scenario and keeps the first refusal's message. It holds a reference to the site
// IDs, so it must not outlive that vector.
class Reader {
  public:
    explicit Reader(const std::vector<int>& siteIds) : m_siteIds(siteIds) {}

    const QString& Error() const { return m_error; }

    bool Read(const QByteArray& json, rt::Scenario& out) {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
        if (parse.error != QJsonParseError::NoError) {
            return Fail({},
                        QStringLiteral("byte %1: %2").arg(parse.offset).arg(parse.errorString()));
        }
        if (!doc.isObject()) {
            return Fail({}, QStringLiteral("not a JSON object"));
        }
        const QJsonObject top = doc.object();
        // The top-level object has no required members, but any name outside these three is
        // refused.
        if (!Members(top, {}, {"until_ms", "steps", "peers"}, QString())) {
            return false;
        }
        rt::Scenario scenario;
        if (top.contains(QLatin1String("until_ms")) &&
            !Time(top.value(QLatin1String("until_ms")), QStringLiteral("until_ms"),
                  scenario.untilMs)) {
            return false;
        }
        // Kept for ReadStep, which refuses a step after the run's end. "until_ms" must therefore
        // be read before the steps. When it is absent, the value is rt::Scenario's default.
        m_untilMs = scenario.untilMs;
        QJsonArray steps;
        QJsonArray peers;
        // A missing array simply leaves these empty, so a scenario with no steps or peers is
        // valid.
        if (!OptionalArray(top, "steps", steps) || !OptionalArray(top, "peers", peers)) {
            return false;
        }
        for (qsizetype i = 0; i < steps.size(); ++i) {
            Step step;
            if (!ReadStep(steps[i], Place("steps", i), step)) {
                return false;
            }
            scenario.steps.push_back(std::move(step));
        }
        for (qsizetype i = 0; i < peers.size(); ++i) {
            rt::Peer peer;
            if (!ReadPeer(peers[i], Place("peers", i), peer)) {
                return false;
            }
            scenario.peers.push_back(std::move(peer));
        }
        // Only reached when every member was accepted; every earlier return leaves `out` as the
        // caller gave it.
        out = std::move(scenario);
        return true;
    }

  private:
    // Only the first failure's message is kept, since the innermost check fails first and callers
    // above it may call Fail again. Returns false so a check can end with `return Fail(...)`.
    bool Fail(const QString& where, const QString& what) {
        if (m_error.isEmpty()) {
            m_error = where.isEmpty() ? what : where + ": " + what;
        }
        return false;
    }

    // The required members present, and no member outside both lists.
    bool Members(const QJsonObject& o, std::initializer_list<const char*> required,
                 std::initializer_list<const char*> optional, const QString& where) {
        // Missing required members are reported before unknown ones.
        for (const char* name : required) {
            if (!o.contains(QLatin1String(name))) {
                return Fail(where, QStringLiteral("missing \"%1\"").arg(QLatin1String(name)));
            }
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (auto list : {required, optional}) {
                for (const char* name : list) {
                    known = known || it.key() == QLatin1String(name);
                }
            }
            if (!known) {
                return Fail(where, QStringLiteral("unknown member \"%1\"").arg(it.key()));
            }
        }
        return true;
    }

    bool OptionalArray(const QJsonObject& o, const char* name, QJsonArray& out) {
        const QJsonValue v = o.value(QLatin1String(name));
        // Only an absent member is accepted as empty; an explicit null is not undefined and is
        // refused as not an array.
        if (v.isUndefined()) {
            return true;
        }
        if (!v.isArray()) {
            return Fail(QLatin1String(name), QStringLiteral("not an array"));
        }
        out = v.toArray();
        return true;
    }

    // A whole number; the range is checked by the caller, which knows what it means.
    bool Whole(const QJsonValue& v, const QString& where, double& out) {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d) {
            return Fail(where, QStringLiteral("not a whole number"));
        }
        out = d;
        return true;
    }

    bool Time(const QJsonValue& v, const QString& where, rt::TimeMs& out) {
        double d = 0;
        if (!Whole(v, where, d)) {
            return false;
        }
        // The range is checked while still a double, so the cast below cannot overflow. The upper
        // bound is one week in milliseconds.
        if (d < 0 || d > static_cast<double>(kMaxScenarioMs)) {
            return Fail(where, QStringLiteral("%1 is not a time (0..%2 ms)")
                                   .arg(QString::number(d, 'f', 0))
                                   .arg(kMaxScenarioMs));
        }
        out = static_cast<rt::TimeMs>(d);
        return true;
    }

    // A whole number in low..high; `what` names it in the message ("a key (1..36)").
    bool Ranged(const QJsonObject& o, const char* name, const QString& where, int low, int high,
                const QString& what, int& out) {
        const QString at = Place(where, name);
        double d = 0;
        // An absent member reads as undefined and is refused here as not a whole number, though
        // callers check for required members first.
        if (!Whole(o.value(QLatin1String(name)), at, d)) {
            return false;
        }
        // For example, a key of 37 gives "steps[2].key: 37 is not a key (1..36)".
        if (d < low || d > high) {
            return Fail(at, QStringLiteral("%1 is not %2").arg(QString::number(d, 'f', 0), what));
        }
        out = static_cast<int>(d);
        return true;
    }

    // The keypad a step or peer is for. Left out: the site's only keypad (-1), or with
    // `allMayBeMeant` every keypad.
    bool Keypad(const QJsonObject& o, const QString& where, bool allMayBeMeant, int& out) {
        const QString at = Place(where, "keypad");
        const QJsonValue v = o.value(QLatin1String("keypad"));
        if (v.isUndefined()) {
            // With one site ID, or none, an omitted keypad is accepted as -1. With several, it is
            // accepted only when allMayBeMeant.
            if (m_siteIds.size() > 1 && !allMayBeMeant) {
                return Fail(where, QStringLiteral("no \"keypad\": the site has %1 keypads (IDs %2)")
                                       .arg(m_siteIds.size())
                                       .arg(IdList(m_siteIds)));
            }
            out = -1;
            return true;
        }
        double d = 0;
        if (!Whole(v, at, d)) {
            return false;
        }
        // Compares as doubles, so 7 and 7.0 both match ID 7. With site IDs 7 and 8, a keypad of 9
        // is refused with "(7, 8)" in the message.
        const auto named = std::find_if(m_siteIds.begin(), m_siteIds.end(),
                                        [d](int id) { return static_cast<double>(id) == d; });
        if (named == m_siteIds.end()) {
            return Fail(at, QStringLiteral("%1 is not the ID of a keypad of the site (%2)")
                                .arg(QString::number(d, 'f', 0), IdList(m_siteIds)));
        }
        out = *named;
        return true;
    }

    // Hex digits in pairs, a space between bytes allowed ("50 4F 57 0D"). Every character is
    // looked at: QByteArray::fromHex would skip what is not a digit and send other bytes.
    bool Hex(const QJsonValue& v, const QString& where, std::string& out) {
        if (!v.isString()) {
            return Fail(where, QStringLiteral("not a string"));
        }
        const QString text = v.toString();
        std::string bytes;
        // Spaces separate groups, and a group may hold several byte pairs: "504f570d" and "50 4f
        // 57 0d" give the same four bytes. "5 0" is refused because "5" has an odd digit count.
        for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QByteArray digits = pair.toLatin1();
            if (pair.size() % 2 != 0 || digits.size() != pair.size() ||
                !std::all_of(digits.begin(), digits.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                return Fail(where,
                            QStringLiteral("\"%1\" is not hex bytes (two digits each)").arg(pair));
            }
            bytes += QByteArray::fromHex(digits).toStdString();
        }
        // An empty string or one holding only spaces yields no groups and is refused here.
        if (bytes.empty()) {
            return Fail(where, QStringLiteral("no bytes"));
        }
        out = std::move(bytes);
        return true;
    }

    // Characters one byte each, as the keypad's strings are; one above U+00FF is refused.
    bool Text(const QJsonValue& v, const QString& where, std::string& out) {
        if (!v.isString()) {
            return Fail(where, QStringLiteral("not a string"));
        }
        const QString text = v.toString();
        std::optional<std::string> bytes = latin1::ToBytes(text);
        if (!bytes) {
            // The place is passed inside OutsideMessage, so Fail gets no place of its own to avoid
            // naming it twice.
            return Fail({}, latin1::OutsideMessage(text, where));
        }
        if (bytes->empty()) {
            return Fail(where, QStringLiteral("no bytes"));
        }
        out = std::move(*bytes);
        return true;
    }

    bool ReadStep(const QJsonValue& value, const QString& where, Step& step) {
        if (!value.isObject()) {
            return Fail(where, QStringLiteral("not an object"));
        }
        const QJsonObject o = value.toObject();
        if (!o.contains(QLatin1String("do"))) {
            return Fail(where, QStringLiteral("missing \"do\""));
        }
        const QJsonValue what = o.value(QLatin1String("do"));
        const auto known =
            std::find_if(std::begin(kDoNames), std::end(kDoNames), [&](const DoName& d) {
                // Comparing QJsonValues means a non-string "do" never matches, and it is then
                // shown as "this" in the message.
                return what == QJsonValue(QLatin1String(d.name));
            });
        if (known == std::end(kDoNames)) {
            QStringList names;
            for (const DoName& d : kDoNames) {
                names << QLatin1String(d.name);
            }
            const QString shown =
                what.isString() ? '"' + what.toString() + '"' : QStringLiteral("this");
            return Fail(
                Place(where, "do"),
                QStringLiteral("%1 is not one of %2").arg(shown, names.join(QStringLiteral(", "))));
        }
        step.what = known->what;
        // Member names are checked before any value, so a stray member is reported ahead of a bad
        // time or key.
        if (!StepMembers(o, where, known->name)) {
            return false;
        }
        if (!Time(o.value(QLatin1String("at_ms")), Place(where, "at_ms"), step.atMs)) {
            return false;
        }
        // A step exactly at until_ms is accepted.
        if (step.atMs > m_untilMs) {
            return Fail(Place(where, "at_ms"),
                        QStringLiteral("%1 is after until_ms (%2)").arg(step.atMs).arg(m_untilMs));
        }
        // Only power_on may leave out its keypad on a multi-keypad site; -1 then means every
        // keypad.
        if (!Keypad(o, where, step.what == Step::Do::PowerOn, step.keypad)) {
            return false;
        }
        switch (step.what) {
        case Step::Do::PowerOn:
            return true;
        case Step::Do::Press:
        case Step::Do::Release:
            return Ranged(o, "key", where, 1, kKeyCount,
                          QStringLiteral("a key (1..%1)").arg(kKeyCount), step.key);
        case Step::Do::Io:
            return Ranged(o, "line", where, 1, 3, QStringLiteral("an I/O line (1..3)"),
                          step.line) &&
                   Ranged(o, "level", where, 0, 1, QStringLiteral("a level (0 or 1)"), step.level);
        case Step::Do::Receive:
            if (!Ranged(o, "port", where, 1, 3, QStringLiteral("a port (1..3)"), step.port)) {
                return false;
            }
            // StepMembers has already ensured exactly one of "hex" and "text" is present, so
            // checking for "hex" alone decides which to read.
            if (o.contains(QLatin1String("hex"))) {
                return Hex(o.value(QLatin1String("hex")), Place(where, "hex"), step.bytes);
            }
            return Text(o.value(QLatin1String("text")), Place(where, "text"), step.bytes);
        }
        return true;
    }

    // The members a step of this kind has: a member of another kind is named as such, since
    // it would be silently meaningless ("key" on an "io" step).
    bool StepMembers(const QJsonObject& o, const QString& where, const char* doName) {
        struct Kind {
            const char* name;
            std::initializer_list<const char*> required;
        };
        static const Kind kKinds[] = {{"power_on", {}},
                                      {"press", {"key"}},
                                      {"release", {"key"}},
                                      {"io", {"line", "level"}},
                                      {"receive", {"port"}}};
        const Kind* kind = nullptr;
        // Every name in kDoNames appears here, so `kind` is always found when doName comes from
        // ReadStep.
        for (const Kind& k : kKinds) {
            if (!std::strcmp(k.name, doName)) {
                kind = &k;
            }
        }
        // Members that belong to some step kind; naming one on the wrong kind gets its own
        // message. For example, "key" on an "io" step gives "\"key\" is not a member of \"io\"
        // steps".
        static const char* const kAnyStep[] = {"key", "line", "level", "port", "hex", "text"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString& name = it.key();
            if (name == QLatin1String("at_ms") || name == QLatin1String("do") ||
                name == QLatin1String("keypad")) {
                continue;
            }
            const bool ofThisKind =
                std::any_of(kind->required.begin(), kind->required.end(),
                            [&](const char* n) { return name == QLatin1String(n); }) ||
                (!std::strcmp(doName, "receive") &&
                 (name == QLatin1String("hex") || name == QLatin1String("text")));
            if (ofThisKind) {
                continue;
            }
            const bool ofAnother =
                std::any_of(std::begin(kAnyStep), std::end(kAnyStep),
                            [&](const char* n) { return name == QLatin1String(n); });
            return Fail(where, ofAnother ? QStringLiteral("\"%1\" is not a member of \"%2\" steps")
                                               .arg(name, QLatin1String(doName))
                                         : QStringLiteral("unknown member \"%1\"").arg(name));
        }
        if (!o.contains(QLatin1String("at_ms"))) {
            return Fail(where, QStringLiteral("missing \"at_ms\""));
        }
        for (const char* name : kind->required) {
            if (!o.contains(QLatin1String(name))) {
                return Fail(where, QStringLiteral("missing \"%1\"").arg(QLatin1String(name)));
            }
        }
        if (!std::strcmp(doName, "receive")) {
            const bool hex = o.contains(QLatin1String("hex"));
            const bool text = o.contains(QLatin1String("text"));
            // Both present or both absent is refused, with a message for each case.
            if (hex == text) {
                return Fail(where, hex ? QStringLiteral("both \"hex\" and \"text\": one of them")
                                       : QStringLiteral("missing \"hex\" or \"text\""));
            }
        }
        return true;
    }

    bool ReadPeer(const QJsonValue& value, const QString& where, rt::Peer& peer) {
        if (!value.isObject()) {
            return Fail(where, QStringLiteral("not an object"));
        }
        const QJsonObject o = value.toObject();
        // The && chain stops at the first refusal, so only that message is recorded. after_ms is
        // optional and leaves peer.afterMs unchanged when absent.
        return Members(o, {"port", "on_hex", "reply_hex"}, {"keypad", "after_ms"}, where) &&
               Keypad(o, where, false, peer.keypad) &&
               Ranged(o, "port", where, 1, 3, QStringLiteral("a port (1..3)"), peer.port) &&
               Hex(o.value(QLatin1String("on_hex")), Place(where, "on_hex"), peer.on) &&
               Hex(o.value(QLatin1String("reply_hex")), Place(where, "reply_hex"), peer.reply) &&
               (!o.contains(QLatin1String("after_ms")) ||
                Time(o.value(QLatin1String("after_ms")), Place(where, "after_ms"), peer.afterMs));
    }

    const std::vector<int>& m_siteIds;
    rt::TimeMs m_untilMs = 0;
    QString m_error;
};

} // namespace

// `error` may be null; it is written only on refusal.
bool ReadScenario(const QByteArray& json, const std::vector<int>& siteIds, rt::Scenario& scenario,
                  QString* error) {
    Reader reader(siteIds);
    if (reader.Read(json, scenario)) {
        return true;
    }
    if (error) {
        *error = reader.Error();
    }
    return false;
}

ScenarioLoad LoadScenario(const QString& path, const std::vector<int>& siteIds,
                          rt::Scenario& scenario, QString* error) {
    QByteArray json;
    // The file is read in full up to kMaxScenarioFileSize. ReadWholeFile's own message is passed
    // on unchanged.
    if (!io::ReadWholeFile(path, kMaxScenarioFileSize, json, error)) {
        return ScenarioLoad::Unreadable;
    }
    QString why;
    if (!ReadScenario(json, siteIds, scenario, &why)) {
        if (error) {
            *error = path + ": " + why;
        }
        return ScenarioLoad::Refused;
    }
    return ScenarioLoad::Loaded;
}

} // namespace qz

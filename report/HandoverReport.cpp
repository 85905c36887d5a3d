/*
 * Turns one configuration into a KeypadReport, and a list of inputs into a SiteReport, for the
 * HTML, CSV and paged writers to print. BuildKeypadReport first walks the keys. It then walks
 * every event row and its actions, collecting per-port users and RS232 settings, relay and I/O
 * line users, and loop targets. A second walk adds input events to the I/O lines, and a third
 * lists each distinct library function with its state. ShownText is how raw 8-bit bytes become
 * printed text, and NoteName records a note whenever ShownText has to escape something.
 */
#include "report/HandoverReport.h"

#include <QFileInfo>

#include <map>
#include <set>

#include "io/Latin1.h"
#include "library/StaleActions.h"
#include "model/ActionRules.h"
#include "model/ActionTexts.h"
#include "model/KvqCmd.h"
#include "model/KvqEventStr.h"
#include "model/Text.h"
#include "report/Fingerprint.h"

namespace qz {

// Each byte becomes the Latin-1 character of the same code, so 0xE9 prints as é. Bytes below 0x20
// and 0x7F..0x9F become an escape in lowercase hex: a tab (0x09) gives "\x09" and 0x1B gives
// "\x1b". The reservation is only a hint, since escapes lengthen the text.
QString ShownText(std::string_view bytes) {
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            text += QChar(u);
        }
    }
    return text;
}

// Tests the same byte ranges as ShownText. Keep the two tests identical, or a name would be
// escaped without a note, or noted without being escaped.
bool HasUnshownCharacters(std::string_view bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            return true;
        }
    }
    return false;
}

namespace {

QString Latin1(const std::string& text) {
    return latin1::ToQString(text);
}

// The event list's "Key" column.
QString KeyText(int key) {
    // Keys are 0-based in the model and 1-based on screen: key 4 prints as "Key5".
    return QStringLiteral("Key%1").arg(key + 1);
}

QString EventPlace(int key, int slot) {
    return KeyText(key) + ' ' + QString::fromLatin1(EventNameOfSlot(slot));
}

// Looks up a numeric setting code in a name table. A code outside 0..count-1 is printed as its raw
// text rather than dropped: with count 3, "1" gives entries[1] while "7" prints as "7".
QString Entry(const char* const* entries, int count, const std::string& code) {
    const int i = AtoI(code);
    return i >= 0 && i < count ? QString::fromLatin1(entries[i]) : ShownText(code);
}

// The line settings of an RS232 action as its page shows them: "9600 baud, 8 data bits, parity
// NONE, 1 stop bit(s)".
QString LineSettings(const CKvqEventStr& action) {
    return QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bit(s)")
        .arg(ShownText(action.GetUartBaud()), Entry(kDataBitEntries, 2, action.GetUartDataBits()),
             Entry(kParityEntries, 3, action.GetUartParity()),
             Entry(kStopBitEntries, 3, action.GetUartStopBits()));
}

// A type counts as accepted when RefusalForType gives no refusal for this port, model and port
// mode.
QString Accepts(int port, int model, int portMode) {
    const bool rs232 = !RefusalForType(kActionUart, port, model, portMode);
    const bool ir = !RefusalForType(kActionIr, port, model, portMode);
    if (rs232 && ir) {
        return QStringLiteral("RS232 and IR");
    }
    return rs232 ? QStringLiteral("RS232") : ir ? QStringLiteral("IR") : QStringLiteral("none");
}

// A status outside the listed cases yields an empty text.
QString StateText(StaleStatus status) {
    switch (status) {
    case StaleStatus::Changed:
        return QStringLiteral("stale: the library function has changed");
    case StaleStatus::FunctionMissing:
        return QStringLiteral("function missing from the library");
    case StaleStatus::LibraryMissing:
        return QStringLiteral("library missing from the library folder");
    case StaleStatus::LibraryUnreadable:
        return QStringLiteral("library unreadable");
    case StaleStatus::LibraryNameRefused:
        return QStringLiteral("library name refused");
    }
    return {};
}

// `what` names the place, e.g. "The name of key 3", and the note repeats the escaped text so the
// reader can find it in the tables.
void NoteName(KeypadReport& report, const QString& what, const std::string& bytes) {
    if (HasUnshownCharacters(bytes)) {
        report.notes << QStringLiteral("%1 holds characters no font shows; they are printed as "
                                       "\\xNN: \"%2\".")
                            .arg(what, ShownText(bytes));
    }
}

} // namespace

// An unknown model or port mode falls back to its number ("model 7") rather than an empty cell.
// Every key index up to kKeyCount is reported, whether or not the model shows it; the writers skip
// keys whose layout position is not shown.
KeypadReport BuildKeypadReport(const ReportInput& input, const QString& libraryFolder) {
    const Configuration& config = input.config;
    KeypadReport report;
    report.path = input.path;
    report.fileName = input.path.isEmpty() ? QStringLiteral("(unsaved)")
                                           : latin1::ShownPath(QFileInfo(input.path).fileName());
    const char* model = DeviceModelName(config.deviceModel);
    report.model =
        model ? QString::fromLatin1(model) : QStringLiteral("model %1").arg(config.deviceModel);
    report.deviceModel = config.deviceModel;
    const char* mode = PortModeText(config.portMode);
    report.portMode =
        mode ? QString::fromLatin1(mode) : QStringLiteral("port mode %1").arg(config.portMode);
    report.id = config.idNumber;
    report.fingerprint = ProjectFingerprint(config);

    for (int k = 0; k < kKeyCount; ++k) {
        const Key& key = config.keys[size_t(k)];
        ReportKey entry;
        entry.key = k;
        entry.number = QString::number(k + 1);
        entry.name = ShownText(key.keyName);
        entry.label = ShownText(key.keyLabel);
        // Builds the real key-name frame and keeps its four bytes at offset 15, so the report
        // shows the name as the keypad receives it, padding included, not as it was typed.
        FrameBuffer buffer;
        CKvqCmd frame(buffer);
        frame.MakeKeyNameFrame(k, key.keyName);
        entry.nameBytes = QByteArray::fromStdString(frame.Bytes().substr(15, 4));
        entry.group = key.keyGroup;
        entry.led = key.ledBrightness;
        entry.style = key.keyStyle;
        entry.at = KeyLayoutPosition(config.deviceModel, k);
        for (int s = 0; s < kSlotCount; ++s) {
            entry.events += key.HasEvent(s) ? 1 : 0;
        }
        // A key counts as programmed when at least one of its slots holds an event.
        report.programmedKeys += entry.events > 0 ? 1 : 0;
        NoteName(report, QStringLiteral("The name of key %1").arg(k + 1), key.keyName);
        report.keys.push_back(entry);
    }

    ReportPort ports[3];
    for (int p = 0; p < 3; ++p) {
        ports[p].name = QString::fromLatin1(kPortEntries[p]);
        ports[p].accepts = Accepts(p, config.deviceModel, config.portMode);
    }
    // Keyed by line name, so std::map sorts in QString order: every "I/O n" comes before every
    // "Relay n", and "I/O 10" before "I/O 2".
    std::map<QString, QStringList> lines; // "Relay 1" / "I/O 2" -> users
    for (const auto& [k, s] : config.EventRows()) {
        ReportEvent event;
        event.key = k;
        event.slot = s;
        event.keyText = KeyText(k);
        event.name = QString::fromLatin1(EventNameOfSlot(s));
        event.data = Latin1(config.EventDataText(k, s));
        const ActionList& list = config.keys[size_t(k)].slots[size_t(s)];
        const QString place = EventPlace(k, s);
        int row = 0;
        for (const std::string& text : list) {
            // Only a lone blank entry is skipped. A blank among several entries still gets a row
            // number, so the numbers stay the same as in the action list.
            if (list.size() == 1 && IsBlank(text)) {
                break; // a new event's placeholder is not an action
            }
            ++row;
            const CKvqEventStr action(text);
            ReportAction shown;
            shown.row = row;
            shown.type = Latin1(action.GetTypeName());
            shown.summary = Latin1(action.GetSummary());
            NoteName(report, QStringLiteral("%1, action %2").arg(place).arg(row), text);
            const int type = action.GetTypeCode();
            const int port = ActionPort(action);
            const QString user = QStringLiteral("%1, action %2").arg(place).arg(row);
            // RS232, IR and compare actions are attached to their port. Only RS232 actions add
            // line settings, and only distinct ones, so a second different setting makes
            // ReportPort::conflict() true.
            if ((type == kActionUart || type == kActionIr || type == kActionCompare) && port >= 0 &&
                port < 3) {
                shown.port = port;
                ports[port].users << user + QStringLiteral(" (%1)").arg(shown.type);
                if (type == kActionUart) {
                    const QString settings = LineSettings(action);
                    if (!ports[port].settings.contains(settings)) {
                        ports[port].settings << settings;
                    }
                }
            } else if (type == kActionRelay) {
                shown.port = port;
                lines[QStringLiteral("Relay %1").arg(port + 1)] << user + ": " + shown.summary;
            } else if (type == kActionGpio) {
                shown.port = port;
                lines[QStringLiteral("I/O %1").arg(port + 1)] << user + ": " + shown.summary;
            } else if (type == kActionLoop) {
                report.loops.push_back(
                    {place, ShownText(action.GetLoopId()), ShownText(action.GetLoopKey())});
            }
            event.actions.push_back(shown);
        }
        // Counts only listed actions, so a placeholder adds nothing, while eventCount below still
        // counts events without actions.
        report.actionCount += int(event.actions.size());
        report.events.push_back(std::move(event));
    }
    // Inputs that start events are lines in use too.
    for (const auto& [k, s] : config.EventRows()) {
        const int family = FamilyOfSlot(s);
        if (family == kFamilyIoLow || family == kFamilyIoHigh) {
            // An input slot maps to an I/O line by its offset within its family: a slot two past
            // the family's first slot is "I/O 3", whether the event is low or high.
            const int line = s - (family == kFamilyIoLow ? kSlotIoLowFirst : kSlotIoHighFirst);
            lines[QStringLiteral("I/O %1").arg(line + 1)]
                << EventPlace(k, s) + QStringLiteral(" (input event)");
        }
    }
    report.eventCount = int(report.events.size());
    for (ReportPort& port : ports) {
        report.ports.push_back(port);
    }
    for (const auto& [name, users] : lines) {
        report.lines.push_back({name, users});
    }

    // Every library function the project uses, with its state against the library folder.
    const StaleReport stale = libraryFolder.isEmpty()
                                  ? StaleReport{{}, {}, CountLibraryUses(config)}
                                  : FindStaleActions(config, libraryFolder);
    // Without a library folder, both stale lists are empty and only the usage counts are used.
    // When a function appears twice, emplace keeps its first state.
    std::map<std::tuple<int, std::string, std::string>, QString> states;
    for (const auto* group : {&stale.changed, &stale.unmatched}) {
        for (const StaleAction& a : *group) {
            states.emplace(std::make_tuple(int(a.kind), a.library, a.function),
                           StateText(a.status));
        }
    }
    // Each function is listed once, in order of first use across events. Its count comes from the
    // usage table, not from this walk.
    std::set<std::tuple<int, std::string, std::string>> seen;
    for (const auto& [k, s] : config.EventRows()) {
        for (const std::string& text : config.keys[size_t(k)].slots[size_t(s)]) {
            const CKvqEventStr action(text);
            LibraryKind kind;
            std::string lib;
            std::string fun;
            if (action.GetTypeCode() == kActionIr) {
                kind = LibraryKind::Ir;
                lib = action.GetIrLib();
                fun = action.GetIrFun();
            } else if (action.GetTypeCode() == kActionUart) {
                kind = LibraryKind::Rs232;
                lib = action.GetUartLib();
                fun = action.GetUartFun();
            } else {
                continue;
            }
            if (IsBlank(lib) || IsBlank(fun)) {
                continue; // typed data, no library copy
            }
            const auto id = std::make_tuple(int(kind), lib, fun);
            if (!seen.insert(id).second) {
                continue;
            }
            ReportLibraryUse use;
            use.kind = kind == LibraryKind::Ir ? QStringLiteral("IR") : QStringLiteral("RS232");
            use.library = ShownText(lib);
            use.function = ShownText(fun);
            use.uses = stale.usage.Uses(kind, lib, fun);
            const auto state = states.find(id);
            // "not compared" wins whenever no folder was given. Otherwise a function absent from
            // both stale lists is "up to date". DetailBlocks flags every other state, so these
            // literals must match there.
            use.state = libraryFolder.isEmpty() ? QStringLiteral("not compared")
                        : state != states.end() ? state->second
                                                : QStringLiteral("up to date");
            report.libraries.push_back(use);
        }
    }
    return report;
}

// Each keypad is built in input order against the same library folder, and the date and version
// are set once for the whole site.
SiteReport BuildSiteReport(const std::vector<ReportInput>& inputs, const ReportOptions& options) {
    SiteReport site;
    site.date = options.date;
    site.version = options.version;
    for (const ReportInput& input : inputs) {
        site.keypads.push_back(BuildKeypadReport(input, options.libraryFolder));
    }
    return site;
}

// QZCTR_VERSION must expand to a string literal, as QStringLiteral accepts only literals.
QString ReportProgramVersion() {
    return QStringLiteral(QZCTR_VERSION);
}

// Compares the suffix after the last dot without regard to case: "Site.PDF" gives "pdf", "a.htm"
// gives "html", and "notes.txt" or a name without a dot gives an empty string.
QString ReportFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("csv")) {
        return suffix;
    }
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        return QStringLiteral("html");
    }
    return {};
}

} // namespace qz

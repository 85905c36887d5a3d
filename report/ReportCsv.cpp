#include "report/HandoverReport.h"

namespace qz {

namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled. A field
// with blanks at either end is quoted too, so that readers that trim fields keep them (a name
// as sent is padded with blanks).
QString Field(const QString& text) {
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) {
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return text;
}

// Every row has every column; each table fills its own.
enum Column {
    kTableCol,
    kKeypadCol,
    kKeyCol,
    kNameCol,
    kGroupCol,
    kLedCol,
    kEventsCol,
    kEventCol,
    kEventDataCol,
    kRowCol,
    kTypeCol,
    kSummaryCol,
    kPortCol,
    kSentNameCol,
    kColumnCount
};

const char* const kHeader[kColumnCount] = {"table",     "keypad",  "key",   "name",        "group",
                                           "LED level", "events",  "event", "event data",  "row",
                                           "type",      "summary", "port",  "name as sent"};

void Append(QString& csv, const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) {
        quoted << Field(f);
    }
    csv += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

QByteArray ReportToCsv(const SiteReport& site) {
    QString csv;
    QStringList header;
    for (const char* name : kHeader) {
        header << QString::fromLatin1(name);
    }
    Append(csv, header);
    auto row = [](const char* table, const KeypadReport& k) {
        QStringList r;
        for (int c = 0; c < kColumnCount; ++c) {
            r << QString();
        }
        r[kTableCol] = QString::fromLatin1(table);
        r[kKeypadCol] = k.fileName;
        return r;
    };
    for (const KeypadReport& k : site.keypads) {
        for (const ReportKey& key : k.keys) {
            if (!key.at.shown()) {
                continue;
            }
            QStringList r = row("keys", k);
            r[kKeyCol] = key.number;
            r[kNameCol] = key.name;
            r[kGroupCol] = QString::number(key.group);
            r[kLedCol] = QString::number(key.led);
            r[kEventsCol] = QString::number(key.events);
            Append(csv, r);
        }
        for (const ReportEvent& e : k.events) {
            for (const ReportAction& a : e.actions) {
                QStringList r = row("actions", k);
                r[kKeyCol] = QString::number(e.key + 1);
                r[kEventCol] = e.name;
                r[kEventDataCol] = e.data;
                r[kRowCol] = QString::number(a.row);
                r[kTypeCol] = a.type;
                r[kSummaryCol] = a.summary;
                r[kPortCol] = a.port >= 0 ? QString::number(a.port + 1) : QString();
                Append(csv, r);
            }
        }
        // The keypad shows the names of keys 1..32 as the name frames carry them.
        for (const ReportKey& key : k.keys) {
            if (!key.at.shown() || key.key >= 32) {
                continue;
            }
            QStringList r = row("engraving", k);
            r[kKeyCol] = key.number;
            r[kSentNameCol] = ShownText(key.nameBytes.toStdString());
            r[kGroupCol] = QString::number(key.group);
            Append(csv, r);
        }
    }
    return csv.toUtf8();
}

} // namespace qz

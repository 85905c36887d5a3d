#include "report/ReportHtml.h"

#include "model/Configuration.h"

namespace qz {

namespace reporthtml {

namespace {

const char kTable[] =
    "<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
    "style=\"border-collapse: collapse; border: 1px solid #888; margin-bottom: 6px;\">";
const char kHead[] = "<th align=\"left\" style=\"background-color: #e8e8e8;\">";

QString Heading(int level, const QString& text, bool pageBreak = false) {
    return QStringLiteral("<h%1%2>%3</h%1>\n")
        .arg(level)
        .arg(pageBreak ? QStringLiteral(" style=\"page-break-before: always;\"") : QString())
        .arg(Escaped(text));
}

QString Row(const QStringList& cells, const QString& cls = QString()) {
    QString row =
        cls.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"%1\">").arg(cls);
    for (const QString& cell : cells) {
        row += QStringLiteral("<td style=\"white-space: pre-wrap;\">") + Escaped(cell) +
               QStringLiteral("</td>");
    }
    return row + QStringLiteral("</tr>\n");
}

QString HeadRow(const QStringList& cells) {
    QString row = QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        row += QLatin1String(kHead) + Escaped(cell) + QStringLiteral("</th>");
    }
    return row + QStringLiteral("</tr>\n");
}

QString Lines(const QStringList& lines) {
    return lines.isEmpty() ? QStringLiteral("-") : lines.join(QLatin1Char('\n'));
}

} // namespace

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString CoverHtml(const SiteReport& site, const KeypadReport& k) {
    QString html = Heading(1, QStringLiteral("Keypad ") + k.fileName);
    html += QLatin1String(kTable);
    const QStringList rows[] = {
        {QStringLiteral("Project file"), k.path.isEmpty() ? k.fileName : k.path},
        {QStringLiteral("Model"), k.model},
        {QStringLiteral("Port mode"), k.portMode},
        {QStringLiteral("ID"), QString::number(k.id)},
        {QStringLiteral("Programmed keys"), QString::number(k.programmedKeys)},
        {QStringLiteral("Events"), QString::number(k.eventCount)},
        {QStringLiteral("Actions"), QString::number(k.actionCount)},
        {QStringLiteral("Date"), site.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("Program version"), QStringLiteral("qzctr ") + site.version},
        {QStringLiteral("Fingerprint"), k.fingerprint},
    };
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr class=\"cover\"><th align=\"left\">%1</th><td>%2</td></tr>\n")
                    .arg(Escaped(row[0]), Escaped(row[1]));
    }
    html += QStringLiteral("</table>\n");
    return html;
}

QString KeySheetSvg(const KeypadReport& k) {
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                                 "width=\"100%\" role=\"img\" aria-label=\"Key sheet\" "
                                 "style=\"max-width: 180mm; border: 1px solid #888;\">\n")
                      .arg(kPanelWidth)
                      .arg(kPanelHeight);
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        const bool marked = key.events > 0;
        svg += QStringLiteral("<g class=\"key\" data-key=\"%1\">").arg(key.number);
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" "
                              "stroke=\"%6\" stroke-width=\"%7\"/>")
                   .arg(key.at.x)
                   .arg(key.at.y)
                   .arg(kKeyWidth)
                   .arg(kKeyHeight)
                   .arg(marked ? QStringLiteral("#fff3b0") : QStringLiteral("#ffffff"))
                   .arg(marked ? QStringLiteral("#000000") : QStringLiteral("#606060"))
                   .arg(marked ? 2 : 1);
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"7\" fill=\"#ff0000\">%3</text>")
                   .arg(key.at.x + 2)
                   .arg(key.at.y + 7)
                   .arg(Escaped(key.number));
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"9\" text-anchor=\"middle\" "
                              "xml:space=\"preserve\">%3</text>")
                   .arg(key.at.x + kKeyWidth / 2.0)
                   .arg(key.at.y + 19)
                   .arg(Escaped(key.name));
        svg += QStringLiteral("</g>\n");
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

QString DetailsHtml(const KeypadReport& k) {
    QString html;
    html += Heading(2, QStringLiteral("Keys of ") + k.fileName);
    html += QLatin1String(kTable);
    html += HeadRow({"Key", "Name", "Name as sent", "Group", "LED level", "Events"});
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        html +=
            Row({key.number, key.name,
                 key.key < 32 ? QStringLiteral("\"%1\"").arg(ShownText(key.nameBytes.toStdString()))
                              : QStringLiteral("(not sent)"),
                 QString::number(key.group), QString::number(key.led), QString::number(key.events)},
                QStringLiteral("key"));
    }
    html += QStringLiteral("</table>\n");

    html += Heading(2, QStringLiteral("Events of ") + k.fileName, true);
    if (k.events.empty()) {
        html += QStringLiteral("<p>No events.</p>\n");
    }
    for (const ReportEvent& e : k.events) {
        html +=
            QStringLiteral("<h3 class=\"event\">%1 %2%3</h3>\n")
                .arg(Escaped(e.keyText), Escaped(e.name),
                     e.data.isEmpty() ? QString() : QStringLiteral(" (") + Escaped(e.data) + ')');
        if (e.actions.empty()) {
            html += QStringLiteral("<p>No actions.</p>\n");
            continue;
        }
        html += QStringLiteral("<table width=\"100%\"") + QString::fromLatin1(kTable).mid(6);
        html += QStringLiteral("<tr><th align=\"left\" width=\"7%\" style=\"background-color: "
                               "#e8e8e8;\">Num</th><th align=\"left\" width=\"15%\" "
                               "style=\"background-color: #e8e8e8;\">Type</th><th align=\"left\" "
                               "style=\"background-color: #e8e8e8;\">Data</th></tr>\n");
        for (const ReportAction& a : e.actions) {
            html += Row({QString::number(a.row), a.type, a.summary}, QStringLiteral("action"));
        }
        html += QStringLiteral("</table>\n");
    }

    html += Heading(2, QStringLiteral("Ports and wiring of ") + k.fileName, true);
    html += QStringLiteral("<p>Port mode %1.</p>\n").arg(Escaped(k.portMode));
    html += QLatin1String(kTable);
    html += HeadRow({"Port", "Takes", "Used by", "RS232 line settings"});
    for (const ReportPort& p : k.ports) {
        QString settings = Lines(p.settings);
        if (p.conflict()) {
            settings = QStringLiteral("TWO DIFFERENT SETTINGS ON ONE PORT:\n") + settings;
        }
        html += Row({p.name, p.accepts, Lines(p.users), settings},
                    p.conflict() ? QStringLiteral("port conflict") : QStringLiteral("port"));
    }
    html += QStringLiteral("</table>\n");
    html += Heading(3, QStringLiteral("Relays and I/O lines"));
    if (k.lines.empty()) {
        html += QStringLiteral("<p>No relay or I/O line is used.</p>\n");
    } else {
        html += QLatin1String(kTable);
        html += HeadRow({"Line", "Used by"});
        for (const ReportLine& line : k.lines) {
            html += Row({line.name, Lines(line.users)}, QStringLiteral("line"));
        }
        html += QStringLiteral("</table>\n");
    }

    html += Heading(2, QStringLiteral("Libraries of ") + k.fileName);
    if (k.libraries.empty()) {
        html += QStringLiteral("<p>No library function is used.</p>\n");
    } else {
        html += QLatin1String(kTable);
        html += HeadRow({"Kind", "Library", "Function", "Actions", "State"});
        for (const ReportLibraryUse& use : k.libraries) {
            html += Row({use.kind, use.library, use.function, QString::number(use.uses), use.state},
                        QStringLiteral("library"));
        }
        html += QStringLiteral("</table>\n");
    }

    html += Heading(2, QStringLiteral("Loop of ") + k.fileName);
    if (k.loops.empty()) {
        html += QStringLiteral("<p>No key sends to another keypad.</p>\n");
    } else {
        html += QLatin1String(kTable);
        html += HeadRow({"Event", "To keypad ID", "Key"});
        for (const ReportLoop& loop : k.loops) {
            html += Row({loop.from, loop.id, loop.key}, QStringLiteral("loop"));
        }
        html += QStringLiteral("</table>\n");
    }
    if (!k.notes.isEmpty()) {
        html += Heading(2, QStringLiteral("Notes"));
        for (const QString& note : k.notes) {
            html += QStringLiteral("<p class=\"note\">") + Escaped(note) + QStringLiteral("</p>\n");
        }
    }
    return html;
}

} // namespace reporthtml

QByteArray ReportToHtml(const SiteReport& site) {
    using namespace reporthtml;
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<title>Handover report</title>\n"
        "<style>\nbody { font-family: sans-serif; font-size: 10pt; }\n"
        "table { border-collapse: collapse; }\nth, td { border: 1px solid #888; padding: 2px 4px; "
        "vertical-align: top; }\nsection { page-break-after: always; }\n"
        "@page { margin: 12mm; }\n</style>\n</head>\n<body>\n");
    for (const KeypadReport& k : site.keypads) {
        html += QStringLiteral("<section class=\"keypad\">\n");
        html += CoverHtml(site, k);
        html += Heading(2, QStringLiteral("Key sheet of ") + k.fileName);
        html += QStringLiteral("<p>The keys as the editor places them, to scale; keys that hold "
                               "events are shaded and outlined.</p>\n");
        html += KeySheetSvg(k);
        html += DetailsHtml(k);
        html += QStringLiteral("</section>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace qz

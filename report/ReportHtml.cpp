/*
 * Writes the site report as one HTML page: a style sheet in the head, then one section per keypad.
 * Each section holds the cover blocks, the key sheet as inline SVG, and the detail blocks.
 * BlocksHtml is the HTML writer for reportblocks::Block. Every text taken from the report passes
 * through toHtmlEscaped before it goes into markup.
 */
#include "report/ReportHtml.h"

#include "model/Configuration.h"

namespace qz {

namespace reporthtml {

namespace {

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

QString BlocksHtml(const std::vector<reportblocks::Block>& blocks) {
    using reportblocks::Block;
    QString html;
    for (const Block& b : blocks) {
        // A page break becomes an inline style on the element itself, so print layout starts it on
        // a new page for headings, paragraphs and tables alike.
        const QString breakStyle =
            b.pageBreak ? QStringLiteral(" style=\"page-break-before: always;\"") : QString();
        const QString cls =
            b.cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(b.cls);
        switch (b.kind) {
        case Block::Heading:
            // .arg(level) fills both %1, in the opening and the closing tag. The three-argument
            // .arg then fills %2..%4 in one pass, so a % sign in the heading text is not read as a
            // placeholder.
            html += QStringLiteral("<h%1%2%3>%4</h%1>\n")
                        .arg(b.level)
                        .arg(cls, breakStyle, Escaped(b.text));
            break;
        case Block::Paragraph:
            html += QStringLiteral("<p%1>%2</p>\n").arg(breakStyle, Escaped(b.text));
            break;
        case Block::Table: {
            html += QStringLiteral("<table%1 style=\"width: 100%;\">\n").arg(breakStyle);
            if (!b.header.isEmpty()) {
                html += QStringLiteral("<tr>");
                for (int c = 0; c < b.header.size(); ++c) {
                    // A header with more titles than widths gives the extra columns width 0%.
                    html += QStringLiteral("<th style=\"width: %1%;\">%2</th>")
                                .arg(c < int(b.widths.size()) ? b.widths[size_t(c)] : 0)
                                .arg(Escaped(b.header[c]));
                }
                html += QStringLiteral("</tr>\n");
            }
            for (size_t r = 0; r < b.rows.size(); ++r) {
                const QStringList& row = b.rows[r];
                // Rows take the block's class, plus "flagged" when the row was marked, which the
                // style sheet prints bold on red.
                html += QStringLiteral("<tr class=\"%1%2\">")
                            .arg(b.cls, b.flagged[r] ? QStringLiteral(" flagged") : QString());
                for (int c = 0; c < row.size(); ++c) {
                    // The cover's first column names its row.
                    const bool name = b.cls == QLatin1String("cover") && c == 0;
                    html += QStringLiteral("<%1>%2</%1>")
                                .arg(name ? QStringLiteral("th") : QStringLiteral("td"),
                                     Escaped(row[c]));
                }
                html += QStringLiteral("</tr>\n");
            }
            html += QStringLiteral("</table>\n");
            break;
        }
        }
    }
    return html;
}

QString KeySheetSvg(const KeypadReport& k) {
    // The viewBox uses the panel's own units, so keys placed at their layout coordinates keep
    // their proportions while the picture scales to the page, up to 180 mm wide.
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                                 "width=\"100%\" role=\"img\" aria-label=\"Key sheet\" "
                                 "style=\"max-width: 180mm; border: 1px solid #888;\">\n")
                      .arg(kPanelWidth)
                      .arg(kPanelHeight);
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        // Keys with events get the pale yellow fill and thicker black outline that the cover
        // caption describes.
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
        // The name is centred on the key; xml:space="preserve" keeps leading, trailing and doubled
        // blanks instead of collapsing them.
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

} // namespace reporthtml

QByteArray ReportToHtml(const SiteReport& site) {
    using namespace reporthtml;
    // white-space: pre-wrap shows the line breaks that Lines puts in cells. The page break after
    // each section starts every keypad on a new printed page.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<title>Handover report</title>\n"
        "<style>\nbody { font-family: sans-serif; font-size: 10pt; }\n"
        "table { border-collapse: collapse; margin-bottom: 6px; }\n"
        "th, td { border: 1px solid #888; padding: 2px 4px; vertical-align: top; text-align: left; "
        "white-space: pre-wrap; }\nth { background-color: #e8e8e8; }\n"
        "tr.flagged td { background-color: #ffd0d0; font-weight: bold; }\n"
        "section { page-break-after: always; }\n@page { margin: 15mm; }\n</style>\n"
        "</head>\n<body>\n");
    for (const KeypadReport& k : site.keypads) {
        html += QStringLiteral("<section class=\"keypad\">\n");
        // The cover blocks come first, so the SVG follows its heading and caption.
        html += BlocksHtml(reportblocks::CoverBlocks(site, k));
        html += KeySheetSvg(k);
        html += BlocksHtml(reportblocks::DetailBlocks(k));
        html += QStringLiteral("</section>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace qz

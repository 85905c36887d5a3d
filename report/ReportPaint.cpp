/*
 * Renders a site report onto a paged paint device and writes the report file in the format its
 * extension names. PaintReport drives PageFlow, which places the heading, paragraph and table
 * blocks from reportblocks top to bottom and starts pages through a callback, and PaintKeySheet,
 * which draws each keypad's keys to scale under its cover blocks. WriteReportFile picks HTML, CSV
 * or PDF. Only PDF goes through the painter, into an in-memory buffer, and every format ends in
 * one whole-file write.
 */
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "io/Latin1.h"
#include "io/WholeFile.h"
#include "report/HandoverReport.h"
#include "report/ReportBlocks.h"

#include <functional>

namespace qz {

namespace {

using reportblocks::Block;

// Fonts are made for the target device, so their metrics, and every height PageFlow derives from
// them, are in that device's units.
QFont TextFont(QPaintDevice* device, qreal points, bool bold = false) {
    QFont font(QFont(QStringLiteral("DejaVu Sans")), device);
    font.setPointSizeF(points);
    font.setBold(bold);
    // No ligatures: the PDF's text must read "Off", not "O\uFB00", when a technician searches
    // or copies it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Lays blocks out top to bottom on pages of the device's paint rect: a table row that does not
// fit goes to the next page under its table's header again; a cell's text wraps at words, or
// anywhere in a word longer than its column, and is never cut.
class PageFlow {
  public:
    // All geometry is in device units, with the origin at the paint rect's top left. m_pad is 3%
    // of an inch, so at the PDF writer's 600 dpi it is 18 units. The callback runs on every page
    // break and must start a fresh page on the device.
    PageFlow(QPainter& painter, QPagedPaintDevice* device, std::function<void()> newPage)
        : m_p(painter), m_device(device), m_newPage(std::move(newPage)), m_width(device->width()),
          m_height(device->height()), m_text(TextFont(device, 8.5)),
          m_bold(TextFont(device, 8.5, true)), m_pad(device->logicalDpiX() * 0.03) {}

    // PaintReport reads the current vertical position to place the key sheet under the cover
    // blocks, and resets it to 0 after each page it starts itself.
    qreal y() const { return m_y; }
    void setY(qreal y) { m_y = y; }

    void paint(const std::vector<Block>& blocks) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block& b = blocks[i];
            // The m_y check keeps a forced break from leaving an empty page when the block would
            // already start at the top.
            if (b.pageBreak && m_y > 0) {
                breakPage();
            }
            switch (b.kind) {
            case Block::Heading: {
                // Level 1 is 16 pt, level 2 is 13 pt, and any other level is 10 pt.
                const qreal points = b.level == 1 ? 16 : b.level == 2 ? 13 : 10;
                const QFont font = TextFont(m_device, points, true);
                const qreal h = TextHeight(font, b.text, m_width) + m_pad * 2;
                // A heading stays with at least the first lines of what follows it.
                if (m_y + h + 3 * RowHeight(m_text) > m_height) {
                    breakPage();
                }
                // The space above a heading is 5 pads for levels 1 and 2 and 2 pads for level 3.
                // It is dropped at the top of a page.
                m_y += m_y > 0 ? m_pad * (b.level == 3 ? 2 : 5) : 0;
                drawText(font, QRectF(0, m_y, m_width, h), b.text);
                m_y += h;
                break;
            }
            case Block::Paragraph: {
                const qreal h = TextHeight(m_text, b.text, m_width) + m_pad * 2;
                if (m_y + h > m_height) {
                    breakPage();
                }
                // The text sits one pad below the block's top, inside the 2-pad margin that h
                // already includes.
                drawText(m_text, QRectF(0, m_y + m_pad, m_width, h), b.text);
                m_y += h;
                break;
            }
            case Block::Table:
                table(b);
                // Two pads of space separate a table from the next block.
                m_y += m_pad * 2;
                break;
            }
        }
    }

  private:
    // Every layout adds to these base flags; Flags chooses the wrapping for each text.
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

    // Wrapped at blanks; anywhere only when a word is wider than the column, so that nothing
    // runs over into the next cell and nothing is cut.
    int Flags(const QFontMetricsF& metrics, const QString& text, qreal width) const {
        // The base flags alone are returned only for a single line that already fits, and
        // TextHeight relies on that to skip the bounding-box measure.
        if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) {
            return kFlags; // one line
        }
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > width) {
                return kFlags | Qt::TextWrapAnywhere;
            }
        }
        return kFlags | Qt::TextWordWrap;
    }
    // One unwrapped line of the font plus a pad above and below. It sets the room a heading or a
    // table start must leave below itself.
    qreal RowHeight(const QFont& font) const {
        return QFontMetricsF(font, m_device).height() + 2 * m_pad;
    }
    qreal TextHeight(const QFont& font, const QString& text, qreal width) const {
        const QFontMetricsF metrics(font, m_device);
        const int flags = Flags(metrics, text, width);
        if (flags == kFlags && !text.contains(QLatin1Char('\n'))) {
            return metrics.height();
        }
        // The near-unbounded height lets the bounding box grow to hold every wrapped line, so the
        // measure never clips.
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), flags, text).height();
    }
    void drawText(const QFont& font, const QRectF& r, const QString& text) {
        m_p.setFont(font);
        // Wrapping is decided again from the rectangle's width. row and drawRow pass the same cell
        // width when measuring and when drawing, so the drawn lines match the measured height.
        m_p.drawText(r, Flags(QFontMetricsF(font, m_device), text, r.width()), text);
    }
    void breakPage() {
        m_newPage();
        m_y = 0;
    }

    // Returns the column edges, one more than the number of columns. The count comes from the
    // first row, or from the header when there are no rows. A column with no width entry gets an
    // equal share by integer division. With widths {30, 70} on a 1000-unit page the edges are 0,
    // 300 and 1000; with no widths and three columns each gets 33%, so the table ends at 990.
    std::vector<qreal> columns(const Block& b) const {
        std::vector<qreal> x{0};
        const int count = int(b.rows.empty() ? b.header.size() : b.rows.front().size());
        for (int c = 0; c < count; ++c) {
            const int percent = c < int(b.widths.size()) ? b.widths[size_t(c)] : 100 / count;
            x.push_back(x.back() + m_width * percent / 100.0);
        }
        return x;
    }

    // Height of a row, and the row drawn at the current y when `draw` is set.
    qreal row(const std::vector<qreal>& x, const QStringList& cells, bool header, bool flagged,
              bool nameColumn, bool draw, qreal measured = -1) {
        // A height measured earlier skips the re-measure, so the row is drawn exactly as tall as
        // the page-fit test in table assumed.
        qreal h = measured;
        if (h >= 0) {
            return drawRow(x, cells, header, flagged, nameColumn, h);
        }
        h = 0;
        for (int c = 0; c < cells.size() && c + 1 < int(x.size()); ++c) {
            // Header cells, flagged rows and the first cell of a headerless table are bold, and
            // are measured in the same bold font they are drawn in.
            const QFont& font = header || flagged || (nameColumn && c == 0) ? m_bold : m_text;
            h = std::max(h,
                         TextHeight(font, cells[c], x[size_t(c) + 1] - x[size_t(c)] - 2 * m_pad));
        }
        h += 2 * m_pad;
        return draw ? drawRow(x, cells, header, flagged, nameColumn, h) : h;
    }

    qreal drawRow(const std::vector<qreal>& x, const QStringList& cells, bool header, bool flagged,
                  bool nameColumn, qreal h) {
        const QRectF all(0, m_y, x.back(), h);
        if (header || flagged || nameColumn) {
            // A flagged row gets the red tint even in a headerless table. A plain row of a
            // headerless table shades only its first column, while a header or flagged row is
            // shaded across its whole width.
            const QColor shade = flagged ? QColor(255, 208, 208) : QColor(232, 232, 232);
            if (nameColumn && !header && !flagged) {
                m_p.fillRect(QRectF(0, m_y, x[1], h), shade);
            } else {
                m_p.fillRect(all, shade);
            }
        }
        m_p.setPen(QPen(QColor(136, 136, 136), 0));
        m_p.drawRect(all);
        // Only the inner separators are drawn here, because the rectangle already drew the outer
        // edges.
        for (size_t c = 1; c + 1 < x.size(); ++c) {
            m_p.drawLine(QPointF(x[c], m_y), QPointF(x[c], m_y + h));
        }
        m_p.setPen(Qt::black);
        for (int c = 0; c < cells.size() && c + 1 < int(x.size()); ++c) {
            const QFont& font = header || flagged || (nameColumn && c == 0) ? m_bold : m_text;
            drawText(font,
                     QRectF(x[size_t(c)] + m_pad, m_y + m_pad,
                            x[size_t(c) + 1] - x[size_t(c)] - 2 * m_pad, h),
                     cells[c]);
        }
        m_y += h;
        return h;
    }

    void table(const Block& b) {
        const std::vector<qreal> x = columns(b);
        // A table without a header gets its first column bold and shaded instead.
        const bool nameColumn = b.header.isEmpty();
        const qreal headerHeight =
            b.header.isEmpty() ? 0 : row(x, b.header, true, false, false, false);
        // The header is never left alone at a page's foot: it needs room for at least one plain
        // text row below it. A table with no rows needs room only for its header.
        if (m_y + headerHeight + (b.rows.empty() ? 0 : RowHeight(m_text)) > m_height) {
            breakPage();
        }
        if (!b.header.isEmpty()) {
            row(x, b.header, true, false, false, true);
        }
        for (size_t r = 0; r < b.rows.size(); ++r) {
            const qreal h = row(x, b.rows[r], false, b.flagged[r], nameColumn, false);
            // The m_y > headerHeight test fails only for the first row on a page. A row taller
            // than a whole page is therefore drawn there and runs over, instead of breaking page
            // after page. After a break the header is drawn again on top.
            if (m_y + h > m_height && m_y > headerHeight) {
                breakPage();
                if (!b.header.isEmpty()) {
                    row(x, b.header, true, false, false, true);
                }
            }
            row(x, b.rows[r], false, b.flagged[r], nameColumn, true, h);
        }
    }

    QPainter& m_p;
    QPagedPaintDevice* m_device;
    std::function<void()> m_newPage;
    qreal m_width;
    qreal m_height;
    QFont m_text;
    QFont m_bold;
    qreal m_pad;
    qreal m_y = 0;
};

// The key sheet in `area`, to scale: the key panel's layout units times one factor for both
// directions, as the editor scales its panel.
void PaintKeySheet(QPainter& p, const KeypadReport& k, const QRectF& area) {
    // One factor for both directions keeps the keys' proportions, and the smaller ratio makes the
    // whole panel fit. If the area is twice the panel's width but 1.5 times its height, the scale
    // is 1.5 and the spare width is split evenly on both sides. The sheet is aligned to the top.
    const qreal scale = std::min(area.width() / kPanelWidth, area.height() / kPanelHeight);
    const QPointF origin(area.left() + (area.width() - kPanelWidth * scale) / 2, area.top());
    p.save();
    // Lines are at least one device unit wide, so a small scale never makes them vanish.
    const qreal hair = std::max<qreal>(1, scale * 0.4);
    p.setPen(QPen(QColor(136, 136, 136), hair));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(origin, QSizeF(kPanelWidth * scale, kPanelHeight * scale)));
    QFont number(QStringLiteral("DejaVu Sans"));
    number.setStyleStrategy(QFont::PreferNoShaping);
    // The key number is 30% of the key's scaled height, and at least one pixel.
    number.setPixelSize(std::max(1, qRound(kKeyHeight * 0.3 * scale)));
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        const QRectF r(origin.x() + key.at.x * scale, origin.y() + key.at.y * scale,
                       kKeyWidth * scale, kKeyHeight * scale);
        // A key with any events gets a heavy black border and a yellow fill; the others get a thin
        // grey border on white.
        const bool marked = key.events > 0;
        p.setPen(QPen(marked ? Qt::black : QColor(96, 96, 96), marked ? 2.5 * hair : hair));
        p.setBrush(marked ? QColor(255, 243, 176) : QColor(Qt::white));
        p.drawRect(r);
        p.setFont(number);
        p.setPen(QColor(255, 0, 0));
        const qreal inset = 2 * scale;
        p.drawText(r.adjusted(inset, scale, -inset, 0), Qt::AlignLeft | Qt::AlignTop, key.number);
        // The name: as large as fits the key's width, never elided (the engraver needs it all).
        QFont name(QStringLiteral("DejaVu Sans"));
        name.setStyleStrategy(QFont::PreferNoShaping);
        qreal pixels = kKeyHeight * 0.42 * scale;
        name.setPixelSize(std::max(1, qRound(pixels)));
        const qreal room = r.width() - 2 * inset;
        // Each try shrinks the size by 10% until the name's width fits between the insets. At 2
        // pixels or below the loop stops and the name is drawn at that size even if it still
        // overflows.
        while (pixels > 2 && QFontMetricsF(name, p.device()).horizontalAdvance(key.name) > room) {
            pixels *= 0.9;
            name.setPixelSize(std::max(1, qRound(pixels)));
        }
        p.setFont(name);
        p.setPen(Qt::black);
        // The name is centred in the part of the key below its top 30%, under the number.
        p.drawText(r.adjusted(inset, r.height() * 0.3, -inset, 0), Qt::AlignCenter, key.name);
    }
    // Restores the pen, brush and font saved above, so later drawing by the flow starts from the
    // painter's earlier state.
    p.restore();
}

} // namespace

bool PaintReport(const SiteReport& site, QPagedPaintDevice* device, QString* error) {
    QPainter p;
    // If the device refuses the painter, painting stops before anything is drawn, and the reason
    // goes into error when one was passed.
    if (!p.begin(device)) {
        if (error) {
            *error = QStringLiteral("cannot paint the report on this device");
        }
        return false;
    }
    bool first = true;
    // The device opens with its first page already begun, so only the second and later calls start
    // a page. A site with no keypads paints nothing.
    auto newPage = [&] {
        if (!first) {
            device->newPage();
        }
        first = false;
    };
    // The flow's own breaks go straight to the device; the first-page guard is needed only for the
    // pages this loop starts.
    PageFlow flow(p, device, [&] { device->newPage(); });
    for (const KeypadReport& k : site.keypads) {
        // Cover and key sheet on one page, then the details from a new page on.
        newPage();
        flow.setY(0);
        flow.paint(reportblocks::CoverBlocks(site, k));
        // The key sheet starts 1% of the page height below the cover text and takes the rest of
        // the page.
        const qreal top = flow.y() + device->height() * 0.01;
        PaintKeySheet(p, k, QRectF(0, top, device->width(), device->height() - top));
        newPage();
        flow.setY(0);
        flow.paint(reportblocks::DetailBlocks(k));
    }
    // The result of end() becomes the function's result; a failure here leaves error unset.
    return p.end();
}

bool WriteReportFile(const SiteReport& site, const QString& path, ReportPage page, QString* error) {
    const QString format = ReportFormatOf(path);
    QByteArray bytes;
    if (format == QLatin1String("html")) {
        bytes = ReportToHtml(site);
    } else if (format == QLatin1String("csv")) {
        bytes = ReportToCsv(site);
    } else if (format == QLatin1String("pdf")) {
        // The PDF is written into bytes in memory, so the file is written by the same single call
        // as the other formats.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner scope ends the writer before the bytes are handed to the file write.
            QPdfWriter writer(&buffer);
            writer.setPageSize(
                QPageSize(page == ReportPage::Letter ? QPageSize::Letter : QPageSize::A4));
            // 15 mm margins on every side. The device's width and height, which PageFlow lays out
            // in, are the area inside them.
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            // 600 dpi fixes the device units: m_pad is 18 of them, and fonts are sized for that
            // resolution.
            writer.setResolution(600);
            writer.setTitle(QStringLiteral("Handover report"));
            writer.setCreator(QStringLiteral("qzctr ") + site.version);
            QString why;
            if (!PaintReport(site, &writer, &why)) {
                if (error) {
                    *error = latin1::ShownPath(path) + QStringLiteral(": ") + why;
                }
                return false;
            }
        }
    } else {
        // Any other extension is refused before anything is written.
        if (error) {
            *error = latin1::ShownPath(path) +
                     QStringLiteral(": the report's format is named by the file's extension: "
                                    ".pdf, .html or .csv");
        }
        return false;
    }
    return io::WriteWholeFile(path, bytes, error);
}

} // namespace qz

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "io/Latin1.h"
#include "io/WholeFile.h"
#include "report/HandoverReport.h"
#include "report/ReportHtml.h"

namespace qz {

namespace {

constexpr int kTextPoints = 9;

void Prepare(QTextDocument& doc, QPagedPaintDevice* device, qreal width, qreal height) {
    doc.documentLayout()->setPaintDevice(device);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kTextPoints);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPageSize(QSizeF(width, height));
}

// The key sheet in `area`, to scale: the key panel's layout units times one factor for both
// directions, as the editor scales its panel.
void PaintKeySheet(QPainter& p, const KeypadReport& k, const QRectF& area) {
    const qreal scale = std::min(area.width() / kPanelWidth, area.height() / kPanelHeight);
    const QPointF origin(area.left() + (area.width() - kPanelWidth * scale) / 2, area.top());
    p.save();
    const qreal hair = std::max<qreal>(1, scale * 0.4);
    p.setPen(QPen(QColor(136, 136, 136), hair));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(origin, QSizeF(kPanelWidth * scale, kPanelHeight * scale)));
    QFont number(QStringLiteral("DejaVu Sans"));
    number.setPixelSize(std::max(1, qRound(kKeyHeight * 0.3 * scale)));
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        const QRectF r(origin.x() + key.at.x * scale, origin.y() + key.at.y * scale,
                       kKeyWidth * scale, kKeyHeight * scale);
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
        qreal pixels = kKeyHeight * 0.42 * scale;
        name.setPixelSize(std::max(1, qRound(pixels)));
        const qreal room = r.width() - 2 * inset;
        while (pixels > 2 && QFontMetricsF(name, p.device()).horizontalAdvance(key.name) > room) {
            pixels *= 0.9;
            name.setPixelSize(std::max(1, qRound(pixels)));
        }
        p.setFont(name);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(inset, r.height() * 0.3, -inset, 0), Qt::AlignCenter, key.name);
    }
    p.restore();
}

} // namespace

bool PaintReport(const SiteReport& site, QPagedPaintDevice* device, QString* error) {
    QPainter p;
    if (!p.begin(device)) {
        if (error) {
            *error = QStringLiteral("cannot paint the report on this device");
        }
        return false;
    }
    const qreal w = device->width();
    const qreal h = device->height();
    bool first = true;
    auto newPage = [&] {
        if (!first) {
            device->newPage();
        }
        first = false;
    };
    for (const KeypadReport& k : site.keypads) {
        // Cover and key sheet on one page.
        newPage();
        QTextDocument cover;
        Prepare(cover, device, w, 1e9);
        cover.setHtml(reporthtml::CoverHtml(site, k) +
                      QStringLiteral("<h2>Key sheet</h2><p>The keys as the editor places them, "
                                     "to scale; keys that hold events are shaded and outlined "
                                     "in black.</p>"));
        cover.drawContents(&p, QRectF(0, 0, w, h));
        const qreal top = cover.documentLayout()->documentSize().height() + h * 0.01;
        PaintKeySheet(p, k, QRectF(0, top, w, h - top));

        QTextDocument details;
        Prepare(details, device, w, h);
        details.setHtml(reporthtml::DetailsHtml(k));
        const int pages = details.pageCount();
        for (int i = 0; i < pages; ++i) {
            newPage();
            p.save();
            p.translate(0, -i * h);
            details.drawContents(&p, QRectF(0, i * h, w, h));
            p.restore();
        }
    }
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
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setPageSize(
                QPageSize(page == ReportPage::Letter ? QPageSize::Letter : QPageSize::A4));
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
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

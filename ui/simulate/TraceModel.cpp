/*
 * Presents the simulator's trace lines as a flat Qt table. append and clear change m_lines only
 * inside Qt's insert or reset notifications, so attached views stay in step. Cells are formatted
 * on demand by text, in the order of the Column enum.
 */
#include "ui/simulate/TraceModel.h"

#include "io/Latin1.h"
#include "model/Configuration.h"

namespace qz {

TraceModel::TraceModel(QObject* parent) : QAbstractTableModel(parent) {}

void TraceModel::append(std::vector<rt::TraceLine>::const_iterator from,
                        std::vector<rt::TraceLine>::const_iterator to) {
    // An empty or reversed range returns early, since beginInsertRows would otherwise get a last
    // row below the first.
    if (from >= to) {
        return;
    }
    const int first = lineCount();
    // For example, 5 stored lines and a batch of 3 announce rows 5 to 7.
    beginInsertRows({}, first, first + int(to - from) - 1);
    m_lines.insert(m_lines.end(), from, to);
    endInsertRows();
}

void TraceModel::clear() {
    beginResetModel();
    m_lines.clear();
    // shrink_to_fit also releases the capacity a long run left behind.
    m_lines.shrink_to_fit();
    endResetModel();
}

QString TraceModel::TimeText(rt::TimeMs t) {
    // 12345 gives "12.345 s" and 7 gives "0.007 s".
    return QStringLiteral("%1.%2 s").arg(t / 1000).arg(t % 1000, 3, 10, QLatin1Char('0'));
}

int TraceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : lineCount();
}

int TraceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TraceModel::text(const rt::TraceLine& l, int column) const {
    switch (column) {
    case Time:
        return TimeText(l.tMs);
    case Key:
        // A zero key, row or port shows as an empty cell, as does a negative slot.
        return l.key ? QString::number(l.key) : QString();
    case Event:
        return l.slot >= 0
                   ? QStringLiteral("%1 %2").arg(l.slot).arg(QLatin1String(EventNameOfSlot(l.slot)))
                   : QString();
    case Row:
        return l.row ? QString::number(l.row) : QString();
    case Kind:
        return QLatin1String(rt::KindName(l.kind));
    case Action:
        return QString::fromStdString(l.mnemonic);
    case Port:
        return l.port ? QString::number(l.port) : QString();
    case Hex:
        // 0x01 0xAB reads "01 ab".
        return QByteArray(l.bytes.data(), qsizetype(l.bytes.size())).toHex(' ');
    case What:
        // Trace texts quote the project's own 8-bit names.
        return latin1::ToQString(l.text);
    case Assumes: {
        QStringList ids;
        for (const std::string& id : l.assume) {
            ids << QString::fromStdString(id);
        }
        return ids.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QVariant TraceModel::data(const QModelIndex& index, int role) const {
    // line() indexes without a bounds check, so rows past the end are refused here.
    if (!index.isValid() || index.row() >= lineCount()) {
        return {};
    }
    const rt::TraceLine& l = line(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return text(l, index.column());
    }
    // Only the long free-text columns repeat their text as a tool tip.
    if (role == Qt::ToolTipRole &&
        (index.column() == What || index.column() == Hex || index.column() == Assumes)) {
        return text(l, index.column());
    }
    return {};
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const kTitles[] = {"Time",   "Key",  "Event", "Row",     "Kind",
                                          "Action", "Port", "Hex",   "Assumes", "What"};
    // Sections outside the enum get an empty value.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}

} // namespace qz

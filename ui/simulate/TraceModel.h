#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "runtime/Runtime.h"

namespace qz {

// The simulator's trace as a table. It keeps the lines as the run gave them and formats a cell
// only when a view asks for it, so a hundred thousand lines cost no more than their own bytes;
// lines come in batches (one insertion per batch, never one per line).
class TraceModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Time, Key, Event, Row, Kind, Action, Port, Hex, Assumes, What, ColumnCount };

    explicit TraceModel(QObject* parent = nullptr);

    void append(std::vector<rt::TraceLine>::const_iterator from,
                std::vector<rt::TraceLine>::const_iterator to);
    void clear();
    const rt::TraceLine& line(int row) const { return m_lines[static_cast<size_t>(row)]; }
    int lineCount() const { return int(m_lines.size()); }

    // A time on the virtual clock as the trace shows it: "12.345 s".
    static QString TimeText(rt::TimeMs t);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QString text(const rt::TraceLine& line, int column) const;

    std::vector<rt::TraceLine> m_lines;
};

} // namespace qz

#pragma once
// The report's content as a few kinds of block (headings, paragraphs, tables), built once from the
// keypad's report and written by two writers: as HTML, and painted on pages (PDF, printer) by a
// small layout of its own, fast enough for the largest project.
#include <QString>
#include <QStringList>

#include <vector>

#include "report/HandoverReport.h"

namespace qz::reportblocks {

struct Block {
    enum Kind { Heading, Paragraph, Table };
    Kind kind = Paragraph;
    int level = 2;           // headings: 1..3
    bool pageBreak = false;  // starts on a new page
    QString text;            // headings and paragraphs
    QString cls;             // the HTML class of the heading or of the table's rows
    QStringList header;      // tables: column titles (none for the cover)
    std::vector<int> widths; // tables: column widths in percent of the page
    std::vector<QStringList> rows;
    std::vector<bool> flagged; // rows to be seen at once (a port with two line settings)
};

std::vector<Block> CoverBlocks(const SiteReport& site, const KeypadReport& keypad);
std::vector<Block> DetailBlocks(const KeypadReport& keypad);

} // namespace qz::reportblocks

#pragma once
// The report's HTML file: the blocks as HTML, the key sheet as inline SVG.
#include <QString>

#include <vector>

#include "report/HandoverReport.h"
#include "report/ReportBlocks.h"

namespace qz::reporthtml {

QString BlocksHtml(const std::vector<reportblocks::Block>& blocks);
// The key sheet as inline SVG in the key panel's layout units, scaled to the page's width.
QString KeySheetSvg(const KeypadReport& keypad);

} // namespace qz::reporthtml

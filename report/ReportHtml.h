#pragma once
// The report's HTML, shared by the HTML file (with the key sheet as SVG) and the paged output
// (which lays the same text out with QTextDocument and paints the key sheet itself).
#include <QString>

#include "report/HandoverReport.h"

namespace qz::reporthtml {

QString Escaped(const QString& text);
// The cover of one keypad: file name, model, port mode, ID, counts, date, version, fingerprint.
QString CoverHtml(const SiteReport& site, const KeypadReport& keypad);
// The key sheet as inline SVG in the key panel's layout units, scaled to the width it is given.
QString KeySheetSvg(const KeypadReport& keypad);
// Keys, events, ports and wiring, libraries, loop, notes.
QString DetailsHtml(const KeypadReport& keypad);

} // namespace qz::reporthtml

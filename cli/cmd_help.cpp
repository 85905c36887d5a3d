// The full help of the commands whose own files print only a usage line. The other commands'
// help lives beside their code (cmd_link, cmd_send, cmd_sim).
#include "Commands.h"

namespace qzctl {

// Each text is printed as it stands, so its layout is what the user sees: options indented by two
// spaces, their descriptions aligned in one column, and every line ending in a newline.
const char kEncodeUsage[] =
    "usage: qzctl encode [--hex] TEXT\n"
    "Prints the action record (the bytes an upload sends for it) of one action text.\n"
    "  --hex   the record in hexadecimal digits, one line, instead of its raw bytes\n"
    "Exit status 0 with the record; 2 when TEXT is no action text.\n";

// Unlike the other commands, a refused TEXT still produces the output line besides exit status 2.
const char kSummaryUsage[] =
    "usage: qzctl summary TEXT\n"
    "Prints the display name of an action text's type, a tab and its summary, as the editor's\n"
    "action list shows them.\n"
    "Exit status 0; 2 when TEXT is no action text (the line is still printed).\n";

// The statuses follow Commands.h: a file that cannot be read is a failure (1), a damaged one is
// refused input (2).
const char kShowUsage[] =
    "usage: qzctl show FILE\n"
    "Lists a project (.qzp or its text form .json): its device settings and every key with its\n"
    "events and actions; or an IR (.irr) or RS232 (.rss) library with its functions.\n"
    "Exit status 0; 1 when FILE cannot be read; 2 when it is damaged.\n";

// Here an unreadable IN counts as refused input (2), and 1 is kept for an OUT that cannot be
// written.
const char kConvertUsage[] =
    "usage: qzctl convert IN OUT\n"
    "Turns a project file (.qzp) into its text form (.json) or back, by the extensions. Library\n"
    "files have no text form.\n"
    "Exit status 0; 1 when OUT cannot be written; 2 when IN cannot be read or is damaged.\n";

const char kFramesUsage[] =
    "usage: qzctl frames [--list] [-o OUT] PROJECT\n"
    "Writes the bytes an upload of PROJECT sends, in their order, after the erase.\n"
    "  --list   one frame a line, printable ASCII as it is, other bytes as \\xNN\n"
    "  -o OUT   write to the file OUT instead of the standard output\n"
    "Exit status 0; 1 when the output cannot be written; 2 when PROJECT cannot be read.\n";

// Findings are reported as status 1, the shared status of failure, so scripts can gate an upload
// on status 0.
const char kCheckUsage[] =
    "usage: qzctl check PROJECT [--library DIR]\n"
    "Reports what an upload of PROJECT should not meet: actions that break a rule, events whose\n"
    "actions do not fit one frame, and actions whose copy of a library function is stale.\n"
    "  --library DIR   check the library copies against DIR (default: the library folder)\n"
    "Exit status 0 when nothing was found; 1 with findings; 2 when PROJECT cannot be read.\n";

} // namespace qzctl

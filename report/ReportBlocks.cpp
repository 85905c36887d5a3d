/*
 * Turns a KeypadReport into the ordered blocks that both the HTML writer and the page painter
 * print, so both outputs hold the same headings, tables and flagged rows. CoverBlocks gives the
 * title, the cover table, and the key sheet's heading and caption; each writer draws the sheet
 * itself after these blocks. DetailBlocks gives keys, events, ports and lines, libraries, loops
 * and notes. Each section heading carries the keypad's file name, so a report of several keypads
 * stays readable.
 */
#include "report/ReportBlocks.h"

namespace qz::reportblocks {

namespace {

Block Heading(int level, const QString& text, bool pageBreak = false,
              const QString& cls = QString()) {
    Block b;
    b.kind = Block::Heading;
    b.level = level;
    b.text = text;
    b.pageBreak = pageBreak;
    b.cls = cls;
    return b;
}

// Relies on Block's default kind, Paragraph; no class or page break is set.
Block Paragraph(const QString& text) {
    Block b;
    b.text = text;
    return b;
}

Block Table(const QString& cls, const QStringList& header, std::vector<int> widths) {
    Block b;
    b.kind = Block::Table;
    b.cls = cls;
    b.header = header;
    b.widths = std::move(widths);
    return b;
}

// Every row must be added through here so that rows and flagged keep the same length, since
// BlocksHtml reads flagged[r] for each row r.
void Add(Block& table, const QStringList& row, bool flagged = false) {
    table.rows.push_back(row);
    table.flagged.push_back(flagged);
}

// An empty list prints as "-" so no cell is blank. Items are joined by line breaks, which the HTML
// keeps through white-space: pre-wrap.
QString Lines(const QStringList& lines) {
    return lines.isEmpty() ? QStringLiteral("-") : lines.join(QLatin1Char('\n'));
}

} // namespace

std::vector<Block> CoverBlocks(const SiteReport& site, const KeypadReport& k) {
    std::vector<Block> blocks{Heading(1, QStringLiteral("Keypad ") + k.fileName)};
    // No header row: the first column names each row, and widths 25 and 75 fill the page.
    Block cover = Table(QStringLiteral("cover"), {}, {25, 75});
    // An unsaved project has no path, so this cell shows its file name, "(unsaved)", instead.
    Add(cover, {QStringLiteral("Project file"), k.path.isEmpty() ? k.fileName : k.path});
    Add(cover, {QStringLiteral("Model"), k.model});
    Add(cover, {QStringLiteral("Port mode"), k.portMode});
    Add(cover, {QStringLiteral("ID"), QString::number(k.id)});
    Add(cover, {QStringLiteral("Programmed keys"), QString::number(k.programmedKeys)});
    Add(cover, {QStringLiteral("Events"), QString::number(k.eventCount)});
    Add(cover, {QStringLiteral("Actions"), QString::number(k.actionCount)});
    Add(cover, {QStringLiteral("Date"), site.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    Add(cover, {QStringLiteral("Program version"), QStringLiteral("qzctr ") + site.version});
    Add(cover, {QStringLiteral("Fingerprint"), k.fingerprint});
    blocks.push_back(cover);
    blocks.push_back(Heading(2, QStringLiteral("Key sheet of ") + k.fileName));
    // The caption describes the fill and outline KeySheetSvg gives keys with events; keep the two
    // in step.
    blocks.push_back(Paragraph(QStringLiteral("The keys as the editor places them, to scale; keys "
                                              "that hold events are shaded and outlined.")));
    return blocks;
}

std::vector<Block> DetailBlocks(const KeypadReport& k) {
    std::vector<Block> blocks;
    // Keys, events and ports each start a new page; the lines, libraries, loop and notes follow
    // on.
    blocks.push_back(Heading(2, QStringLiteral("Keys of ") + k.fileName, true));
    Block keys = Table(QStringLiteral("key"),
                       {"Key", "Name", "Name as sent", "Group", "LED level", "Events"},
                       {10, 30, 20, 13, 14, 13});
    for (const ReportKey& key : k.keys) {
        if (!key.at.shown()) {
            continue;
        }
        // Only keys 0..31 (numbers 1..32) have a name frame; the others read "(not sent)". The
        // quotes around the sent name make padding blanks visible.
        Add(keys,
            {key.number, key.name,
             key.key < 32 ? QStringLiteral("\"%1\"").arg(ShownText(key.nameBytes.toStdString()))
                          : QStringLiteral("(not sent)"),
             QString::number(key.group), QString::number(key.led), QString::number(key.events)});
    }
    blocks.push_back(keys);

    blocks.push_back(Heading(2, QStringLiteral("Events of ") + k.fileName, true));
    if (k.events.empty()) {
        blocks.push_back(Paragraph(QStringLiteral("No events.")));
    }
    for (const ReportEvent& e : k.events) {
        // Event data, when present, is added in parentheses after the event name.
        blocks.push_back(Heading(
            3, e.keyText + ' ' + e.name + (e.data.isEmpty() ? QString() : " (" + e.data + ')'),
            false, QStringLiteral("event")));
        if (e.actions.empty()) {
            blocks.push_back(Paragraph(QStringLiteral("No actions.")));
            continue;
        }
        Block actions = Table(QStringLiteral("action"), {"Num", "Type", "Data"}, {7, 15, 78});
        for (const ReportAction& a : e.actions) {
            Add(actions, {QString::number(a.row), a.type, a.summary});
        }
        blocks.push_back(actions);
    }

    blocks.push_back(Heading(2, QStringLiteral("Ports and wiring of ") + k.fileName, true));
    blocks.push_back(Paragraph(QStringLiteral("Port mode ") + k.portMode + '.'));
    Block ports = Table(QStringLiteral("port"), {"Port", "Takes", "Used by", "RS232 line settings"},
                        {10, 14, 40, 36});
    for (const ReportPort& p : k.ports) {
        QString settings = Lines(p.settings);
        // Two or more distinct RS232 settings flag the row, and a warning line heads the cell so
        // the conflict is stated in words as well as by the row style.
        if (p.conflict()) {
            settings = QStringLiteral("TWO DIFFERENT SETTINGS ON ONE PORT:\n") + settings;
        }
        Add(ports, {p.name, p.accepts, Lines(p.users), settings}, p.conflict());
    }
    blocks.push_back(ports);
    blocks.push_back(Heading(3, QStringLiteral("Relays and I/O lines")));
    if (k.lines.empty()) {
        blocks.push_back(Paragraph(QStringLiteral("No relay or I/O line is used.")));
    } else {
        Block lines = Table(QStringLiteral("line"), {"Line", "Used by"}, {15, 85});
        for (const ReportLine& line : k.lines) {
            Add(lines, {line.name, Lines(line.users)});
        }
        blocks.push_back(lines);
    }

    blocks.push_back(Heading(2, QStringLiteral("Libraries of ") + k.fileName));
    if (k.libraries.empty()) {
        blocks.push_back(Paragraph(QStringLiteral("No library function is used.")));
    } else {
        Block libraries =
            Table(QStringLiteral("library"), {"Kind", "Library", "Function", "Actions", "State"},
                  {9, 22, 22, 10, 37});
        for (const ReportLibraryUse& use : k.libraries) {
            // A row is flagged for any state other than "up to date" and "not compared"; these
            // literals must match the ones BuildKeypadReport writes.
            Add(libraries,
                {use.kind, use.library, use.function, QString::number(use.uses), use.state},
                use.state != QLatin1String("up to date") &&
                    use.state != QLatin1String("not compared"));
        }
        blocks.push_back(libraries);
    }

    blocks.push_back(Heading(2, QStringLiteral("Loop of ") + k.fileName));
    if (k.loops.empty()) {
        blocks.push_back(Paragraph(QStringLiteral("No key sends to another keypad.")));
    } else {
        Block loops = Table(QStringLiteral("loop"), {"Event", "To keypad ID", "Key"}, {50, 25, 25});
        for (const ReportLoop& loop : k.loops) {
            Add(loops, {loop.from, loop.id, loop.key});
        }
        blocks.push_back(loops);
    }
    // The notes heading appears only when the report holds notes.
    if (!k.notes.isEmpty()) {
        blocks.push_back(Heading(2, QStringLiteral("Notes")));
        for (const QString& note : k.notes) {
            blocks.push_back(Paragraph(note));
        }
    }
    return blocks;
}

} // namespace qz::reportblocks

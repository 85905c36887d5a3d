// The report's CSV read back with an RFC 4180 reader, its fingerprint against the saved file,
// a site of two keypads, and the wiring table's findings.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "ReportTestSupport.h"
#include "report/Fingerprint.h"
#include "report/HandoverReport.h"
#include "store/ProjectFile.h"

using namespace qz;

namespace {

// RFC 4180: fields separated by commas, records by CRLF; a quoted field may hold commas, line
// breaks and doubled quotes. Fails the test on anything else.
std::vector<QStringList> ReadCsv(const QString& text) {
    // Runs a small state machine over the text one character at a time: inside quotes only a
    // doubled quote or a closing quote is special, and outside them a quote, comma, CR or other
    // character each has its own case. Any departure from RFC 4180 fails the test through EXPECT
    // instead of throwing, so the parse still returns whatever records it collected.
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Stays true from a field's opening quote until the next comma or CRLF, so text after a
    // closing quote, such as "ab"c, and a second opening quote in the same field are both
    // reported.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character; the index
            // skips the second quote so it is not read as a closing quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote may only open a field that is still empty and not yet quoted, so x"y and
            // "a""b"" shapes outside quotes are caught here.
            EXPECT_TRUE(field.isEmpty() && !wasQuoted) << "stray quote at " << i;
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == '\r') {
            // The index skips the LF that must follow, so one CRLF closes exactly one record; a
            // bare CR fails the check but still ends the record.
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF at " << i;
            ++i;
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            wasQuoted = false;
        } else {
            // A bare LF outside quotes is an error, but it is still added to the field so that
            // later columns keep their positions.
            EXPECT_NE(c, '\n') << "LF without CR at " << i;
            EXPECT_FALSE(wasQuoted) << "text after a closing quote at " << i;
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote";
    // Every record, the last one included, must end in CRLF, so the text must not end with a
    // half-built field or record.
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "last record without CRLF";
    return records;
}

// Looks the column up by name in the header record. If the name is missing, indexOf gives -1 and
// QStringList::value returns an empty string, so a renamed header shows up as a mismatch in the
// comparison rather than a crash.
QString Column(const std::vector<QStringList>& records, const QStringList& row, const char* name) {
    return row.value(int(records.front().indexOf(QString::fromLatin1(name))));
}

class Report : public testing::Test {
  protected:
    Configuration config = reporttest::GeneratedProject();
};

TEST_F(Report, CsvReadsBackIntoTheSameRows) {
    // The empty second argument builds the site without a library folder; the file name hall.qzp
    // becomes the keypad column of every row.
    const SiteReport site = BuildSiteReport({{config, QStringLiteral("/site/hall.qzp")}}, {});
    const KeypadReport& k = site.keypads.front();
    const std::vector<QStringList> records = ReadCsv(QString::fromUtf8(ReportToCsv(site)));
    ASSERT_FALSE(records.empty());
    // Each record must be as wide as the header, so that Column can index every row with the
    // header's positions.
    for (const QStringList& r : records) {
        ASSERT_EQ(r.size(), records.front().size()) << r.join('|').toStdString();
    }
    QStringList keys, actions, engraving;
    // Starts at 1 to skip the header; the first field of every row names the table it belongs to.
    for (size_t i = 1; i < records.size(); ++i) {
        const QStringList& r = records[i];
        const QString table = r[0];
        EXPECT_EQ(Column(records, r, "keypad"), QStringLiteral("hall.qzp"));
        if (table == QLatin1String("keys")) {
            keys << Column(records, r, "key") + '|' + Column(records, r, "name") + '|' +
                        Column(records, r, "group") + '|' + Column(records, r, "LED level") + '|' +
                        Column(records, r, "events");
        } else if (table == QLatin1String("actions")) {
            actions << Column(records, r, "key") + '|' + Column(records, r, "event") + '|' +
                           Column(records, r, "row") + '|' + Column(records, r, "type") + '|' +
                           Column(records, r, "summary") + '|' + Column(records, r, "port");
        } else if (table == QLatin1String("engraving")) {
            engraving << Column(records, r, "key") + '|' + Column(records, r, "name as sent") +
                             '|' + Column(records, r, "group");
        } else {
            ADD_FAILURE() << "unknown table " << table.toStdString();
        }
    }
    QStringList wantKeys, wantActions, wantEngraving;
    // The expected rows come from the report model itself, so the test checks that the CSV keeps
    // every row and its order, not the wording of the report.
    for (const ReportKey& key : k.keys) {
        wantKeys << key.number + '|' + key.name + '|' + QString::number(key.group) + '|' +
                        QString::number(key.led) + '|' + QString::number(key.events);
        // Only keys 0 to 31 have an engraving row; keys from 32 on are left off the key sheet.
        if (key.key < 32) {
            // The engraving column holds the bytes sent to the keypad as ShownText displays them,
            // not the name as typed.
            wantEngraving << key.number + '|' + ShownText(key.nameBytes.toStdString()) + '|' +
                                 QString::number(key.group);
        }
    }
    for (const ReportEvent& e : k.events) {
        for (const ReportAction& a : e.actions) {
            wantActions << QString::number(e.key + 1) + '|' + e.name + '|' +
                               QString::number(a.row) + '|' + a.type + '|' + a.summary + '|' +
                               (a.port >= 0 ? QString::number(a.port + 1) : QString());
        }
    }
    EXPECT_EQ(keys, wantKeys);
    EXPECT_EQ(actions, wantActions);
    EXPECT_EQ(engraving, wantEngraving);
    // The names as the keypad gets them: four bytes, padded on the left; the control byte shown.
    EXPECT_TRUE(engraving.contains(QStringLiteral("1|Caf\u00e9|2")))
        << engraving.join('\n').toStdString();
    // The name A,"b" is cut to its first four bytes, so only one quote is left in the engraving
    // row.
    EXPECT_TRUE(engraving.contains(QStringLiteral("2|A,\"b|0")));
    // Three bytes get one leading space to make four, and the control byte is written as the
    // escape \x01.
    EXPECT_TRUE(engraving.contains(QStringLiteral("3| X\\x01Y|0")));
    EXPECT_TRUE(engraving.contains(QStringLiteral("4|Long|0")));
    // Key 5 has no name, so its number is padded on the left to four places.
    EXPECT_TRUE(engraving.contains(QStringLiteral("5|   5|0")));
    // The key table keeps the full name with the escape, and key 3 has the two events added for
    // sub 0 and sub 1.
    EXPECT_TRUE(keys.contains(QStringLiteral("3|X\\x01Y|0|0|2")));
}

// The fingerprint is that of the file Save writes, saved or not; an edit changes it.
TEST_F(Report, FingerprintIsThatOfTheSavedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.qzp"));
    // The fingerprint is the first 12 hex digits of the SHA-256 of the exact bytes SaveProject
    // wrote.
    ASSERT_TRUE(SaveProject(path, config));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString fromFile = QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(12));
    EXPECT_EQ(ProjectFingerprint(config), fromFile);
    // A report built without a path, as for a project that was never saved, gives the same
    // fingerprint.
    EXPECT_EQ(BuildKeypadReport({config, QString()}, QString()).fingerprint, fromFile);
    EXPECT_TRUE(
        QString::fromUtf8(ReportToHtml(BuildSiteReport({{config, path}}, {}))).contains(fromFile));
    Configuration edited = config;
    edited.keys[5].keyName = "Fan";
    // Renaming a single key is enough to change it.
    EXPECT_NE(ProjectFingerprint(edited), fromFile);
}

TEST_F(Report, UploadHistoryLinesStayOneLineEach) {
    QTemporaryDir dir;
    // The history file sits in the same folder as the path it is given, whatever that file's own
    // name.
    const QString history = UploadHistoryPathBeside(dir.filePath(QStringLiteral("log.txt")));
    EXPECT_EQ(history, dir.filePath(QStringLiteral("upload-history.txt")));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    ASSERT_TRUE(AppendUploadHistory(history, {when, "abc", "/p/a.qzp", "complete"}));
    // The empty path is written as (unsaved), and the line break and tab in the result each become
    // a space, so every upload stays on one tab-separated line.
    ASSERT_TRUE(AppendUploadHistory(history, {when, "def", QString(), "failed:\nport\tlost"}));
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("2026-03-04T05:06:07Z\tabc\t/p/a.qzp\tcomplete\n"
                         "2026-03-04T05:06:07Z\tdef\t(unsaved)\tfailed: port lost\n"));
    QString error;
    // Writing into a folder that does not exist fails, and the message is handed back through the
    // error pointer.
    EXPECT_FALSE(AppendUploadHistory(dir.filePath(QStringLiteral("none/h.txt")),
                                     {when, "x", "p", "r"}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot write the upload history")));
}

// One report for a site: a section per keypad, each with its own cover and fingerprint.
TEST_F(Report, ASiteOfTwoKeypadsHasASectionEach) {
    Configuration second = reporttest::GeneratedProject(9);
    second.deviceModel = 1;
    second.LayoutKeys(1);
    // The second keypad is switched to model 1 with port mode 2, which the report spells as
    // RS232(1),IR 3.
    second.ApplyModelAndPort(1, 2);
    const SiteReport site = BuildSiteReport(
        {{config, QStringLiteral("/s/hall.qzp")}, {second, QStringLiteral("/s/lobby.qzp")}}, {});
    ASSERT_EQ(site.keypads.size(), 2u);
    EXPECT_NE(site.keypads[0].fingerprint, site.keypads[1].fingerprint);
    EXPECT_EQ(site.keypads[1].model, QStringLiteral("QRM-K6"));
    EXPECT_EQ(site.keypads[1].portMode, QStringLiteral("RS232(1),IR 3"));
    const QString html = QString::fromUtf8(ReportToHtml(site));
    EXPECT_EQ(html.count(QStringLiteral("<section class=\"keypad\">")), 2);
    for (const KeypadReport& k : site.keypads) {
        EXPECT_TRUE(html.contains(QStringLiteral("Keypad ") + k.fileName));
        EXPECT_TRUE(html.contains(k.fingerprint));
    }
    // Model 1 has 36 keys on its sheet, model 2 too, each with its own layout.
    EXPECT_EQ(html.count(QStringLiteral("<g class=\"key\"")), 72);
    const QString csv = QString::fromUtf8(ReportToCsv(site));
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\nengraving,lobby.qzp,")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\nengraving,hall.qzp,")));
}

// The PDF on A4 and on Letter: every page of the paper asked for, the same pages on both.
TEST_F(Report, PdfOnA4AndLetter) {
    QTemporaryDir dir;
    const SiteReport site = BuildSiteReport({{config, QString()}}, {});
    const struct {
        ReportPage page;
        const char* box;
    } cases[] = {{ReportPage::A4, "/MediaBox [0 0 595.000000 842.000000]"},
                 {ReportPage::Letter, "/MediaBox [0 0 612.000000 792.000000]"}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        ASSERT_TRUE(WriteReportFile(site, path, c.page));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        // A4 is 595 by 842 points and Letter is 612 by 792. There must be at least four pages, and
        // every page's MediaBox must be the size asked for.
        EXPECT_GE(pdf.count(c.box), 4) << c.box;
        EXPECT_EQ(pdf.count("/MediaBox"), pdf.count(c.box)) << c.box;
    }
    QString error;
    // Only the .pdf, .html and .csv endings are accepted; any other ending is refused with an
    // error that lists them.
    EXPECT_FALSE(
        WriteReportFile(site, dir.filePath(QStringLiteral("r.txt")), ReportPage::A4, &error));
    EXPECT_TRUE(error.contains(QStringLiteral(".pdf, .html or .csv")));
}

// Ports: what the port mode lets each take, who uses it, and two settings on one port flagged;
// relays and I/O lines with their users; libraries counted; loops listed.
TEST_F(Report, WiringLibrariesAndLoop) {
    const KeypadReport k = BuildKeypadReport({config, QString()}, QString());
    ASSERT_EQ(k.ports.size(), 3u);
    EXPECT_EQ(k.ports[0].accepts, QStringLiteral("RS232 and IR")); // model 2 takes every port
    // Key 2's second event sends at 19200 on port 2, the others at 9600.
    EXPECT_FALSE(k.ports[0].conflict());
    // Port index 1 is shown as port 2; only key 2's second event uses 19200 there, so that port
    // has two settings and the other ports have one.
    EXPECT_TRUE(k.ports[1].conflict());
    EXPECT_EQ(k.ports[1].settings.size(), 2);
    EXPECT_TRUE(k.ports[1].settings.join('\n').contains(QStringLiteral("19200 baud")));
    EXPECT_TRUE(QString::fromUtf8(ReportToHtml(BuildSiteReport({{config, QString()}}, {})))
                    .contains(QStringLiteral("TWO DIFFERENT SETTINGS ON ONE PORT")));
    QStringList lines;
    for (const ReportLine& l : k.lines) {
        lines << l.name;
    }
    EXPECT_EQ(lines, QStringList({"I/O 1", "I/O 2", "I/O 3", "Relay 1", "Relay 2"}));
    bool inputListed = false;
    for (const ReportLine& l : k.lines) {
        // Key index 32, with family IoLow and index 1, is the input event, and it is listed under
        // I/O 2 as Key33.
        inputListed |= l.name == QLatin1String("I/O 2") &&
                       l.users.contains(QStringLiteral("Key33 IOL (input event)"));
    }
    EXPECT_TRUE(inputListed);
    // There is one library entry per function, F0 to F5, and each is used twice because every key
    // has two events.
    ASSERT_EQ(k.libraries.size(), 6u); // F0..F5 of "TV\xe9"
    EXPECT_EQ(k.libraries[0].library, QStringLiteral("TV\u00e9"));
    EXPECT_EQ(k.libraries[0].uses, 2);
    EXPECT_EQ(k.libraries[0].state, QStringLiteral("not compared"));
    // Against a library folder without that library: every function is said missing.
    QTemporaryDir folder;
    // An empty temporary folder is a folder without the library, so each function's state changes
    // from not compared to missing.
    const KeypadReport compared = BuildKeypadReport({config, QString()}, folder.path());
    EXPECT_EQ(compared.libraries[0].state,
              QStringLiteral("library missing from the library folder"));
    // Twelve loops come from 6 keys times 2 events. The first loop sends to id 3 + 0, and its key
    // is 1 + sub 0.
    ASSERT_EQ(k.loops.size(), 12u);
    EXPECT_EQ(k.loops[0].from, QStringLiteral("Key1 Press"));
    EXPECT_EQ(k.loops[0].id, QStringLiteral("3"));
    EXPECT_EQ(k.loops[0].key, QStringLiteral("1"));
    // The name with a control byte is printed visibly and said so.
    EXPECT_TRUE(k.notes.join('\n').contains(QStringLiteral("X\\x01Y")))
        << k.notes.join('\n').toStdString();
}

} // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used, unless the environment already chooses a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv); // fonts and the PDF writer
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The report tells what the editor shows: the event list's and the action list's texts, read back
// from the report's HTML and PDF, and the key panel's key positions on its key sheet.
#include <gtest/gtest.h>

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "../report/ReportTestSupport.h"
#include "UiTestSupport.h"
#include "model/Largest.h"
#include "report/HandoverReport.h"
#include "store/ProjectFile.h"
#include "ui/controls/KeyPanel.h"
#include "ui/document/EditorDocument.h"
#include "ui/lists/ActionListModel.h"
#include "ui/lists/EventListModel.h"
#include "ui/report/ReportCommands.h"

using namespace qz;

namespace {

// One action as both the editor's lists and the report show it. Equality compares all three texts,
// so two vectors of these are equal only when every row matches in the same order.
struct ShownAction {
    QString event; // "Key1 Press (data)"
    QString type;
    QString summary;
    bool operator==(const ShownAction& o) const {
        return event == o.event && type == o.type && summary == o.summary;
    }
};

// Google Test finds this overload by argument-dependent lookup, so a failing comparison of vectors
// prints each row as readable text instead of raw bytes.
void PrintTo(const ShownAction& a, std::ostream* out) {
    *out << a.event.toStdString() << " | " << a.type.toStdString() << " | "
         << a.summary.toStdString();
}

// What the editor's two lists show, event by event.
std::vector<ShownAction> ListedActions(const Configuration& config) {
    // Both models view the same document. The action model lists only the actions of the
    // document's current event, so each event is made current before its actions are read.
    EditorDocument doc(config);
    EventListModel events(doc);
    ActionListModel actions(doc);
    std::vector<ShownAction> shown;
    for (int e = 0; e < events.rowCount(); ++e) {
        const int key = events.index(e, 0).data(EventListModel::KeyRole).toInt();
        const int slot = events.index(e, 0).data(EventListModel::SlotRole).toInt();
        const QString data = events.index(e, EventListModel::DataColumn).data().toString();
        // Builds the same shape as the report text built further down: key column "Key1" and type
        // "Press" with empty data give "Key1 Press"; with data "x" they give "Key1 Press (x)".
        const QString event = events.index(e, EventListModel::KeyColumn).data().toString() + ' ' +
                              events.index(e, EventListModel::TypeColumn).data().toString() +
                              (data.isEmpty() ? QString() : " (" + data + ')');
        // The key and slot read from the roles on column 0 name the event, so this switches the
        // action model to that event's rows.
        doc.setCurrentEvent(key, slot);
        for (int r = 0; r < actions.rowCount(); ++r) {
            shown.push_back({event, actions.index(r, ActionListModel::TypeColumn).data().toString(),
                             actions.index(r, ActionListModel::DataColumn).data().toString()});
        }
    }
    return shown;
}

// The HTML's action rows under their event headings, read as XML.
std::vector<ShownAction> HtmlActions(const QByteArray& html) {
    // Walks the HTML as an XML stream, which needs the report's HTML to be well-formed. Each event
    // heading sets the event text for the action rows that follow it.
    std::vector<ShownAction> found;
    QXmlStreamReader xml(html);
    QString event;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
        if (xml.name() == QLatin1String("h3") && cls == QLatin1String("event")) {
            // IncludeChildElements flattens any markup inside the heading into its plain text.
            event = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("tr") && cls == QLatin1String("action")) {
            QStringList cells;
            // Each call steps to the row's next child cell. readElementText consumes that cell up
            // to its end tag, so the loop stops at the row's end tag. Column 0 is read but only
            // cells 1 and 2 are kept.
            while (xml.readNextStartElement()) {
                cells << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
            // A row with another cell count is reported and dropped. Dropping it avoids indexing
            // past the list, and the comparison with the lists then fails at that place.
            EXPECT_EQ(cells.size(), 3) << cells.join('|').toStdString();
            if (cells.size() == 3) {
                found.push_back({event, cells[1], cells[2]});
            }
        }
    }
    // On a parse error atEnd() turns true, so the rows after the fault are missing. This names the
    // error and its line.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    return found;
}

// Runs the external pdftotext tool with -raw, which keeps the text in content order, and "-" for
// standard output. It waits up to 30 s. If the tool is missing or fails, the failure is recorded
// and empty text is returned, so the search below fails too.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) did not run: " << p.errorString().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The parameter picks the project: "largest" builds the largest configuration, and any other value
// uses the generated project.
class ReportLists : public testing::TestWithParam<const char*> {
  protected:
    Configuration Project() const {
        return GetParam() == std::string("largest") ? MakeLargestConfiguration()
                                                    : reporttest::GeneratedProject();
    }
};

TEST_P(ReportLists, ActionsReadBackFromTheHtmlAndThePdfAsTheListsShowThem) {
    const Configuration config = Project();
    const std::vector<ShownAction> listed = ListedActions(config);
    // More than 50 rows keep the comparisons from passing on a near-empty project.
    ASSERT_GT(listed.size(), 50u);
    std::set<QString> types;
    for (const ShownAction& a : listed) {
        types.insert(a.type);
    }
    if (GetParam() == std::string("generated")) {
        EXPECT_EQ(types.size(), size_t(kActionPageCount)); // every type is in the test
    }

    // One keypad with an empty second field, so front() below is that keypad.
    const SiteReport site = BuildSiteReport({{config, QString()}}, ReportOptions{});
    std::vector<ShownAction> reported;
    for (const ReportEvent& e : site.keypads.front().events) {
        for (const ReportAction& a : e.actions) {
            reported.push_back(
                {e.keyText + ' ' + e.name + (e.data.isEmpty() ? QString() : " (" + e.data + ')'),
                 a.type, a.summary});
        }
    }
    // Comparing whole vectors checks the order of the rows as well as their texts.
    EXPECT_EQ(reported, listed);
    EXPECT_EQ(HtmlActions(ReportToHtml(site)), listed);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportFile(site, pdf, ReportPage::A4, &error)) << error.toStdString();
    // The PDF's text in reading order: every action's type and summary, one after the other.
    const QString text = reporttest::Squeezed(PdfText(pdf));
    // The search start moves past each match, so the actions must appear in list order. A first
    // match at 100 of length 20 makes the next search start at 120.
    qsizetype at = 0;
    for (const ShownAction& a : listed) {
        const QString wanted = reporttest::Squeezed(a.type + a.summary);
        const qsizetype found = text.indexOf(wanted, at);
        // On failure this prints the 300 characters from the search start, showing what the PDF
        // held there.
        ASSERT_GE(found, 0) << "not in the PDF after offset " << at << " ("
                            << text.mid(at, 300).toStdString() << "): " << wanted.toStdString();
        at = found + wanted.size();
    }
}

// The parameter string becomes the test name's suffix, for example ".../generated".
INSTANTIATE_TEST_SUITE_P(Projects, ReportLists, testing::Values("generated", "largest"),
                         [](const auto& info) { return std::string(info.param); });

// The key sheet places each key where the key panel does, for every model.
TEST(ReportKeySheet, KeysSitWhereTheKeyPanelPutsThem) {
    // Checks models 0, 1 and 2.
    for (int model = 0; model < 3; ++model) {
        KeyPanel panel;
        // The positions compared are those of a panel at KeyPanel's own width and height.
        panel.resize(KeyPanel::kPanelWidth, KeyPanel::kPanelHeight);
        const Configuration config = test::Layout(model);
        panel.showConfiguration(config);
        // The report gives each key's top-left corner, which must equal the widget's position.
        // Every key must also have the fixed key size.
        const KeypadReport report = BuildKeypadReport({config, QString()}, QString());
        for (const ReportKey& key : report.keys) {
            EXPECT_EQ(panel.key(key.key)->pos(), QPoint(key.at.x, key.at.y))
                << "model " << model << " key " << key.key;
            EXPECT_EQ(panel.key(key.key)->size(), QSize(kKeyWidth, kKeyHeight));
        }
    }
}

// File › "Export report..." writes the format the chosen name asks for, of the project as it is
// open (unsaved too).
TEST(ReportCommandsTest, ExportWritesTheChosenFormat) {
    QTemporaryDir dir;
    EditorDocument doc(reporttest::GeneratedProject());
    QWidget window;
    test::ScriptedMessages messages;
    ReportCommands commands(
        doc, [&] { return &messages; }, window);
    for (const char* name : {"r.html", "r.csv", "r.pdf"}) {
        // The scripted messages answer the file dialog with this name, and its extension chooses
        // the format written.
        messages.file = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(commands.exportReport()) << messages.shown.join('\n').toStdString();
        QFile file(messages.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The fingerprint is read from the report the command has just built, so it matches what
        // was written.
        const QByteArray fingerprint =
            commands.currentReport().keypads.front().fingerprint.toLatin1();
        if (QByteArray(name).endsWith("pdf")) {
            EXPECT_TRUE(bytes.startsWith("%PDF"));
            EXPECT_TRUE(PdfText(messages.file).contains(QString::fromLatin1(fingerprint)));
        } else {
            // The CSV is checked for the "(unsaved)" marker, since this document was never saved.
            // The HTML is checked for the fingerprint.
            EXPECT_TRUE(bytes.contains(QByteArray(name).endsWith("csv") ? "engraving,(unsaved)"
                                                                        : fingerprint))
                << name;
        }
    }
    messages.file.clear(); // cancelled
    // An empty name from the dialog makes the export return false and show no message.
    EXPECT_FALSE(commands.exportReport());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

// File › "Print..." opens a preview of every page of the report, without blocking the event loop.
// With QZ_SHOTS_DIR=DIR (under Xvfb) the preview is also saved as a picture there.
TEST(ReportCommandsTest, PrintShowsAPreviewOfTheReport) {
    Configuration config;
    // QZ_SOURCE_DIR is a string literal that is joined with the relative path at compile time.
    ASSERT_TRUE(LoadProject(QStringLiteral(QZ_SOURCE_DIR "/tests/store/data/example.qzp"), config));
    EditorDocument doc(config);
    QWidget window;
    window.resize(900, 700);
    window.show();
    test::ScriptedMessages messages;
    ReportCommands commands(
        doc, [&] { return &messages; }, window);
    commands.print();
    // The preview is looked up as a child of the window by its object name, so print() must parent
    // it to the window.
    auto* preview = window.findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->accessibleName().isEmpty());
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    // print() returns before the preview is up, so this spins the event loop, up to qWaitFor's
    // default timeout, until pages are laid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->isVisible() && pages->pageCount() > 0; }));
    // Cover with the key sheet, keys, events, wiring: four pages for the example project.
    EXPECT_EQ(pages->pageCount(), 4);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    const QString shots = qEnvironmentVariable("QZ_SHOTS_DIR");
    if (!shots.isEmpty()) {
        preview->resize(1000, 800);
        pages->setZoomMode(QPrintPreviewWidget::FitInView);
        // The waits let the resized and zoomed preview repaint before each grab.
        QTest::qWait(500);
        EXPECT_TRUE(preview->grab().save(shots + QStringLiteral("/print_preview.png")));
        // Page 4 is the last of the four counted above.
        pages->setCurrentPage(4);
        QTest::qWait(300);
        EXPECT_TRUE(preview->grab().save(shots + QStringLiteral("/print_preview_wiring.png")));
    }
    preview->close();
}

} // namespace

QZ_UI_TEST_MAIN()

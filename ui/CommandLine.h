#pragma once
// The editor's command line: one description for the help text and for parsing, and the
// questions (--help, --version) that are answered before any window exists, so that they work
// without a display.
#include <QCommandLineOption>
#include <QCommandLineParser>

namespace qz {

struct EditorOptions {
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Connect to this serial device instead of searching."),
                            QStringLiteral("PATH")};
    QCommandLineOption simulate{QStringLiteral("simulate"),
                                QStringLiteral("Work against a built-in simulated keypad.")};
};

// Adds the options, the help and version options and the project argument to `parser`.
void DescribeEditorCommandLine(QCommandLineParser& parser, const EditorOptions& options);

// Whether the arguments ask for the help or the version: then AnswerWithoutWindow() answers and
// the editor does not start.
bool AnswersWithoutWindow(int argc, char** argv);
// Prints the help or the version (or what is wrong with the arguments) and returns the exit
// status.
int AnswerWithoutWindow(int argc, char** argv);

} // namespace qz

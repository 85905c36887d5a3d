#pragma once
// File-type registration: the ".qzp" project type (and the ".irr" and ".rss" library types) with
// the desktop, so that opening a project starts the program with it. CMake installs
// store/data/qzctr.desktop and the MIME types system-wide; a program that is not installed so
// writes the same for its user at start, pointing at itself. Failures are ignored by the caller.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qz {

inline constexpr char kDesktopFileName[] = "qzctr.desktop";
inline constexpr char kMimeFileName[] = "qzctr.xml";
inline constexpr char kProjectMimeType[] = "application/x-qzctr-project";

enum class Registration {
    SystemWide, // an installed qzctr.desktop exists: nothing to do
    Removed,    // an installed one exists, and the user's own, which shadowed it, was removed
    UpToDate,   // the user's registration already points at this program
    Registered, // written (or rewritten) for the user
    Failed,     // could not be written
};

// How the user's files are written: directly, or through the desktop's own tools
// (xdg-desktop-menu, xdg-mime, xdg-icon-resource) where they are installed, which also refresh
// the desktop's caches. The tools work on the user's standard folders only.
enum class DesktopTools { None, WhereInstalled };

// The desktop entry that starts `programPath` with a file ("Exec=<quoted path> %f"), marked as
// one this program wrote for its user.
QByteArray DesktopEntryFor(const QString& programPath);
QByteArray MimeTypesXml();
QByteArray IconSvg();

// Whether a desktop entry is one this program wrote for its user (today's mark, or the entry of
// an earlier version: named qzctr, for the project type); the program it starts, if so.
bool IsOwnUserEntry(const QByteArray& entry, QString* programPath = nullptr);

// With the desktop's data folders: the user's (XDG_DATA_HOME) and the system's (XDG_DATA_DIRS).
// An installed entry wins: the user's own entry, which would shadow it, is removed, and nothing is
// written. Otherwise the user's entry, MIME types and icon are written to point at
// `programPath`, unless they already do (an entry of a copy that has moved or is gone is so
// replaced). `stagingDir` holds the files the tools install from.
Registration RegisterFileTypesIn(const QString& programPath, const QString& userDataDir,
                                 const QStringList& systemDataDirs, DesktopTools tools,
                                 const QString& stagingDir = QString());
// The same for the running program and the standard locations.
Registration RegisterFileTypes();

} // namespace qz

#include "FileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "FileTypeData.h"
#include "Paths.h"
#include "io/WholeFile.h"

namespace qz {

namespace {

// A desktop-entry string value: \ doubled, control characters escaped.
QString StringValue(QString value) {
    value.replace('\\', QStringLiteral("\\\\"));
    value.replace('\n', QStringLiteral("\\n"));
    value.replace('\t', QStringLiteral("\\t"));
    value.replace('\r', QStringLiteral("\\r"));
    return value;
}

// A path as one argument of an Exec key: in double quotes with ", `, $ and \ escaped; then the
// escapes of a desktop-entry string value (\ doubled, control characters) and of field codes
// (% doubled).
QString ExecArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted = StringValue(quoted);
    quoted.replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

// Writes `bytes` unless the file already holds them; false when that fails.
bool WriteIfChanged(const QString& path, const QByteArray& bytes, bool& changed) {
    QByteArray current;
    if (io::ReadWholeFile(path, bytes.size(), current, nullptr) && current == bytes) {
        return true;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!io::WriteWholeFile(path, bytes, nullptr)) {
        return false;
    }
    changed = true;
    return true;
}

bool StartTool(const QString& tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(tool);
    return !program.isEmpty() && QProcess::startDetached(program, args);
}

// The mark of an entry this program wrote for its user.
constexpr char kOwnMark[] = "X-Qzctr-Registered=user";

// The value of `key` in an entry ("Exec" of "Exec=..."), or a null array.
QByteArray EntryValue(const QByteArray& entry, const QByteArray& key) {
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith(key + '=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

// The program of an Exec value, undoing ExecArgument(): the string value's escapes, the field
// codes' %%, then the quoting.
QString ExecProgram(const QByteArray& exec) {
    QByteArray value;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            value += exec[i];
        }
    }
    value.replace("%%", "%");
    QByteArray program;
    if (value.startsWith('"')) {
        for (int i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            program += value[i];
        }
    } else {
        program = value.left(value.indexOf(' '));
    }
    return QString::fromUtf8(program);
}

// Removes `path` if it holds exactly `bytes` (what this program wrote); true if removed.
bool RemoveIfOwn(const QString& path, const QByteArray& bytes) {
    QByteArray current;
    return io::ReadWholeFile(path, bytes.size() + 1, current, nullptr) && current == bytes &&
           QFile::remove(path);
}

QString Child(const QString& dir, const QString& path) {
    return QDir(dir).filePath(path);
}

} // namespace

QByteArray DesktopEntryFor(const QString& programPath) {
    QByteArray entry;
    for (const QByteArray& line : QByteArray(filetypes::kDesktopEntry).split('\n')) {
        if (line.startsWith("Exec=")) {
            entry += "Exec=" + ExecArgument(programPath).toUtf8() + " %f";
        } else if (line.startsWith("TryExec=")) {
            // The absolute path: the desktop hides the entry once that program is gone.
            entry += "TryExec=" + StringValue(programPath).toUtf8();
        } else {
            entry += line;
        }
        entry += '\n';
    }
    entry.chop(1); // split gave one more piece after the last line feed
    return entry + kOwnMark + '\n';
}

QByteArray MimeTypesXml() {
    return filetypes::kMimeTypes;
}

QByteArray IconSvg() {
    return filetypes::kIcon;
}

bool IsOwnUserEntry(const QByteArray& entry, QString* programPath) {
    const bool own = entry.contains(QByteArray("\n") + kOwnMark + '\n') ||
                     (EntryValue(entry, "Name") == "qzctr" &&
                      EntryValue(entry, "MimeType").contains(kProjectMimeType));
    if (own && programPath) {
        *programPath = ExecProgram(EntryValue(entry, "Exec"));
    }
    return own;
}

Registration RegisterFileTypesIn(const QString& programPath, const QString& userDataDir,
                                 const QStringList& systemDataDirs, DesktopTools tools,
                                 const QString& stagingDir) {
    const QString entryName = QStringLiteral("applications/%1").arg(kDesktopFileName);
    const QString mimeName = QStringLiteral("mime/packages/%1").arg(kMimeFileName);
    const QString iconName = QStringLiteral("icons/hicolor/scalable/apps/qzctr.svg");
    const QString userEntry = userDataDir.isEmpty() ? QString() : Child(userDataDir, entryName);
    QByteArray current;
    const bool hasUserEntry =
        !userEntry.isEmpty() && io::ReadWholeFile(userEntry, 64 * 1024, current, nullptr);

    for (const QString& dir : systemDataDirs) {
        if (!QFileInfo(Child(dir, entryName)).isFile()) {
            continue;
        }
        // Installed: a user entry of this program's own would shadow the installed one (and may
        // start a copy that is gone); the user's own files are left as they are.
        if (!hasUserEntry || !IsOwnUserEntry(current) || !QFile::remove(userEntry)) {
            return Registration::SystemWide;
        }
        RemoveIfOwn(Child(userDataDir, mimeName), MimeTypesXml());
        RemoveIfOwn(Child(userDataDir, iconName), IconSvg());
        if (tools == DesktopTools::WhereInstalled) {
            StartTool(QStringLiteral("update-desktop-database"),
                      {Child(userDataDir, QStringLiteral("applications"))});
            StartTool(QStringLiteral("update-mime-database"),
                      {Child(userDataDir, QStringLiteral("mime"))});
        }
        return Registration::Removed;
    }
    if (userDataDir.isEmpty() || programPath.isEmpty()) {
        return Registration::Failed;
    }
    if (hasUserEntry && !IsOwnUserEntry(current)) {
        return Registration::UpToDate; // the user's own entry under this name: theirs to keep
    }

    bool changed = false;
    // The icon has no tool for a scalable picture; written here in both ways.
    if (!WriteIfChanged(Child(userDataDir, iconName), IconSvg(), changed)) {
        return Registration::Failed;
    }
    const QByteArray entry = DesktopEntryFor(programPath);
    QByteArray mime;
    const bool same =
        hasUserEntry && current == entry &&
        io::ReadWholeFile(Child(userDataDir, mimeName), MimeTypesXml().size() + 1, mime, nullptr) &&
        mime == MimeTypesXml();
    if (same) {
        return changed ? Registration::Registered : Registration::UpToDate;
    }
    const bool viaTools =
        tools == DesktopTools::WhereInstalled && !stagingDir.isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("xdg-desktop-menu")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty();
    if (viaTools) {
        // The tools copy from files under the installed names, then refresh the caches.
        bool staged = false;
        const QString stagedEntry = Child(stagingDir, kDesktopFileName);
        const QString stagedMime = Child(stagingDir, kMimeFileName);
        if (!WriteIfChanged(stagedEntry, entry, staged) ||
            !WriteIfChanged(stagedMime, MimeTypesXml(), staged)) {
            return Registration::Failed;
        }
        const QStringList user{QStringLiteral("install"), QStringLiteral("--mode"),
                               QStringLiteral("user"), QStringLiteral("--novendor")};
        if (StartTool(QStringLiteral("xdg-mime"), user + QStringList{stagedMime}) &&
            StartTool(QStringLiteral("xdg-desktop-menu"), user + QStringList{stagedEntry})) {
            return Registration::Registered;
        }
    }
    if (!WriteIfChanged(Child(userDataDir, mimeName), MimeTypesXml(), changed) ||
        !WriteIfChanged(userEntry, entry, changed)) {
        return Registration::Failed;
    }
    if (tools == DesktopTools::WhereInstalled) {
        StartTool(QStringLiteral("update-mime-database"),
                  {Child(userDataDir, QStringLiteral("mime"))});
        StartTool(QStringLiteral("update-desktop-database"),
                  {Child(userDataDir, QStringLiteral("applications"))});
    }
    return Registration::Registered;
}

Registration RegisterFileTypes() {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    system.removeAll(user);
    const QString staging = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                            QStringLiteral("/qzctr/desktop");
    return RegisterFileTypesIn(ProgramPath(), user, system, DesktopTools::WhereInstalled, staging);
}

} // namespace qz

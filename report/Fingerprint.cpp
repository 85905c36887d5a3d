/*
 * Fingerprints a project as the first twelve hex digits of the SHA-256 of its saved bytes, and
 * appends uploads as tab-separated lines to a history file kept beside the upload log.
 */
#include "report/Fingerprint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "io/Latin1.h"
#include "store/ProjectFile.h"

namespace qz {

QString ProjectFingerprint(const Configuration& config) {
    const QByteArray digest =
        QCryptographicHash::hash(ProjectToBytes(config), QCryptographicHash::Sha256);
    // The result is 12 hex digits, which is 6 bytes of the digest, written in lower case by toHex.
    return QString::fromLatin1(digest.toHex().left(12));
}

QString UploadHistoryPathBeside(const QString& uploadLogPath) {
    // The history file lives in the upload log's directory under the fixed name
    // kUploadHistoryName.
    return QFileInfo(uploadLogPath).dir().filePath(QString::fromLatin1(kUploadHistoryName));
}

namespace {

// Tabs, newlines and carriage returns become spaces, so each entry stays one line with exactly
// four tab-separated fields.
QString OneField(QString text) {
    for (QChar& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

} // namespace

QString UploadHistoryLine(const UploadHistoryEntry& entry) {
    const QString path = entry.projectPath.isEmpty() ? QStringLiteral("(unsaved)")
                                                     : latin1::ShownPath(entry.projectPath);
    // The time is written in UTC, so lines written under different local time zones still compare
    // in order.
    return entry.when.toUTC().toString(Qt::ISODate) + '\t' + OneField(entry.fingerprint) + '\t' +
           OneField(path) + '\t' + OneField(entry.result);
}

bool AppendUploadHistory(const QString& historyPath, const UploadHistoryEntry& entry,
                         QString* error) {
    QFile file(historyPath);
    const QByteArray line = UploadHistoryLine(entry).toUtf8() + '\n';
    // A short write or a failed flush counts as a failure. The error text is filled in only when a
    // pointer is given.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush()) {
        if (error) {
            *error = QStringLiteral("%1: cannot write the upload history: %2")
                         .arg(latin1::ShownPath(historyPath), file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace qz

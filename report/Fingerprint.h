#pragma once
// The project's fingerprint and the upload history. The fingerprint is the first 12 hex digits
// of the SHA-256 of the bytes Save would write for the configuration, so that an unsaved project
// has one too and a report and an upload of the same project print the same one. The history
// is one line per upload beside the upload log; the log itself stays as it is.
#include <QDateTime>
#include <QString>

namespace qz {

class Configuration;

QString ProjectFingerprint(const Configuration& config);

// "upload-history.txt" in the folder of the upload log.
inline constexpr char kUploadHistoryName[] = "upload-history.txt";
QString UploadHistoryPathBeside(const QString& uploadLogPath);

struct UploadHistoryEntry {
    QDateTime when;
    QString fingerprint;
    QString projectPath; // empty for a project never saved
    QString result;      // "complete", or what ended the upload
};
// One tab-separated line: date (ISO 8601, UTC), fingerprint, project path, result. Tabs and line
// breaks in the fields become blanks so that a line stays one upload. False with `error` when
// the file cannot be written.
QString UploadHistoryLine(const UploadHistoryEntry& entry);
bool AppendUploadHistory(const QString& historyPath, const UploadHistoryEntry& entry,
                         QString* error = nullptr);

} // namespace qz

#pragma once
// A per-user folder that could not be created, with the folder and the reason apart, so the
// message shown can name the folder.

#include <QString>

#include <stdexcept>

namespace quarlo {

class FolderCreationError : public std::runtime_error {
public:
    FolderCreationError(QString folder, const QString& reason)
        : std::runtime_error(
              QString(QStringLiteral("cannot create folder ") + folder + QStringLiteral(": ") + reason)
                  .toStdString()),
          folder_(std::move(folder)),
          reason_(reason) {}

    const QString& folder() const { return folder_; }
    const QString& reason() const { return reason_; }

private:
    QString folder_;
    QString reason_;
};

}  // namespace quarlo

/*
 * Builds the message of the refusal from the file's name and its absolute folder in native
 * spelling, with a fixed English sentence when the translation lookup throws.
 */
#include "utils/foreign_file_error.h"

#include "utils/translator.h"

#include <QDir>
#include <QFileInfo>

namespace quarlo {
namespace {

QString message_for(const QString& file) {
    const QString name = QFileInfo(file).fileName();
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    try {
        return i18n::get(QStringLiteral("errors.foreign_file"),
                         {{QStringLiteral("file"), name}, {QStringLiteral("folder"), folder}});
    } catch (const std::runtime_error&) {
        return name + QStringLiteral(" in ") + folder +
               QStringLiteral(
                   " belongs to another user or other users can change it: it is not used.");
    }
}

}  // namespace

// The base class is built before file_, so message_for must take the parameter, not the member.
ForeignFileError::ForeignFileError(const QString& file)
    : UserError(message_for(file)), file_(file) {}

}  // namespace quarlo

#pragma once
// Icons and type names of a file dialog's entries taken from their names alone. Qt's own
// provider sniffs a file's first bytes to tell its type, and a read of /proc/kmsg or of a
// device never returns: the dialog asks on the interface thread, so one such entry froze the
// whole program.

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace quarlo {

class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    /// Never opens the file; FIFOs, sockets and devices get the plain file icon.
    QIcon icon(const QFileInfo& info) const override;
    /// Never opens the file.
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase mime_;
};

}  // namespace quarlo

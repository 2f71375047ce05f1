#pragma once
// The program's file and folder picker: Qt's own dialog, never the platform's in-process one,
// with entries described from their names alone, so that no file is read on the interface
// thread however the user browses (/proc, /sys, a folder holding a FIFO). A FIFO, socket or
// device is listed like any entry but cannot be chosen: whoever opens it would wait for a
// writer that never comes.

#include "ui/kit/name_only_icon_provider.h"

#include <QFileDialog>

namespace quarlo {

class FilePickerDialog : public QFileDialog {
    Q_OBJECT

public:
    /// `directory` as QFileDialog takes it: a folder, or a file whose folder is shown with the
    /// file selected.
    FilePickerDialog(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& name_filter, Options options);

    /// Runs the dialog; the chosen path, empty when cancelled.
    QString choose(QString* selected_filter);

public Q_SLOTS:
    void accept() override;

private:
    NameOnlyIconProvider icons_;
};

}  // namespace quarlo

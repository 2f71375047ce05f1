#pragma once
// Lists every tag with its usage count; renames (merging into a tag that already has the
// name), recolours and deletes them. Announces each change on the tag hub.

#include <QDialog>

class QVBoxLayout;

namespace quarlo {

class Database;

class ManageTagsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ManageTagsDialog(Database& db, QWidget* parent = nullptr);

private:
    void render();
    void schedule_render();
    QWidget* build_row(const QVariantMap& tag);
    void recolor(qint64 id, const QString& color, QWidget* dot);
    void rename(qint64 id, const QString& name);
    void remove(qint64 id, const QString& name);

    Database& db_;
    QVBoxLayout* body_ = nullptr;
    bool render_queued_ = false;
};

}  // namespace quarlo

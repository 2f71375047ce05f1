#pragma once
// The favorite category manager: one row per category with its count, where the user's own
// categories can be renamed (onto an existing name the two merge) or deleted (their favorites
// move to "General"). The built-in categories stay as they are. Modal, over the panel.

#include <QDialog>

class QVBoxLayout;

namespace quarlo {

class Database;

class FavoriteCategoryManager : public QDialog {
    Q_OBJECT

public:
    FavoriteCategoryManager(Database& db, QWidget* parent);

    /// Draws the rows again from the store.
    void draw_rows();
    void rename_category(const QString& category);
    void delete_category(const QString& category);

Q_SIGNALS:
    void category_renamed(const QString& old_name, const QString& new_name);
    void category_deleted(const QString& category);

private:
    void show_store_error(const std::exception& error);

    Database& db_;
    QVBoxLayout* rows_ = nullptr;
};

}  // namespace quarlo

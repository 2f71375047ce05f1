#pragma once
// A checklist of every tag with quick creation of a new one. Single mode chooses the tags of
// one item; bulk mode adds the ticked tags to, or removes them from, several items. The caller
// stores the result and announces it.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <tuple>
#include <utility>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace quarlo {

class Database;
class TagColorPicker;

class TagPickerDialog : public QDialog {
    Q_OBJECT
public:
    TagPickerDialog(Database& db, const QList<qint64>& selected_ids = {},
                    QWidget* parent = nullptr, bool bulk_mode = false);

    /// Runs a single-mode picker; the ids sorted ascending and whether it was accepted.
    static std::pair<QList<qint64>, bool> choose(Database& db,
                                                 const QList<qint64>& selected_ids = {},
                                                 QWidget* parent = nullptr);
    /// Runs a bulk picker; when accepted the ids are non-empty and the operation is "add" or
    /// "remove".
    static std::tuple<QList<qint64>, std::optional<QString>, bool> choose_bulk(
        Database& db, QWidget* parent = nullptr, const QList<qint64>& selected_ids = {});

    /// Sorted ascending.
    QList<qint64> selected_ids() const;
    const std::optional<QString>& operation() const { return operation_; }

private:
    void render();
    void take_ticks();
    QList<qint64> ticked_ids() const;
    void quick_create();
    void manage();
    void finish_bulk(const QString& operation);

    Database& db_;
    QSet<qint64> selected_;
    bool bulk_mode_;
    std::optional<QString> operation_;
    QHash<qint64, QCheckBox*> checks_;
    QVBoxLayout* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    TagColorPicker* color_ = nullptr;
};

}  // namespace quarlo

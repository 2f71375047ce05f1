#pragma once
// The history's part of the panel: the painted item list, or in its place the empty state
// (the welcome hint for an empty history, a clear-filters button for a search that found
// nothing).

#include "core/store/record_keys.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarlo {

class ItemServices;
class VirtualItemList;
struct HistorySectioning;

class HistoryListArea : public QWidget {
    Q_OBJECT

public:
    HistoryListArea(ItemServices& services, QWidget* parent);

    VirtualItemList* list() const { return list_; }

    /// Shows the rows as they come, each marked with `highlight` when it is not empty; the
    /// empty state when there are none. `filtered`: a search or filter is in force.
    void rebuild_flat(QList<Record> rows, const QString& highlight, bool filtered);
    /// Shows the rows in captioned sections; the empty state when there are none.
    void rebuild_grouped(const QList<Record>& rows, const HistorySectioning& how, bool filtered);
    /// Hides the list and says why nothing is shown.
    void show_empty(bool filtered);
    /// Empties the list.
    void clear_list();
    /// The gap between the list and the empty state for a `ui_density` value.
    void apply_density(const QString& density);

    /// Shows or hides the line above the list that says the history could not be read (the
    /// list keeps the rows read before).
    void set_read_failed(bool failed);
    bool read_failed_shown() const;

    bool empty_shown() const;
    QString empty_text() const;
    bool clear_filters_offered() const;

Q_SIGNALS:
    /// The empty state's clear-filters button.
    void clear_filters_requested();

private:
    void show_rows(const QList<Record>& rows);

    VirtualItemList* list_;
    QLabel* read_failed_;
    QVBoxLayout* layout_;
    QWidget* empty_panel_;
    QLabel* empty_lbl_;
    QLabel* empty_hint_;
    QPushButton* clear_filters_btn_;
};

}  // namespace quarlo

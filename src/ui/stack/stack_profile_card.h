#pragma once
// One saved profile on the Profiles page: colour swatch, name, Load and menu buttons, its
// counts, last use and missing files, and its description.

#include "core/store/record_keys.h"

#include <QFrame>

class QPushButton;

namespace quarlo {

class StackProfileCard : public QFrame {
    Q_OBJECT

public:
    /// `profile` is a row of the store's profile list; `missing_files` the number of its
    /// path-only files that no longer exist.
    StackProfileCard(const Record& profile, int missing_files, QWidget* parent = nullptr);

    qint64 profile_id() const { return id_; }
    QPushButton* menu_button() const { return menu_button_; }

Q_SIGNALS:
    void load_requested(qint64 profile_id);
    void menu_requested(qint64 profile_id);

private:
    qint64 id_;
    QPushButton* menu_button_ = nullptr;
};

}  // namespace quarlo

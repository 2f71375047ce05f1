#pragma once

#include "core/store/entity_kind.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace quarlo {

class ItemServices;
class QuarloClipboardWindow;
class VirtualItemList;

/// The results of a tab under its toolbar: the painted list, hidden until it has rows, over
/// the text shown without them.
struct TabResultsArea {
    QWidget* area = nullptr;
    VirtualItemList* list = nullptr;
    QLabel* empty_label = nullptr;
};

/// The list's copy, context menu and details go where the history list's go; what a row's
/// deletion does is the tab's own. Object names start with `name` ("tagsList", …).
TabResultsArea make_tab_results_area(QuarloClipboardWindow& window, ItemServices& items,
                                     std::optional<EntityKind> entity, const QString& name,
                                     const QString& empty_text, QWidget* parent);

}  // namespace quarlo

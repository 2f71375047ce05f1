/*
 * Turns tabs into their fixed texts and back; the lookup compares with the forward conversion, so
 * a text changed there is followed here.
 */
#include "ui/panel/panel_tab.h"

namespace quarlo {

QString panel_tab_text(PanelTab tab) {
    switch (tab) {
    case PanelTab::History:
        return QStringLiteral("pano");
    case PanelTab::Favorites:
        return QStringLiteral("favorites");
    case PanelTab::Tags:
        return QStringLiteral("tags");
    case PanelTab::Collections:
        return QStringLiteral("collections");
    }
    // Reached by a value outside the enum, which gives a null string.
    return {};
}

std::optional<PanelTab> panel_tab_from_text(QStringView text) {
    for (const PanelTab tab : PANEL_TABS) {
        if (text == panel_tab_text(tab))
            return tab;
    }
    return std::nullopt;
}

}  // namespace quarlo

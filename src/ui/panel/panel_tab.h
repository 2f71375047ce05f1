#pragma once
// The panel's four tabs. Their texts name the header's tab buttons and travel in the window's
// calls; "pano" is the history's.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quarlo {

enum class PanelTab { History, Favorites, Tags, Collections };

/// Every tab, in the order the header shows them (Ctrl+1 to Ctrl+4).
inline constexpr std::array PANEL_TABS = {PanelTab::History, PanelTab::Favorites, PanelTab::Tags,
                                          PanelTab::Collections};

/// "pano", "favorites", "tags" or "collections".
QString panel_tab_text(PanelTab tab);
/// The tab of one of those texts; nullopt for any other.
std::optional<PanelTab> panel_tab_from_text(QStringView text);

}  // namespace quarlo

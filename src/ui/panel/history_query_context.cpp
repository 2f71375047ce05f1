#include "ui/panel/history_query_context.h"

#include "ui/items/stored_item_bytes.h"
#include "ui/panel/history_sections.h"

namespace quarlo {

HistoryQueryContext HistoryQueryContext::from_filters(const QString& text, const QString& type_filter,
                                                      const QString& date_filter) {
    HistoryQueryContext context;
    context.text = text.trimmed();
    const bool all = type_filter == QLatin1String("all");
    const bool pinned = type_filter == QLatin1String("pinned");
    if (!all && !pinned && !type_filter.isEmpty())
        context.content_type = type_filter;
    context.pinned_only = pinned;
    context.date_preset = date_filter.isEmpty() ? QStringLiteral("all") : date_filter;
    context.pin_first = !all;
    return context;
}

SearchOptions HistoryQueryContext::search_options(int limit,
                                                  const std::optional<SearchOptions::Cursor>& cursor) const {
    SearchOptions options;
    options.content_type = content_type;
    options.date_preset = date_preset;
    options.pinned_only = pinned_only;
    options.limit = limit;
    options.cursor = cursor;
    options.pin_first = pin_first;
    // A page of screenshots would hold their bytes, once per cached result.
    options.image_bytes = false;
    // Nor the megabytes of a long text: a row shows its start, or the text around the match.
    options.text_limit = StoredItemBytes::LIST_TEXT_LIMIT;
    options.text_around = history_highlight_text(text);
    return options;
}

}  // namespace quarlo

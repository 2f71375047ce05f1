// The supporters list as downloaded (the cache holds what the download gave): within its
// bounds when read, and the same again (up to the blanks a cut leaves at the end) after the
// program caches it and reads it back.

#include "core/updates/supporters.h"
#include "support/fuzz_world.h"

namespace {

using namespace quarlo;

qsizetype code_points(const QString& text) {
    return qsizetype(text.toUcs4().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    const QString downloaded = fuzz::write_private_file(QStringLiteral("supporters/downloaded.json"),
                                                        fuzz::input_bytes(data, size));
    const SupportersResult result = load_cached_supporters(downloaded);
    if (!result.ok) {
        if (result.error.isEmpty())
            fuzz::fail("a refused list gives no reason");
        return 0;
    }
    if (result.supporters.size() > MAX_SUPPORTERS || code_points(result.note) > 1000)
        fuzz::fail("the list passes its bounds");
    // Names are trimmed before they are cut, so only a cut one may end in a blank.
    QStringList trimmed;
    for (const QString& name : result.supporters) {
        if (name.trimmed().isEmpty() || code_points(name) > 120 ||
            (name != name.trimmed() && (code_points(name) < 120 || name.front().isSpace())))
            fuzz::fail("a supporter's name passes its bounds");
        trimmed.append(name.trimmed());
    }
    const QString cache = fuzz::private_path(QStringLiteral("supporters/cache.json"));
    save_supporters_cache(result, cache);
    const SupportersResult again = load_cached_supporters(cache);
    if (!again.ok || again.supporters != trimmed || again.note != result.note.trimmed() ||
        again.updated_at != result.updated_at)
        fuzz::fail("the cached list reads back different");
    return 0;
}

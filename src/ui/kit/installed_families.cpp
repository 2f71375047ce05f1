/*
 * Ranks the installed font families for a language and picks one from the ranking. ranked_families
 * has fontconfig sort the single faces, then folds them into one entry per family, whose flags
 * gather what its faces offer. best_family works on that list alone and makes no fontconfig calls.
 */
#include "ui/kit/installed_families.h"

#include <QHash>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace quarlo {

namespace {

struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// fontconfig's tag for an interface language: "zh_CN" is "zh-cn" there.
QByteArray fontconfig_language(const QString& language) {
    return language.toLower().replace(u'_', u'-').toUtf8();
}

// The result points into ranked, so it holds only while that list is alive and unchanged.
const InstalledFamily* first_of(const QList<InstalledFamily>& ranked, bool (*fits)(const InstalledFamily&)) {
    for (const InstalledFamily& family : ranked) {
        if (fits(family))
            return &family;
    }
    return nullptr;
}

}  // namespace

QList<InstalledFamily> ranked_families(const QString& language) {
    // lang points into this array, which must therefore outlive every use of it below.
    const QByteArray tag = fontconfig_language(language);
    const auto* lang = reinterpret_cast<const FcChar8*>(tag.constData());
    const std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, lang);
    // FcFontSort expects a pattern that has been through both substitutions, the configuration's
    // rules first and the defaults after.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off; with it, fonts that add no new characters would be dropped and
    // their families would be missing.
    const std::unique_ptr<FcFontSet, FontSetFree> sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));

    QList<InstalledFamily> ranked;
    if (!sorted)
        return ranked;
    // Maps a name to its position rather than to a pointer, since append may move the entries.
    QHash<QString, qsizetype> index;
    for (int i = 0; i < sorted->nfont; ++i) {
        const FcPattern* face = sorted->fonts[i];
        FcChar8* name = nullptr;
        if (FcPatternGetString(face, FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        const QString family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        auto found = index.constFind(family);
        if (found == index.cend()) {
            found = index.insert(family, ranked.size());
            // The family's best-ranked face fixes its place; later faces only change flags.
            // proportional starts true because only a face's spacing can refute it.
            ranked.append(InstalledFamily{family, false, true, false});
        }
        InstalledFamily& entry = ranked[*found];
        FcLangSet* langs = nullptr;
        // Only an exact match counts: a face for the same language in another territory, as zh-tw
        // for zh-cn, gives a different result.
        if (FcPatternGetLangSet(face, FC_LANG, 0, &langs) == FcResultMatch && FcLangSetHasLang(langs, lang) == FcLangEqual)
            entry.covers_language = true;
        // A face without a spacing is proportional; one fixed-pitch face makes the family so.
        int spacing = FC_PROPORTIONAL;
        if (FcPatternGetInteger(face, FC_SPACING, 0, &spacing) == FcResultMatch && spacing != FC_PROPORTIONAL)
            entry.proportional = false;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_DEMIBOLD)
            entry.has_bold = true;
    }
    return ranked;
}

QString best_family(const QList<InstalledFamily>& ranked, const QString& preferred) {
    for (const InstalledFamily& family : ranked) {
        if (family.name == preferred && family.covers_language && family.proportional)
            return preferred;
    }
    const auto with_bold = [](const InstalledFamily& f) { return f.covers_language && f.proportional && f.has_bold; };
    const auto proportional = [](const InstalledFamily& f) { return f.covers_language && f.proportional; };
    const auto covering = [](const InstalledFamily& f) { return f.covers_language; };
    // The unary plus turns each lambda into a function pointer, giving the list one element type.
    // Each pass searches the whole ranking, so a low-ranked family with a bold face beats the
    // first one without.
    for (bool (*fits)(const InstalledFamily&) : {+with_bold, +proportional, +covering}) {
        if (const InstalledFamily* family = first_of(ranked, fits))
            return family->name;
    }
    return ranked.isEmpty() ? preferred : ranked.first().name;
}

}  // namespace quarlo

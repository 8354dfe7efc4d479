#include "box/board_profile.h"

namespace {
// Flute names are Latin letters; only A-Z fold, so a Cyrillic look-alike never matches.
bool sameFlute(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Every allowance follows one board thickness t: a panel between two folds is t longer score to
// score than inside, the body t longer for each closed end (2t in all, as the RSC allowances for
// single wall and ГОСТ 9142-2014's h + 2S for five-layer board), and the outer flaps half a width
// panel so that they meet in the middle. See README.md for the sources of each figure.
BoardProfile byThickness(const char16_t* flute, double t, double glueFlap, const char16_t* source) {
    BoardProfile p;
    p.flute = QString::fromUtf16(flute);
    p.thicknessMm = t;
    p.panelAllowanceMm = {t, t, t, t};
    p.endAllowanceMm = t;
    p.flapAllowanceMm = t / 2;
    p.glueFlapMm = glueFlap;
    p.slotMm = 6;
    p.source = QString::fromUtf16(source);
    return p;
}
} // namespace

BoxSizeMm outerSizeFromInner(const BoxSizeMm& inner, double thicknessMm) {
    return {inner.length + 2 * thicknessMm, inner.width + 2 * thicknessMm,
            inner.height + 4 * thicknessMm};
}

const std::vector<BoardProfile>& defaultBoardProfiles() {
    static const std::vector<BoardProfile> profiles = {
        byThickness(u"E", 1.5, 30,
                    u"t: coltpaper.com, thepackagingblog.com; припуски от t: packageit.com "
                    u"(RSC: 3/16\" по длине и ширине, 3/8\" по высоте)"),
        byThickness(u"B", 3.0, 30,
                    u"t: coltpaper.com, thepackagingblog.com, teakcroft.co.uk; припуски от t: "
                    u"packageit.com (RSC: 3/16\" по длине и ширине, 3/8\" по высоте)"),
        byThickness(u"C", 4.0, 30,
                    u"t: coltpaper.com, thepackagingblog.com, teakcroft.co.uk; припуски от t: "
                    u"packageit.com (RSC: 3/16\" по длине и ширине, 3/8\" по высоте)"),
        byThickness(u"EB", 4.5, 30,
                    u"t: racklify.com (EB 4,5–5,5 мм); припуски от t: ГОСТ 9142-2014 прил. Б "
                    u"(h + 2S для пятислойного картона)"),
        byThickness(u"BC", 6.4, 40,
                    u"t: hotelsabruzzo.com (двухслойный гофр от 1/4\" = 6,4 мм); припуски от t: "
                    u"ГОСТ 9142-2014 прил. Б (h + 2S для пятислойного картона)"),
    };
    return profiles;
}

std::optional<BoardProfile> findBoardProfile(const std::vector<BoardProfile>& profiles,
                                             QStringView flute) {
    for (const BoardProfile& p : profiles)
        if (sameFlute(p.flute, flute))
            return p;
    return std::nullopt;
}

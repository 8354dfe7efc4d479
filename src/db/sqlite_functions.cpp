#include "db/sqlite_functions.h"

#include <QChar>
#include <QDateTime>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Decodes one UTF-8 sequence; malformed bytes are taken one by one as themselves.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return c;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Letter case is dropped by the simple lower-case mapping of Unicode: the same as lower() with
// the ICU collation on PostgreSQL, so both backends find and order the same rows.
inline char32_t fold(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toLower(c);
}

void decodeFolded(const unsigned char* s, int len, std::u32string& out) {
    out.clear();
    const unsigned char* end = s + len;
    while (s < end)
        out.push_back(fold(nextCodePoint(s, end)));
}

// A LIKE pattern compiled into tokens over case-folded code points.
struct LikePattern {
    enum Kind : char { Literal, One, Any, Set };
    struct Token {
        Kind kind;
        bool negated = false;
        char32_t ch = 0;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    std::vector<Token> tokens;
    bool valid = true; // an unclosed [ matches nothing

    static LikePattern compile(const unsigned char* s, int len, int escape) {
        LikePattern p;
        std::u32string cps;
        decodeFolded(s, len, cps);
        for (size_t i = 0; i < cps.size(); ++i) {
            const char32_t c = cps[i];
            if (escape >= 0 && c == static_cast<char32_t>(escape) && i + 1 < cps.size()) {
                p.tokens.push_back({Literal, false, cps[++i], {}});
            } else if (c == U'%') {
                if (p.tokens.empty() || p.tokens.back().kind != Any)
                    p.tokens.push_back({Any, false, 0, {}});
            } else if (c == U'_') {
                p.tokens.push_back({One, false, 0, {}});
            } else if (c == U'[') {
                size_t j = i + 1;
                Token t{Set, false, 0, {}};
                if (j < cps.size() && cps[j] == U'^') {
                    t.negated = true;
                    ++j;
                }
                bool closed = false;
                for (bool first = true; j < cps.size(); ++j, first = false) {
                    if (cps[j] == U']' && !first) {
                        closed = true;
                        break;
                    }
                    if (j + 2 < cps.size() && cps[j + 1] == U'-' && cps[j + 2] != U']') {
                        t.ranges.push_back({cps[j], cps[j + 2]});
                        j += 2;
                    } else {
                        t.ranges.push_back({cps[j], cps[j]});
                    }
                }
                if (!closed) {
                    p.valid = false;
                    return p;
                }
                p.tokens.push_back(std::move(t));
                i = j;
            } else {
                p.tokens.push_back({Literal, false, c, {}});
            }
        }
        return p;
    }

    static bool matchOne(const Token& t, char32_t c) {
        switch (t.kind) {
        case Literal:
            return t.ch == c;
        case One:
            return true;
        case Set: {
            bool in = false;
            for (const auto& r : t.ranges)
                if (c >= r.first && c <= r.second) {
                    in = true;
                    break;
                }
            return in != t.negated;
        }
        case Any:
            break;
        }
        return false;
    }

    // Iterative matcher with one backtrack point per %: linear for the usual %text% patterns.
    bool match(const std::u32string& v) const {
        if (!valid)
            return false;
        size_t ti = 0, vi = 0;
        size_t starT = SIZE_MAX, starV = 0;
        while (vi < v.size()) {
            if (ti < tokens.size() && tokens[ti].kind == Any) {
                starT = ti++;
                starV = vi;
            } else if (ti < tokens.size() && matchOne(tokens[ti], v[vi])) {
                ++ti;
                ++vi;
            } else if (starT != SIZE_MAX) {
                ti = starT + 1;
                vi = ++starV;
            } else {
                return false;
            }
        }
        while (ti < tokens.size() && tokens[ti].kind == Any)
            ++ti;
        return ti == tokens.size();
    }
};

void deletePattern(void* p) {
    delete static_cast<LikePattern*>(p);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL LIKE anything is NULL
    int escape = -1;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        const int elen = sqlite3_value_bytes(argv[2]);
        std::u32string cps;
        decodeFolded(e, elen, cps);
        if (cps.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = static_cast<int>(cps[0]);
    }
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const unsigned char* ptext = sqlite3_value_text(argv[0]);
        pattern =
            new LikePattern(LikePattern::compile(ptext, sqlite3_value_bytes(argv[0]), escape));
        sqlite3_set_auxdata(ctx, 0, pattern, deletePattern);
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) { // SQLite may drop auxdata at once; compile again for this call only
            LikePattern local = LikePattern::compile(sqlite3_value_text(argv[0]),
                                                     sqlite3_value_bytes(argv[0]), escape);
            std::u32string v;
            decodeFolded(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), v);
            sqlite3_result_int(ctx, local.match(v) ? 1 : 0);
            return;
        }
    }
    thread_local std::u32string value;
    decodeFolded(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), value);
    sqlite3_result_int(ctx, pattern->match(value) ? 1 : 0);
}

// TRY_CONVERT(int, text): blanks around the number allowed, an optional sign, decimal digits;
// an empty or blank text (or a lone sign) is 0; anything else, or a value outside int, is NULL.
void tryIntFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (v >= INT_MIN && v <= INT_MAX)
            sqlite3_result_int(ctx, static_cast<int>(v));
        return;
    }
    case SQLITE_FLOAT:
        return;
    default:
        break;
    }
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int len = sqlite3_value_bytes(argv[0]);
    int b = 0;
    while (b < len && s[b] == ' ')
        ++b;
    while (len > b && s[len - 1] == ' ')
        --len;
    bool negative = false;
    if (b < len && (s[b] == '+' || s[b] == '-')) {
        negative = s[b] == '-';
        ++b;
    }
    long long v = 0;
    for (int i = b; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL)
            return;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return;
    sqlite3_result_int(ctx, static_cast<int>(v));
}

void sysDateTimeFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    sqlite3_result_text(ctx, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

int caseInsensitiveCollation(void*, int alen, const void* a, int blen, const void* b) {
    auto* pa = static_cast<const unsigned char*>(a);
    auto* pb = static_cast<const unsigned char*>(b);
    while (alen > 0 && pa[alen - 1] == ' ')
        --alen;
    while (blen > 0 && pb[blen - 1] == ' ')
        --blen;
    const unsigned char* ea = pa + alen;
    const unsigned char* eb = pb + blen;
    while (pa < ea && pb < eb) {
        const char32_t ca = fold(nextCodePoint(pa, ea));
        const char32_t cb = fold(nextCodePoint(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Sort key of a standard's code (see naturalSortKey in sqlite_functions.h), made on the UTF-8
// bytes directly: it runs for every row of the standards list at every keystroke.
void naturalKeyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* p = sqlite3_value_text(argv[0]);
    int len = p ? sqlite3_value_bytes(argv[0]) : 0;
    while (len > 0 && p[len - 1] == ' ')
        --len;
    thread_local std::string key;
    key.clear();
    const unsigned char* end = p + len;
    while (p < end) {
        if (*p >= '0' && *p <= '9') {
            const unsigned char* q = p;
            while (q < end && *q >= '0' && *q <= '9')
                ++q;
            while (p < q && *p == '0')
                ++p;
            const auto digits = static_cast<int>(std::min<ptrdiff_t>(q - p, 999));
            key += static_cast<char>('0' + digits / 100);
            key += static_cast<char>('0' + digits / 10 % 10);
            key += static_cast<char>('0' + digits % 10);
            key.append(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        appendUtf8(key, fold(nextCodePoint(p, end)));
    }
    sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

} // namespace

QString naturalSortKey(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    QString key;
    key.reserve(end + 8);
    for (qsizetype i = 0; i < end;) {
        const auto digit = [&](qsizetype k) { return text[k] >= u'0' && text[k] <= u'9'; };
        if (digit(i)) {
            qsizetype j = i;
            while (j < end && digit(j))
                ++j;
            qsizetype first = i;
            while (first < j && text[first] == u'0')
                ++first;
            const qsizetype length = std::min<qsizetype>(j - first, 999);
            key += QChar(char16_t(u'0' + length / 100));
            key += QChar(char16_t(u'0' + length / 10 % 10));
            key += QChar(char16_t(u'0' + length % 10));
            key += QStringView(text).mid(first, j - first);
            i = j;
            continue;
        }
        const char32_t c = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < end &&
                                   QChar::isLowSurrogate(text[i + 1].unicode())
                               ? QChar::surrogateToUcs4(text[i], text[i + 1])
                               : text[i].unicode();
        i += c > 0xFFFF ? 2 : 1;
        const char32_t folded = fold(c);
        if (QChar::requiresSurrogates(folded)) {
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(static_cast<char16_t>(folded));
        }
    }
    return key;
}

void registerSqliteFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "veltara_try_int", 1, flags, nullptr, tryIntFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "veltara_natural_key", 1, flags, nullptr, naturalKeyFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "sysdatetime", 0, SQLITE_UTF8, nullptr, sysDateTimeFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "RUCI", SQLITE_UTF8, nullptr, caseInsensitiveCollation,
                                nullptr);
}

bool sqlLikeMatch(const char* patternUtf8, const char* valueUtf8, int escape) {
    const LikePattern p = LikePattern::compile(reinterpret_cast<const unsigned char*>(patternUtf8),
                                               static_cast<int>(std::strlen(patternUtf8)), escape);
    std::u32string v;
    decodeFolded(reinterpret_cast<const unsigned char*>(valueUtf8),
                 static_cast<int>(std::strlen(valueUtf8)), v);
    return p.match(v);
}

// Profile files (settings.ini, integrations.ini) and the path placeholders of a tool's Path.
#include "base/ini_file.h"
#include "base/settings.h"
#include "base/text_rules.h"
#include "fuzz_support.h"
#include "handoff/integrations.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool environmentSet = [] {
        // Values without '%', so no placeholder can survive expansion.
        qputenv("LOCALAPPDATA", "/fuzz/local");
        qputenv("USERPROFILE", "/fuzz/home");
        return true;
    }();
    (void)environmentSet;

    const QByteArray bytes = fuzzBytes(data, size);
    const IniFile ini = IniFile::parse(bytes);

    const AppSettings settings = settingsFrom(ini);
    FUZZ_CHECK(settings.loginTimeoutSeconds > 0);
    FUZZ_CHECK(settings.databaseFile.size() <= IniFile::MaxValueLength);

    const QVector<TIntegration> tools = loadIntegrationSettings(ini);
    FUZZ_CHECK(tools.size() == integrationKeys().size());
    for (const TIntegration& t : tools)
        FUZZ_CHECK(t.Arguments.size() <= IniFile::MaxValueLength);

    // Every section and key the text names can be looked up; values stay within the limit.
    QString section;
    for (const QString& raw : splitLines(QString::fromUtf8(bytes))) {
        const QString line = trimControl(raw);
        if (line.startsWith(u'[')) {
            section = line.mid(1).section(u']', 0, 0).trimmed();
            continue;
        }
        const QString key = line.section(u'=', 0, 0).trimmed();
        const QString value = ini.readString(section, key, QStringLiteral("\x01"));
        FUZZ_CHECK(value.size() <= IniFile::MaxValueLength);

        static const QRegularExpression placeholder(QStringLiteral("%(LOCALAPPDATA|USERPROFILE)%"),
                                                    QRegularExpression::CaseInsensitiveOption);
        FUZZ_CHECK(!placeholder.match(expandPathVariables(raw)).hasMatch());
    }
    return 0;
}

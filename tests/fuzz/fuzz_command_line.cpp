// The command line: picker and import switch detection and parsing, and the Windows command-line
// splitter, which must give back any arguments the tool launcher quotes.
#include "base/command_line.h"
#include "fuzz_support.h"
#include "handoff/integrations.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);

    // The input as one command-line text.
    const QStringList split = splitWindowsCommandLine(QString::fromUtf8(bytes));

    // The input as arguments separated by NUL bytes.
    QStringList arguments;
    for (const QByteArray& part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    for (const QStringList& args : {split, arguments}) {
        const PickerCommandLine parsed = parseCommandLine(args, QStringLiteral("/work/dir"));
        if (parsed.pickerMode) {
            FUZZ_CHECK(isPickerCommandLine(args));
            FUZZ_CHECK(QDir::isAbsolutePath(parsed.outputPath));
        } else {
            FUZZ_CHECK(parsed.outputPath.isEmpty());
        }
        const ImportCommandLine import = parseImportCommandLine(args, QStringLiteral("/work/dir"));
        FUZZ_CHECK(import.present == isImportCommandLine(args));
        FUZZ_CHECK(import.file.isEmpty() || QDir::isAbsolutePath(import.file));
        FUZZ_CHECK(import.present || import.file.isEmpty());
    }

    // Quoted and escaped as the launcher writes them, the arguments split back unchanged, an
    // empty one (a box without a number) too.
    QStringList quoted;
    for (const QString& arg : arguments)
        quoted << QLatin1Char('"') + escapeQuotedArgument(arg) + QLatin1Char('"');
    FUZZ_CHECK(splitWindowsCommandLine(quoted.join(QLatin1Char(' '))) == arguments);
    return 0;
}

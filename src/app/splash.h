#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// "major.minor.release" of the program, from the version compiled in.
QString GetVersionText();

// The first three numbers of a file version such as "2.3.4.5"; "1.1.0" when it is not one.
QString versionTextOf(const QString& fileVersion);

// Milliseconds since an arbitrary start, as an unsigned 32-bit count that wraps around.
quint32 tickCount();

struct Splash {
    std::unique_ptr<QWidget> window;
    quint32 startTime = 0;
};

// Shows the splash window (picture and version) centred on the screen, on top of other windows.
// Throws when the picture cannot be read or decoded; start-up ends then.
Splash ShowSplash(const QString& picture = QStringLiteral(":/SPLASHIMAGE"));

// Returns once `minimumMs` have passed since `startTime`, keeping the GUI responsive meanwhile.
// The difference is taken in unsigned 32-bit arithmetic, so a wrap of the tick count is harmless.
void WaitSplash(quint32 startTime, quint32 minimumMs,
                const std::function<quint32()>& ticks = tickCount);

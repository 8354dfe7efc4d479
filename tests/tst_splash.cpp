// The splash window and the wait for its minimum time.
#include "app/splash.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void versionText_data();
    void versionText();
    void versionAndLayout();
    void undecodablePictureEndsStartUp();
    void waitSurvivesTickWrap_data();
    void waitSurvivesTickWrap();
};

void TestSplash::versionText_data() {
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four numbers") << "2.3.4.5"
                                  << "2.3.4";
    QTest::newRow("three numbers") << "1.1.0"
                                   << "1.1.0";
    QTest::newRow("none") << ""
                          << "1.1.0";
    QTest::newRow("two numbers") << "2.3"
                                 << "1.1.0";
    QTest::newRow("not a number") << "2.x.4"
                                  << "1.1.0";
    QTest::newRow("over 16 bits") << "70000.1.0"
                                  << "1.1.0";
    QTest::newRow("signed") << "+2.3.4"
                            << "1.1.0";
}

void TestSplash::versionText() {
    QFETCH(QString, fileVersion);
    QFETCH(QString, shown);
    QCOMPARE(versionTextOf(fileVersion), shown);
}

void TestSplash::versionAndLayout() {
    QCOMPARE(GetVersionText(), QStringLiteral("1.1.0"));
    Splash splash = ShowSplash();
    QVERIFY(splash.window && splash.window->isVisible());
    QCOMPARE(splash.window->size(), QSize(1000, 563));
    QCOMPARE(splash.window->windowTitle(), QStringLiteral("Veltara — Версия 1.1.0"));
    QVERIFY(splash.window->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* version = splash.window->findChild<QLabel*>("SplashVersion");
    QVERIFY(version);
    QCOMPARE(version->text(), QStringLiteral("  Версия 1.1.0  "));
    QCOMPARE(version->x(), 28);
    QCOMPARE(version->geometry().bottom() + 1, 563 - 24);
    QVERIFY(version->font().bold());

    // The picture compiled in: 1672 × 941, 8-bit RGB without alpha, not interlaced (IHDR).
    QFile picture(QStringLiteral(":/SPLASHIMAGE"));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    const QByteArray ihdr = picture.read(29).mid(16);
    QCOMPARE(ihdr.toHex(), QByteArray("00000688000003ad0802000000"));
}

void TestSplash::undecodablePictureEndsStartUp() {
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n truncated");
    file.close();
    try {
        ShowSplash(broken);
        QFAIL("a picture that cannot be decoded must end start-up");
    } catch (const std::exception&) {
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(w->objectName() != "Splash" || !w->isVisible());
}

void TestSplash::waitSurvivesTickWrap_data() {
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("minimum");
    QTest::addColumn<quint32>("expectedCalls");
    QTest::newRow("ordinary") << quint32(1000) << quint32(2500) << quint32(251);
    QTest::newRow("tick count wraps meanwhile")
        << quint32(0xFFFFFF00) << quint32(2500) << quint32(251);
    QTest::newRow("minimum already passed") << quint32(0) << quint32(0) << quint32(1);
}

void TestSplash::waitSurvivesTickWrap() {
    QFETCH(quint32, start);
    QFETCH(quint32, minimum);
    QFETCH(quint32, expectedCalls);
    // A clock that moves 10 ms per look: the wait ends when 2500 ms have passed since the start.
    quint32 now = start;
    quint32 calls = 0;
    WaitSplash(start, minimum, [&] {
        ++calls;
        const quint32 t = now;
        now += 10;
        return t;
    });
    QCOMPARE(calls, expectedCalls);
    QVERIFY(quint32(now - 10 - start) >= minimum);
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"

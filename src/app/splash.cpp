#include "app/splash.h"

#include "base/errors.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <chrono>

// The picture is compiled into the static GUI library; its resources must be registered.
static void registerSplashResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {
// Scales its picture to fit, keeping the aspect ratio, centred on black.
class SplashPicture : public QWidget {
public:
    SplashPicture(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};
} // namespace

QString versionTextOf(const QString& fileVersion) {
    // Each part is a 16-bit word of the file version; the fourth one is not shown.
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    if (parts.size() < 3 || parts.size() > 4)
        return QStringLiteral("1.1.0");
    QStringList shown;
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xFFFF || parts[i].isEmpty() || !parts[i][0].isDigit())
            return QStringLiteral("1.1.0");
        if (i < 3)
            shown << QString::number(value);
    }
    return shown.join(QLatin1Char('.'));
}

QString GetVersionText() {
    return versionTextOf(QStringLiteral(VELTARA_VERSION));
}

quint32 tickCount() {
    using namespace std::chrono;
    return static_cast<quint32>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Splash ShowSplash(const QString& picturePath) {
    Splash splash;
    splash.startTime = tickCount();
    auto window = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint |
                                                         Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("Splash"));
    window->setWindowTitle(QStringLiteral("Veltara — Версия ") + GetVersionText());
    window->setFixedSize(1000, 563);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::black);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->geometry().center() - window->rect().center());

    registerSplashResources();
    QImageReader reader(picturePath);
    const QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Не удалось загрузить заставку: ") + reader.errorString());
    auto* picture = new SplashPicture(image, window.get());
    picture->setGeometry(window->rect());

    auto* version = new QLabel(
        QStringLiteral("  Версия ") + GetVersionText() + QStringLiteral("  "), window.get());
    version->setObjectName(QStringLiteral("SplashVersion"));
    QFont font = version->font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(12);
    font.setBold(true);
    version->setFont(font);
    version->setAutoFillBackground(true);
    QPalette labelPal = version->palette();
    labelPal.setColor(QPalette::Window, Qt::black);
    labelPal.setColor(QPalette::WindowText, Qt::white);
    version->setPalette(labelPal);
    version->adjustSize();
    version->move(28, window->height() - version->height() - 24);
    version->raise();

    window->show();
    window->repaint();
    QCoreApplication::processEvents();
    splash.window = std::move(window);
    return splash;
}

void WaitSplash(quint32 startTime, quint32 minimumMs, const std::function<quint32()>& ticks) {
    while (static_cast<quint32>(ticks() - startTime) < minimumMs) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

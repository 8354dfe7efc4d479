// Qt's standard dialogs speak Russian whatever the system's language.
#include "app/translations.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void standardDialogsAreRussian();
    void messagesShowFileNamesAsWritten();
};

void TestTranslations::standardDialogsAreRussian() {
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "en");
    QVERIFY(installRussianTranslations(*QCoreApplication::instance()));
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    QMessageBox box(QMessageBox::Information, QStringLiteral("Veltara"), QStringLiteral("Текст"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Открыть"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    // The context menu of every edit, too.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    QVERIFY2(texts.join('|').contains(QStringLiteral("Копировать")), qPrintable(texts.join('|')));
}

// A file named "чертёж <s>старый.pdf" is named as it is, not struck through as markup.
void TestTranslations::messagesShowFileNamesAsWritten() {
    const QString text = QStringLiteral("Файл «чертёж <s>старый.pdf» не является документом PDF");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = box->textFormat() == Qt::PlainText && box->text() == text;
        box->accept();
    });
    Dialogs::showError(nullptr, text);
    QVERIFY(seen);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

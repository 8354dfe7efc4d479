#pragma once

// A small catalogue for the window tests: three dimensional standards (one without boxes) and two
// document standards, and helpers to read what the window shows.
#include "test_support.h"
#include "ui/boxes_model.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

inline const QByteArray kBrowserSeed = R"({"standards":[
 {"code":"1111-2000","title":"Ящики для проверки","is_dimensional":true,"boxes":[
   {"number":"5","length":300,"width":200,"height":150,"volume":9,"max_weight":12,"board_grade":"Т23"},
   {"number":"10","length":400,"width":300,"height":200,"volume":24,"max_weight":20,"board_grade":"Т22"},
   {"number":"2","length":250,"width":150,"height":100,"volume":3.75,"max_weight":5,"board_grade":"Т24"},
   {"number":"1а","length":200,"width":100,"height":100,"volume":2,"max_weight":3,"board_grade":"П32"},
   {"number":"1","length":350,"width":250,"height":120,"volume":10.5,"max_weight":15,"board_grade":"Т21"}]},
 {"code":"2222-2001","title":"Коробки второго стандарта","is_dimensional":true,"boxes":[
   {"number":"A","length":100,"width":100,"height":100,"max_weight":1},
   {"number":"B","length":200,"width":100,"height":100,"max_weight":9}]},
 {"code":"0999-90","title":"Размерный без ящиков","is_dimensional":true},
 {"code":"Р 52901-2007","title":"Картон гофрированный","is_dimensional":false,"source_url":"https://example.org/gost"},
 {"code":"9142-2014","title":"Ящики из гофрированного картона","is_dimensional":false}
]})";

struct BrowserFixture {
    explicit BrowserFixture(const QStringList& args = {}, const QByteArray& seed = kBrowserSeed) {
        TStandardsMainForm::s_apiPort = 0;
        Dialogs::hooks().message = [this](const QString& icon, const QString& text) {
            messages << icon + ": " + text;
        };
        folder.write("data/seed.json", seed);
        form = std::make_unique<TStandardsMainForm>(nullptr, args);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("the window was not exposed; geometry checks may fail");
    }
    ~BrowserFixture() {
        form.reset();
        Dialogs::hooks() = {};
    }

    QStringList listRows() const {
        QStringList rows;
        for (int i = 0; i < form->FList->count(); ++i)
            rows << form->FList->item(i)->text();
        return rows;
    }

    QStringList gridColumn(const QString& name) const {
        const QAbstractItemModel* m = form->FGrid->model();
        int column = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (form->FBoxesSource->columnName(c) == name)
                column = c;
        QStringList values;
        for (int r = 0; r < m->rowCount(); ++r)
            values << m->index(r, column).data().toString();
        return values;
    }

    QStringList gridTitles() const {
        QStringList titles;
        for (int c = 0; c < form->FGrid->model()->columnCount(); ++c)
            titles << form->FGrid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    int rowOf(const QString& textStart) const {
        for (int i = 0; i < form->FList->count(); ++i)
            if (form->FList->item(i)->text().startsWith(textStart))
                return i;
        return -1;
    }

    void clickRow(int row) {
        QListWidget* list = form->FList;
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    void clickTitle(const QString& name) {
        for (int c = 0; c < form->FGrid->model()->columnCount(); ++c)
            if (form->FBoxesSource->columnName(c) == name) {
                QHeaderView* header = form->FGrid->horizontalHeader();
                const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(x, header->height() / 2));
                return;
            }
        QFAIL("no such column");
    }

    // Types text into an edit one character at a time (Cyrillic included).
    static void type(QWidget* edit, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    TempProgramFolder folder;
    std::unique_ptr<TStandardsMainForm> form;
    QStringList messages;
};

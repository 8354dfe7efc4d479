#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

// Where the user left off in the window, kept between starts in a small JSON file of its own.
// Every member has an "unknown" value (empty, 0) that leaves the window's own default in force.
struct WindowState {
    QByteArray geometry;   // QWidget::saveGeometry: size, place, maximised
    int listWidth = 0;     // width of the standards list, in pixels
    QString filter;        // "0", "1" or "2"
    int standardsSort = 0; // 1 ascending, -1 descending
    QString boxSortField;  // a column title of the box grid
    int boxSort = 0;       // 1 ascending, -1 descending
    int standardId = 0;    // the last standard viewed...
    QString standardCode;  // ...and its code, so a renumbered catalogue is not misread
};

// The file: one the program writes, never part of the catalogue. Every reader and writer of the
// state takes its path from here.
QString windowStatePath();

// A missing, unreadable or damaged file gives the unknown state; values out of range are dropped.
WindowState readWindowState(const QString& path);

// Writes the whole file at once (AtomicFile); throws FileError when it cannot.
void writeWindowState(const QString& path, const WindowState& state);

// The window's first place: `wanted` centred in the screen's available area, made smaller where
// that area is (a laptop's 1366 × 768 cannot hold 800 pixels), so no edge starts off the screen.
QRect initialWindowGeometry(const QSize& wanted, const QRect& available);

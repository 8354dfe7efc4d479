// Speed of the blank and its dieline: geometry and DXF text of one box, one SVG and one PDF
// export, and the redraw of the "Развёртка" view when the current box changes.
#include "bench_timing.h"
#include "box/blank_geometry.h"
#include "box/board_profile.h"
#include "box/dieline.h"
#include "box/dieline_dxf.h"
#include "box/dieline_pdf.h"
#include "box/dieline_svg.h"
#include "ui/dieline_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const BoardProfile b = *findBoardProfile(defaultBoardProfiles(), u"B");
    const BoxSizeMm inner{380, 285, 190};
    const Dieline dieline = buildDieline(computeBlankGeometry(inner, b));

    std::size_t sink = 0;
    std::printf("blank.geometry_dieline_dxf_us %.3f\n", medianUs(2000, [&] {
                    sink += dielineDxf(buildDieline(computeBlankGeometry(inner, b))).size();
                }));
    std::printf("blank.geometry_only_us %.3f\n", medianUs(20000, [&] {
                    sink += std::size_t(computeBlankGeometry(inner, b).blankLengthMm);
                }));
    std::printf("blank.svg_export_ms %.3f\n",
                medianUs(200, [&] {
                    sink += dielineSvg(dieline, QStringLiteral("ГОСТ 16535-95 №2 B")).size();
                }) / 1e3);
    std::printf("blank.pdf_export_ms %.3f\n",
                medianUs(50, [&] {
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    writeDielinePdf(dieline, QStringLiteral("ГОСТ 16535-95 №2 B"), &buffer);
                    sink += bytes.size();
                }) / 1e3);

    // The view as the window shows it: a new box, then a synchronous repaint of the drawing.
    DielineView view;
    view.resize(900, 560);
    view.setProfiles(defaultBoardProfiles());
    view.show();
    // Wait until the window is exposed: before that a repaint paints nothing.
    QElapsedTimer wait;
    wait.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    const SelectedBox boxes[2] = {
        {QStringLiteral("2"), QStringLiteral("ГОСТ 16535-95"), 380, 285, 190, {}},
        {QStringLiteral("5"), QStringLiteral("ГОСТ 16535-95"), 317, 253, 253, {}}};
    int i = 0;
    std::printf("blank.view_redraw_on_row_change_ms %.3f\n", medianUs(300, [&] {
                                                                 view.setBox(boxes[++i % 2]);
                                                                 view.FDielineCanvas->repaint();
                                                                 view.FBlankFigures->repaint();
                                                             }) / 1e3);
    return sink == 0 ? 1 : 0;
}

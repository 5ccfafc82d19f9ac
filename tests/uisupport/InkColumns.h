// Where a painted image holds ink: the tests that read a control's drawing
// from its pixels.
#pragma once

#include <QColor>

class QImage;

inline constexpr QRgb kWhite = qRgb(255, 255, 255);

// The first (last) column in [from, to) of the rows [top, bottom) holding a
// pixel other than the background; -1 when there is none.
int FirstInkColumn(const QImage& image, int top, int bottom, int from, int to,
                   QRgb background = kWhite);
int LastInkColumn(const QImage& image, int top, int bottom, int from, int to,
                  QRgb background = kWhite);

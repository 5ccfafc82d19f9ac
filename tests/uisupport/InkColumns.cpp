/*
 * Finds the leftmost or rightmost image column, within rows top to bottom, with a pixel unlike the
 * background.
 */
#include "tests/uisupport/InkColumns.h"

#include <QImage>
#include <algorithm>

namespace {

bool ColumnHasInk(const QImage& image, int x, int top, int bottom, QRgb background) {
    for (int y = top; y < bottom; ++y)
        if (image.pixel(x, y) != background) return true;
    return false;
}

}  // namespace

int FirstInkColumn(const QImage& image, int top, int bottom, int from, int to, QRgb background) {
    // Columns are clamped to the image's width; rows are not.
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
        if (ColumnHasInk(image, x, top, bottom, background)) return x;
    // -1 means the range has no ink.
    return -1;
}

int LastInkColumn(const QImage& image, int top, int bottom, int from, int to, QRgb background) {
    for (int x = std::min(to, image.width()) - 1; x >= std::max(0, from); --x)
        if (ColumnHasInk(image, x, top, bottom, background)) return x;
    return -1;
}

/*
 * Counts the pop-up menu's ticks with the pointer outside its window and reports when the menu
 * should close; Reset puts the watch back to inside with a zero count.
 */
#include "desktop/archive/MenuPointerWatch.h"

bool TMenuPointerWatch::Tick(QPointF pointer, QRectF window) {
    double left = window.left();
    double top = window.top();
    const double right = window.left() + window.width();
    const double bottom = window.top() + window.height();
    if (left > 8.0 && top > 9.0) {
        left -= 8;
        top -= 9;
    }
    const bool inside =
        left <= pointer.x() && pointer.x() < right && top <= pointer.y() && pointer.y() < bottom;
    FCursorInPanel = inside;
    FCloseCounter = inside ? 0 : FCloseCounter + 1;
    // Nine outside ticks in a row are needed: counts 1 to 8 return false, and the ninth gives 9 >
    // 8, which closes and zeroes the count.
    if (FCloseCounter <= cTicksBeforeClose)
        return false;
    FCloseCounter = 0;
    return true;
}

void TMenuPointerWatch::Reset() {
    FCursorInPanel = true;
    FCloseCounter = 0;
}

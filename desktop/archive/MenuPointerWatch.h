#pragma once

#include <QPointF>
#include <QRectF>

// When the archive's pop-up menu closes by itself: the pointer is looked at every tick, and the menu closes
// at the ninth tick in a row with the pointer outside. The area that counts as inside reaches 8 points to
// the left of the window and 9 points above it, unless the window lies that close to the screen's left or
// top edge.
class TMenuPointerWatch {
public:
    static constexpr int cTicksBeforeClose = 8;

    // pointer and window in screen coordinates; true when the menu is to close now (the count starts over).
    bool Tick(QPointF pointer, QRectF window);
    void Reset();

    bool CursorInPanel() const { return FCursorInPanel; }
    int CloseCounter() const { return FCloseCounter; }

private:
    bool FCursorInPanel = true;
    int FCloseCounter = 0;
};

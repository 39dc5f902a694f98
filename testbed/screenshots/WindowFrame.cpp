/*
 * Composes a screenshot of one window. It grabs the widget's client area. A frameless window is
 * returned as grabbed. Any other window gets a picture taller by the bar height, with a gradient
 * title bar, three round buttons and the bold caption painted at the top and the grabbed pixels
 * below. The bDark flag picks every colour. Nothing is kept between calls.
 */
#include "testbed/screenshots/WindowFrame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// The picture grows by this many pixels, and the client is drawn this far down.
constexpr int cTitleHeight = 28;

// Draws one 12-pixel circle centred vertically in the bar: its top is (28 - 12) / 2 = 8, so it
// spans rows 8 to 20. The outline is the fill darkened by factor 125, which is 80% of its
// brightness.
void DrawButton(QPainter& painter, int iLeft, const QColor& fill) {
    painter.setPen(fill.darker(125));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(iLeft, (cTitleHeight - 12) / 2.0, 12, 12));
}

} // namespace

QImage FramedPicture(QWidget* window, bool bDark) {
    const QPixmap client = window->grab();
    // A borderless window (a pop-up menu, a panel) has no title bar to draw.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return client.toImage();
    QImage picture(client.width(), client.height() + cTitleHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs vertically over the bar's height only, from its top colour to its bottom
    // colour.
    QLinearGradient bar(0, 0, 0, cTitleHeight);
    bar.setColorAt(0, bDark ? QColor(0x3c, 0x3d, 0x41) : QColor(0xeb, 0xeb, 0xed));
    bar.setColorAt(1, bDark ? QColor(0x32, 0x33, 0x37) : QColor(0xd6, 0xd6, 0xd9));
    painter.fillRect(0, 0, picture.width(), cTitleHeight, bar);
    // Only close and minimise: the zoom button stays grey.
    DrawButton(painter, 10, QColor(0xff, 0x5f, 0x57));
    DrawButton(painter, 30, QColor(0xfe, 0xbc, 0x2e));
    DrawButton(painter, 50, bDark ? QColor(0x5a, 0x5b, 0x60) : QColor(0xc8, 0xc8, 0xcb));
    QFont font = window->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(bDark ? QColor(0xdd, 0xdd, 0xe0) : QColor(0x3a, 0x3a, 0x3e));
    // The caption box starts at x 70, right of the third button (x 50 to 62), and stops 70 pixels
    // short of the right edge. So the title is centred on the whole bar, not on the space after
    // the buttons.
    painter.drawText(QRect(70, 0, picture.width() - 140, cTitleHeight), Qt::AlignCenter,
                     window->windowTitle());
    // The client is drawn under the bar. Ending the painter before returning finishes all drawing
    // into the image before it is copied out.
    painter.drawPixmap(0, cTitleHeight, client);
    painter.end();
    return picture;
}

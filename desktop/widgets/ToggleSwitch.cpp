/*
 * A checkable button painted as a pill-shaped track in the palette's highlight colour when on or
 * mid colour when off, with a white knob at the matching end and a dotted ring while it has focus.
 */
#include "desktop/widgets/ToggleSwitch.h"

#include <QPainter>

TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TToggleSwitch::sizeHint() const {
    return {48, 26};
}

void TToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QPalette& colours = palette();
    const QColor on = colours.color(QPalette::Highlight);
    const QColor off = colours.color(QPalette::Mid);
    painter.setPen(QPen(isChecked() ? on.darker(115) : off.darker(115), 1));
    painter.setBrush(isChecked() ? on : off);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // At the 48 by 26 size hint the track is 46 by 24 starting at x 1, so the 20-point knob sits
    // at x 3 when off and at x 25 when on, 2 points inside either end.
    const qreal left = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(left, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(on, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

#include "desktop/widgets/WidenFixedLayout.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QWidget>

namespace {

// How close to the right edge a control ends when it belongs to the right margin.
constexpr int cRightMargin = 40;

void WidenChildren(QWidget* parent, int iOldWidth, int iExtra) {
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QRect place = child->geometry();
        if (place.left() >= iOldWidth / 2) {
            child->move(place.left() + iExtra, place.top());
        } else if (place.right() + 1 >= iOldWidth - cRightMargin) {
            child->resize(place.width() + iExtra, place.height());
            // A scroll area or a control with a layout places its own contents.
            if (!qobject_cast<QAbstractScrollArea*>(child) && !child->layout())
                WidenChildren(child, place.width(), iExtra);
        }
    }
}

} // namespace

void WidenFixedLayout(QWidget* form, int iExtra) {
    if (iExtra <= 0)
        return;
    const int oldWidth = form->width();
    form->setFixedSize(oldWidth + iExtra, form->height());
    WidenChildren(form, oldWidth, iExtra);
}

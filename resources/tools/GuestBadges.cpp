/*
 * Paints one PNG badge for each entry of a fixed table into a given folder. Each badge is a
 * rounded tile with a vertical gradient, a white mark in its upper part and the entry's name
 * beneath. PaintGuestBadges walks the table and calls PaintBadge for each entry. It carries on
 * after a failed save, so every badge is still tried, and reports whether all the saves succeeded.
 * The caller must already have loaded the icon font and passes in its family name.
 */
#include "resources/tools/GuestBadges.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

// One badge: the file name it is saved under inside the folder, what is drawn on it, and the
// colour that its gradient and outline are built from.
struct TGuestBadge {
    const char* sFile;
    // A glyph of the icon font; 0 to draw sMark in letters instead.
    char16_t glyph;
    const char* sMark;
    const char* sName;
    QColor tile;
};

// Every badge has this pixel size, whatever its mark or name.
constexpr int cWidth = 81;
constexpr int cHeight = 97;

const TGuestBadge cGuestBadges[] = {
    {"distributions-windows.png", u'\uf17a', "", "Windows", QColor(0x1f, 0x6f, 0xc5)},
    {"distributions-mac-2.png", u'\uf179', "", "macOS", QColor(0x5f, 0x63, 0x6b)},
    {"distributions-debian.png", u'\uf17c', "", "Debian", QColor(0xa8, 0x1d, 0x3f)},
    {"distributions-fedora.png", u'\uf17c', "", "Fedora", QColor(0x2b, 0x4a, 0x84)},
    {"distributions-mandriva_linux.png", u'\uf17c', "", "Mandriva", QColor(0x1c, 0x86, 0x9e)},
    {"distributions-opensuse_linux.png", u'\uf17c', "", "openSUSE", QColor(0x5a, 0x9a, 0x1e)},
    {"distributions-redhat.png", u'\uf17c', "", "Red Hat", QColor(0xb8, 0x18, 0x18)},
    {"distributions-suse-2.png", u'\uf17c', "", "SUSE", QColor(0x1f, 0x8a, 0x5c)},
    {"os-linux.png", u'\uf17c', "", "Linux", QColor(0x3c, 0x41, 0x48)},
    {"distributions-solaris.png", u'\uf185', "", "Solaris", QColor(0xd3, 0x6a, 0x12)},
    {"distributions-freebsd-2.png", 0, "BSD", "FreeBSD", QColor(0x9c, 0x26, 0x26)},
    {"distributions-ms_dos.png", 0, "C:\\>", "MS-DOS", QColor(0x26, 0x28, 0x2c)},
    {"vmware.png", u'\uf108', "", "Other", QColor(0x5b, 0x73, 0x86)},
    {"emblem-unreadable.png", u'\uf071', "", "Unreadable", QColor(0x8a, 0x8d, 0x91)},
};

bool PaintBadge(const QString& sFolder, const QString& sIconFamily, const TGuestBadge& badge) {
    QImage image(cWidth, cHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The tile is inset by 1.5 so that its 1-pixel outline falls on pixel centres and lies wholly
    // inside the image: a width of 81 gives a tile from 1.5 to 79.5.
    const QRectF tile(1.5, 1.5, cWidth - 3, cHeight - 3);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    // The top of the tile is its colour lightened by 22% and the bottom is the colour itself; the
    // outline below is the colour darkened by 25%.
    fill.setColorAt(0, badge.tile.lighter(122));
    fill.setColorAt(1, badge.tile);
    painter.setPen(QPen(badge.tile.darker(125), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 14, 14);

    painter.setPen(Qt::white);
    // The mark's band covers rows 8 to 66 and the name's band starts at 66, so the mark and the
    // name never overlap.
    const QRectF markArea(0, 8, cWidth, 58);
    // A zero glyph selects the lettered mark; entries with a glyph have an empty sMark, which is
    // never drawn.
    if (badge.glyph) {
        QFont icon(sIconFamily);
        icon.setPixelSize(40);
        painter.setFont(icon);
        painter.drawText(markArea, Qt::AlignCenter, QString(QChar(badge.glyph)));
    } else {
        QFont mark(QStringLiteral("DejaVu Sans"));
        mark.setPixelSize(22);
        mark.setBold(true);
        painter.setFont(mark);
        painter.drawText(markArea, Qt::AlignCenter, QString::fromLatin1(badge.sMark));
    }
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(11);
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(QRectF(2, 66, cWidth - 4, 22), Qt::AlignCenter, QString::fromLatin1(badge.sName));
    painter.end();
    // QImage::save picks the PNG format from the file's extension and returns false when the file
    // cannot be written.
    return image.save(sFolder + QLatin1Char('/') + QString::fromLatin1(badge.sFile));
}

} // namespace

bool PaintGuestBadges(const QString& sFolder, const QString& sIconFamily) {
    bool ok = true;
    for (const TGuestBadge& badge : cGuestBadges)
        ok = PaintBadge(sFolder, sIconFamily, badge) && ok;
    return ok;
}

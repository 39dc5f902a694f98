// Paints the pictures of the windows into PNG files of the bundle's resources: glyphs of the icon font
// on coloured tiles, and the tool bar's background. One line of the table per picture.
#include "resources/tools/GuestBadges.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <cstdio>

namespace {

// One square picture of a glyph of the icon font: the file it is saved as, the glyph, the glyph's
// colour, an optional tile colour and the side length in pixels.
struct TGlyphPicture {
    const char* sFile;
    char16_t glyph;
    QColor glyphColour;
    // A rounded tile behind the glyph; transparent for none.
    QColor tile;
    int iSize;
};

// A fully transparent colour. PaintGlyph reads its alpha of 0 as "no tile".
const QColor cNone(Qt::transparent);
const QColor cWhite(Qt::white);
const QColor cNavigation(0x4a, 0x4a, 0x4f);
const QColor cNavigationDark(0xd8, 0xd8, 0xdc);
const QColor cMachines(0x2f, 0x74, 0xd0);
const QColor cBackups(0x23, 0x9a, 0x6a);
const QColor cMaintenance(0xd9, 0x7b, 0x1f);
const QColor cRemoval(0xc8, 0x3a, 0x32);

// The navigation arrows come in a light-theme colour and a dark-theme colour, with no tile. The
// other pictures are white glyphs on tiles of the shared colours above.
const TGlyphPicture cGlyphPictures[] = {
    {"NavBack.png", u'\uf053', cNavigation, cNone, 28},
    {"NavForward.png", u'\uf054', cNavigation, cNone, 28},
    {"NavBackDark.png", u'\uf053', cNavigationDark, cNone, 28},
    {"NavForwardDark.png", u'\uf054', cNavigationDark, cNone, 28},
    {"OptionsHome.png", u'\uf015', cWhite, cMachines, 112},
    {"OptionsBackupJobs.png", u'\uf0ae', cWhite, cMachines, 112},
    {"OptionsBackupTargets.png", u'\uf0a0', cWhite, cBackups, 112},
    {"OptionsSchedules.png", u'\uf073', cWhite, cBackups, 112},
    {"OptionsBackupArchive.png", u'\uf187', cWhite, cBackups, 112},
    {"OptionsLog.png", u'\uf022', cWhite, cMaintenance, 112},
    {"OptionsEmailSettings.png", u'\uf0e0', cWhite, cMaintenance, 112},
    {"OptionsHelp.png", u'\uf128', cWhite, cMaintenance, 112},
    {"Logo.png", u'\uf1da', cWhite, cMachines, 128},
    {"Uninstall.png", u'\uf1f8', cWhite, cRemoval, 256},
};

bool PaintGlyph(const QString& sFolder, const QString& sFamily, const TGlyphPicture& picture) {
    QImage image(picture.iSize, picture.iSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, picture.iSize, picture.iSize);
    // Any colour with some opacity draws a tile; cNone, with alpha 0, leaves the glyph on a
    // transparent ground.
    const bool tiled = picture.tile.alpha() > 0;
    if (tiled) {
        QLinearGradient fill(area.topLeft(), area.bottomLeft());
        fill.setColorAt(0, picture.tile.lighter(118));
        fill.setColorAt(1, picture.tile);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The tile is inset 2 pixels on every side, with corners rounded at 22% of the side: a
        // side of 112 gives a radius of about 24.6.
        painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), picture.iSize * 0.22, picture.iSize * 0.22);
    }
    QFont font(sFamily);
    // A glyph on a tile takes half the side, which keeps a margin inside the tile; without a tile
    // it takes 80%. A side of 28 gives 22 pixels (22.4 truncated), and a side of 112 on a tile
    // gives 56.
    font.setPixelSize(static_cast<int>(picture.iSize * (tiled ? 0.5 : 0.8)));
    painter.setFont(font);
    painter.setPen(picture.glyphColour);
    painter.drawText(area, Qt::AlignCenter, QString(QChar(picture.glyph)));
    painter.end();
    return image.save(sFolder + QLatin1Char('/') + QString::fromLatin1(picture.sFile));
}

// A 640 by 40 strip with a light vertical gradient and a darker line along its bottom row.
bool PaintToolbarBackground(const QString& sFolder) {
    QImage image(640, 40, QImage::Format_ARGB32_Premultiplied);
    // The image is not cleared to transparent first, because fillRect paints every pixel with an
    // opaque gradient before anything else is drawn.
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, 40);
    fill.setColorAt(0, QColor(0xf7, 0xf7, 0xf8));
    fill.setColorAt(1, QColor(0xdd, 0xde, 0xe1));
    painter.fillRect(image.rect(), fill);
    painter.setPen(QColor(0xb8, 0xb9, 0xbd));
    // Row 39 is the last of the 40 rows; the line spans columns 0 to 639.
    painter.drawLine(0, 39, 639, 39);
    painter.end();
    return image.save(sFolder + QStringLiteral("/ToolbarBackground.png"));
}

} // namespace

// Expects exactly two arguments; any other count prints the usage and exits with 2. A font that
// will not load, or any failed save, exits with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvaneMakePictures ICON-FONT OUTPUT-FOLDER\n");
        return 2;
    }
    // Qt needs a QGuiApplication to exist before fonts can be registered or text painted into an
    // image.
    QGuiApplication app(argc, argv);
    // Registers the font file for this process only; a negative id means the file could not be
    // loaded as a font.
    const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    if (fontId < 0) {
        std::fprintf(stderr, "tolvaneMakePictures: cannot load the icon font %s\n", argv[1]);
        return 1;
    }
    // The first family that the file provides is the name used for every glyph picture and every
    // guest badge.
    const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    bool ok = PaintToolbarBackground(folder);
    for (const TGlyphPicture& picture : cGlyphPictures)
        ok = PaintGlyph(folder, family, picture) && ok;
    ok = PaintGuestBadges(folder, family) && ok;
    return ok ? 0 : 1;
}

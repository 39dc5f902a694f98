#pragma once

#include <QString>

// The pictures of the guest operating systems in the selection window: one badge per family, a rounded
// tile with a glyph of the icon font (or a short mark in plain letters) above the family's name.
bool PaintGuestBadges(const QString& sFolder, const QString& sIconFamily);

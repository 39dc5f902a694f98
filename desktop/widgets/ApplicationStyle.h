#pragma once

#include <QPalette>

// In the dark appearance the dark style sheet "Jet.style" of the bundle's resources becomes the style of
// the whole application, with the dark palette and Fusion drawing the check boxes' and radio buttons'
// outlines light enough to be seen. When it is missing, one application-log line says so and the dark-mode
// flag is cleared, so every window shows its light styles. Nothing happens otherwise.
void SetDefaultApplicationStyle();

// The palette that comes with the dark style sheet.
QPalette DarkPalette();

#pragma once

class QWidget;

// Shows a top-level window in front and in the middle of its screen, frame included (the frame is known
// only once the window is shown).
void ShowCentred(QWidget* window);

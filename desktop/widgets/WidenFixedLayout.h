#pragma once

class QWidget;

// Widens a form laid out at fixed places by iExtra points: a control that reaches from the left half to
// the right margin grows (and so do the controls inside it, laid out the same way), a control that starts
// in the right half moves right, every other control keeps its place.
void WidenFixedLayout(QWidget* form, int iExtra);

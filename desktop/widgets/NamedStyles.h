#pragma once

#include <QString>

class QWidget;

// Named styles are selectors of the style books (Qt style sheets in the bundle's resources): a control
// whose property "styleLookup" holds "VMStripStyle" takes the rules of QFrame[styleLookup="VMStripStyle"].
constexpr const char* cStyleLookupProperty = "styleLookup";

// Gives control the dark named style in the dark appearance, else the light one, and applies it at once.
void SetNamedStyle(QWidget* control, const char* sLight, const char* sDark);
// The named style a control has now; empty when it has none.
QString NamedStyleOf(const QWidget* control);

// The text of the style book sName + ".style" in the bundle's resources; empty when there is none.
QString ReadStyleBook(const QString& sName);

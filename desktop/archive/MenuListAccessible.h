#pragma once

class QListWidget;
class QWidget;

// A list that serves as a menu (the archive grid's pop-up menu) as screen readers see it: the window and
// its list are a menu whose children are menu items with their texts, one for each row that can be chosen;
// rows without flags (the separators) are no items. Call it right after the list is made, before the
// window is shown.
void ExposeListAsMenu(QWidget* window, QListWidget* list);

// The item index of a list row in that menu; -1 for a separator.
int MenuItemIndexOfRow(const QListWidget* list, int iRow);

// Tells screen readers that the menu item of this row has the focus (the list's own report counts the
// separators as items).
void AnnounceMenuItemFocus(QListWidget* list, int iRow);

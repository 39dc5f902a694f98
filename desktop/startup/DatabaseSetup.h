#pragma once

// Copies the template database of the bundle's library folder into the per-user folder when the user has
// no database yet. Only the desktop application creates the database.
void setupDatabase();

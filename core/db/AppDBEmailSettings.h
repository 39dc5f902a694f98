#pragma once

#include "db/EmailSettingsItem.h"

// The e-mail notification settings of the System row. The password is stored only in its protected form;
// a plain-text password left by an earlier installation is read as it is and protected at the next save.
namespace TAppDB {

void updateEmailSettings(const TEmailSettingsItem& email);
// A password that cannot be recovered (damaged text, missing key) reads as empty with a log line.
TEmailSettingsItem readEmailSettings();

} // namespace TAppDB

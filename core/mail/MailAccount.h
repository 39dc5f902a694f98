#pragma once

#include "db/EmailSettingsItem.h"
#include "mail/SmtpSender.h"

// The SMTP account of the e-mail settings: server, port, encryption, login and password. The worker's
// notification and the desktop's test mail send through the same account.
TSmtpAccount SmtpAccountFor(const TEmailSettingsItem& settings);

#pragma once

#include "mail/SmtpSender.h"

#include <string>

// Sends the mail after a backup and writes its lines to the worker's log. A mail that cannot go never
// stops the worker: the result is the text for the activity-log row of the failure, empty when the mail
// was sent.
std::string SendNotificationMail(const TSmtpAccount& account, const TMailMessage& message);

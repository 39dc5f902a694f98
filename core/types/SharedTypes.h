#pragma once

// Kinds stored by their numbers in the database; the numbers never change.
enum TJobType : int {
    jtUndefined = 0,
    jtBackup = 1,
    jtOnDemand = 2,
    jtRestore = 3,
    jtDelete = 4,
    jtRestoreRunning = 5,
    jtZip = 6,
    jtUnZip = 7
};

enum TScheduleType : int {
    stUndefined = 0,
    stDate = 1,
    stDayOfWeek = 2,
    stDayOfMonth = 3,
    stDayOfYear = 4,
    stOnDemand = 5
};

enum TSmtpEncryption : int { smtpNoEncryption = 0, smtpTLS = 1, smtpSSL = 2 };

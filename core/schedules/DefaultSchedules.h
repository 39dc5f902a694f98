#pragma once

// The three schedules a new installation starts with.
namespace TVMBackupSchedulesReader {

// Writes a new "schedules.ini" with the weekly, monthly and yearly default schedules dated today and adds
// their rows; nothing in a background program. Raises EInOutError when the file cannot be written.
void CreateDefaultInitialSchedules();

} // namespace TVMBackupSchedulesReader

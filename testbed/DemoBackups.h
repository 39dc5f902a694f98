#pragma once

#include "testbed/DesktopDemo.h"
#include "testbed/Sandbox.h"

// What the jobs and archive windows of the demo show: the demo machines as backup jobs with the default
// schedules and their last runs, and archives of every kind on a backup disk (the newest one whole on disk
// with its files and notes).
void AddDemoBackups(const TSandbox& sandbox, const TDesktopDemo& demo);

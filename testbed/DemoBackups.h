#pragma once

#include "testbed/DesktopDemo.h"
#include "testbed/Sandbox.h"

// What the jobs and archive windows of the demo show: the demo machines as backup jobs with the default
// schedules and their last runs, a backup disk as the default target, and archives of every kind on it
// (the newest one whole on disk with its files and notes).
void AddDemoBackups(const TSandbox& sandbox, const TDesktopDemo& demo);

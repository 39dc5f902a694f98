#pragma once

// The volumes of the pictures' installation, fixed so that the pictures do not change from one computer
// to the next: the start-up disk, two disks and a stick, with "Backup" the default backup target and
// "Offsite" a target that is not mounted.

// The stand-ins of the mount and df tools show the start-up disk, and the other volumes when bWithDisks.
void InstallDemoVolumes(bool bWithDisks);
// "Backup" and "Offsite" become the backup targets, "Backup" the default one, as the targets window
// stores them.
void StoreDemoTargets();

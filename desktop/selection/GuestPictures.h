#pragma once

#include "vmware/GuestOS.h"

// The picture of a machine's guest operating system in the selection window: a file of the bundle's
// resources.

// Shown when the machine's .vmx could not be read.
constexpr const char* cUnreadableMachinePicture = "emblem-unreadable.png";

// The picture file for a guest; "vmware.png" for every guest without a picture of its own.
const char* GuestPictureFile(const TGuestOS& guest);

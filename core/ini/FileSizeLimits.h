#pragma once

#include <cstddef>

// The largest file of each kind that the programs read whole. A larger file is not read at all: it counts
// as damaged, with a log line, so a planted or sparse file never makes a program take memory without end.

// The programs' INI settings files ("generalSettings.ini", the environment file, "jobs.ini",
// "schedules.ini") and the small metadata files of the archive tree; real ones are a few kilobytes.
constexpr size_t cMaxSettingsFileBytes = 16 * 1024 * 1024;
// The most sections such a file may have; real ones hold one for each job or schedule, a few hundred at
// most. A section costs its reader some thirty bytes however short its line, several times the shortest
// one, so a file of section lines alone could otherwise cost more than four times its size.
constexpr size_t cMaxIniSections = 120'000;

// "job.metadata": room for a million entries whose names have the longest length a stored name can have
// (about 380 bytes an entry).
constexpr size_t cMaxJobMetaDataBytes = 384 * 1024 * 1024;
// The most entries a "job.metadata" may list, and so the most its reader keeps: each costs about a
// hundred bytes however short its lines, so a dense file within the byte limit cannot make the reader hold
// many times its size.
constexpr size_t cMaxJobMetaDataEntries = 1'000'000;

// The [Job] section at the head of a "job.metadata": a few values (version, type, two paths, start, notes)
// of a few hundred bytes in every real file, which every restore reads. A line of the section longer than
// cMaxJobLineBytes once trimmed (a path of the longest length a system allows fits four times over) is read
// cut to it, the rest passed over unread: earlier releases wrote the notes whole into one line, and their
// archives must still be found. The notes are written cut to the same bound. Lines that together keep more
// than cMaxJobSectionBytes make the file count as damaged, so that no value planted there makes a reader
// hold more.
constexpr size_t cMaxJobLineBytes = 16 * 1024;
constexpr size_t cMaxJobSectionBytes = 64 * 1024;

// The bundle's own resources read whole (the About page, the style books); real ones are a few kilobytes.
constexpr size_t cMaxResourceFileBytes = 4 * 1024 * 1024;

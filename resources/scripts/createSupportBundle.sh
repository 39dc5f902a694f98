#!/bin/sh
# Gathers what support needs to look into a problem into one archive on the user's desktop folder (the
# home folder when there is none) and prints the archive's path; prints nothing when it could not make one.
# The archive holds the desktop application's and the worker's logs, the settings files of the per-user
# folder and a copy of the database whose mail password is emptied. It never holds the key that protects
# that password ("secret.key"), nor the password itself.
PATH=/usr/bin:/bin
export PATH
umask 077

[ -n "$HOME" ] && [ -d "$HOME" ] || exit 0
support="$HOME/Library/Application Support/Tolvane"
user_logs="$HOME/Library/Logs/Tolvane"
# The system's fixed folders lie under the root prefix that the programs use (empty: the real root).
worker_logs="${TOLVANE_ROOT:-}/Library/Logs/Tolvane"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-support-XXXXXX") || exit 0
trap 'rm -rf "$work"' EXIT INT TERM

name="Tolvane-SupportBundle-$(date +%Y%m%d-%H%M%S)"
bundle="$work/$name"
mkdir -p "$bundle/settings" "$bundle/logs/desktop" "$bundle/logs/worker" || exit 0

# Copies the regular files among the arguments (never a link) into the folder given first.
copy_files() {
    to=$1
    shift
    for f in "$@"; do
        if [ -f "$f" ] && [ ! -L "$f" ] && [ -r "$f" ]; then
            cp -p -- "$f" "$to/" 2>/dev/null
        fi
    done
}

# Settings: only the INI files by name, so nothing else of the per-user folder (the key above all) comes.
copy_files "$bundle/settings" "$support"/*.ini
copy_files "$bundle/logs/desktop" "$user_logs"/*.log "$user_logs"/*.log.[0-9]
copy_files "$bundle/logs/worker" "$worker_logs"/*.log "$worker_logs"/*.log.[0-9]

# The database: a consistent copy, then the password emptied and the file rebuilt, so that no page of the
# copy keeps the old value. A copy that still holds a password is not shipped.
if [ -f "$support/brix.db" ] && [ ! -L "$support/brix.db" ]; then
    (
        cd "$bundle" &&
            sqlite3 -batch -readonly "$support/brix.db" ".timeout 10000" ".backup brix.db" &&
            sqlite3 -batch brix.db "PRAGMA secure_delete = ON;" \
                "UPDATE System SET smtpPassword = '' WHERE smtpPassword IS NOT NULL;" "VACUUM;" &&
            [ "$(sqlite3 -batch brix.db "SELECT count(*) FROM System WHERE ifnull(smtpPassword, '') <> '';")" = 0 ]
    ) >/dev/null 2>&1 || rm -f "$bundle/brix.db" "$bundle/brix.db-journal"
fi

{
    echo "Created: $(date '+%Y-%m-%d %H:%M:%S %z')"
    echo "System: $(uname -srvmo 2>/dev/null || uname -a)"
    info="$(dirname "$0")/../Info.plist"
    if [ -f "$info" ]; then
        echo "Version: $(grep -A1 'CFBundleVersion' "$info" | sed -n 's:.*<string>\(.*\)</string>.*:\1:p')"
    fi
} >"$bundle/about.txt"

archive="$work/$name.tar.gz"
tar -czf "$archive" -C "$work" "$name" 2>/dev/null || exit 0

desktop=""
if command -v xdg-user-dir >/dev/null 2>&1; then
    desktop=$(xdg-user-dir DESKTOP 2>/dev/null)
fi
[ -n "$desktop" ] && [ -d "$desktop" ] || desktop="$HOME/Desktop"
[ -d "$desktop" ] || desktop="$HOME"

target="$desktop/$name.tar.gz"
[ -e "$target" ] && exit 0
mv -- "$archive" "$target" 2>/dev/null || exit 0
printf '%s\n' "$target"

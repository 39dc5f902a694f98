#!/bin/sh
# Prints one line that identifies this computer, in the form of a UUID; the backup worker names the host
# folder of the archive tree after its last segment. It is derived from the machine id, hashed with the
# program's name so that the machine id itself never lands on a backup disk, and stays the same across runs.
PATH=/usr/bin:/bin
export PATH

id=""
for f in /etc/machine-id /var/lib/dbus/machine-id; do
    if [ -r "$f" ]; then
        id=$(head -n 1 "$f")
        [ -n "$id" ] && break
    fi
done
[ -n "$id" ] || exit 0

hash=$(printf '%s' "tolvane-host:$id" | sha256sum | cut -c1-32)
printf '%s-%s-%s-%s-%s\n' "$(echo "$hash" | cut -c1-8)" "$(echo "$hash" | cut -c9-12)" \
    "$(echo "$hash" | cut -c13-16)" "$(echo "$hash" | cut -c17-20)" "$(echo "$hash" | cut -c21-32)" \
    | tr 'a-f' 'A-F'

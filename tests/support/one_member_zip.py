#!/usr/bin/python3
"""Writes a zip file that holds one plain file: the bytes of a given file followed by a number of zero
bytes, deflated. With a stated size, both headers of the member claim that size instead of the true one,
as a damaged or hostile zip does.

Usage: one_member_zip.py ZIP MEMBER CONTENT_FILE ZEROS [STATED_SIZE]
"""

import struct
import sys
import zipfile


def main():
    out, member, content, zeros = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    stated = int(sys.argv[5]) if len(sys.argv) > 5 else None
    info = zipfile.ZipInfo(member, date_time=(2024, 3, 1, 4, 5, 6))
    info.create_system = 3
    info.external_attr = 0o100644 << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, "w") as z, z.open(info, "w", force_zip64=False) as f:
        with open(content, "rb") as source:
            f.write(source.read())
        chunk = bytes(1 << 20)
        while zeros > 0:
            f.write(chunk[: min(zeros, len(chunk))])
            zeros -= min(zeros, len(chunk))
    if stated is None:
        return
    data = bytearray(open(out, "rb").read())
    struct.pack_into("<I", data, 22, stated)
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, stated)
    open(out, "wb").write(data)


if __name__ == "__main__":
    main()

"""python3 normalise_zip.py ARCHIVE.zip

Rewrites a .zip made by CPack so that its bytes depend on what it holds and
nothing of who made it, where or when: libarchive puts the builder's user
and group ids (extra field 0x7875) and the time as local time into every
entry. The rewrite has the entries in the order of their names, each with
the time of SOURCE_DATE_EPOCH as a time of UTC (when set; else the time the
entry had), a mode of 0755 or 0644 (0755 where anyone could execute it) and
no extra field, compressed at the highest level."""

import os
import sys
import time
import zipfile

UNIX = 3


def normalised(old, epoch):
    stamp = time.gmtime(epoch)[:6] if epoch is not None else old.date_time
    info = zipfile.ZipInfo(old.filename, stamp)
    info.create_system = UNIX
    if old.is_dir():
        mode = 0o040755
    else:
        mode = 0o100755 if (old.external_attr >> 16) & 0o111 else 0o100644
    info.external_attr = mode << 16 | (0x10 if old.is_dir() else 0)
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def normalise(path, epoch):
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info)) for info in source.infolist()]
    entries.sort(key=lambda entry: entry[0].filename)
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as target:
        for info, data in entries:
            target.writestr(normalised(info, epoch), data, compresslevel=9)
    os.replace(temporary, path)


if __name__ == "__main__":
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    normalise(sys.argv[1], int(epoch) if epoch else None)

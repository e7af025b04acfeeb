"""Unpacks one entry of a zip, for program_folder.sh.

    python3 unzip_entry.py ZIP FOLDER NAME...
    python3 unzip_entry.py --holds ZIP NAME

Unpacks the first of the entries NAME... that ZIP holds, matched exactly with
its path in the zip, into FOLDER/NAME and prints NAME. Nothing else of the zip
is unpacked, so no name in it can reach outside FOLDER, and the entry's CRC is
checked as it is read, so a download cut short or damaged is refused. An entry
larger than LARGEST_ENTRY is refused before anything is unpacked, by the size
the zip declares, and unpacking stops should it give more than that all the
same (a header that lies). The file keeps the entry's time stamp. On failure:
one line why and status 2, and nothing left in FOLDER.

With --holds it only tells by its status whether ZIP holds the entry NAME:
0 when it does, 1 when it does not; a zip that cannot be read is refused as
above.
"""

import os
import sys
import time
import zipfile

# Japan Post's lists unpack to 12 to 18 MB (the UTF-8 edition is the largest);
# 128 MiB leaves room for many years of growth, and keeps a zip of a few
# hundred kilobytes from filling the disk with gigabytes of nothing.
LARGEST_ENTRY = 128 << 20
CHUNK = 1 << 16


def refuse(reason):
    print(reason, file=sys.stderr)
    sys.exit(2)


def too_large(path, name):
    return (f"{name} in {path} unpacks to more than {LARGEST_ENTRY >> 20} MiB, far more than any "
            "postal list: give the zip as Japan Post publishes it")


def unpack(path, folder, names):
    with zipfile.ZipFile(path) as archive:
        held = [info.filename for info in archive.infolist()]
        name = next((name for name in names if name in held), None)
        if name is None:
            refuse(f"{path} holds no {' or '.join(names)}: give the zip as Japan Post publishes it")
        if held.count(name) > 1:
            refuse(f"{path} holds {name} more than once: give the zip as Japan Post publishes it")
        info = archive.getinfo(name)
        if info.file_size > LARGEST_ENTRY:
            refuse(too_large(path, name))
        target = os.path.join(folder, name)
        with archive.open(info) as entry, open(target, "xb") as out:
            try:
                written = 0
                while chunk := entry.read(CHUNK):
                    written += len(chunk)
                    if written > LARGEST_ENTRY:
                        refuse(too_large(path, name))
                    out.write(chunk)
            except BaseException:
                # Whatever stopped it (a bad CRC, a lying size, a full disk),
                # the file begun here goes: nothing half unpacked stays.
                out.close()
                os.remove(target)
                raise
    # A zip's time has no zone: it is local time, as unpackers take it.
    stamp = time.mktime(info.date_time + (0, 0, -1))
    os.utime(target, (stamp, stamp))
    return name


def holds(path, name):
    with zipfile.ZipFile(path) as archive:
        return name in archive.namelist()


def main():
    asking = sys.argv[1] == "--holds"
    path = sys.argv[2] if asking else sys.argv[1]
    try:
        if asking:
            sys.exit(0 if holds(path, sys.argv[3]) else 1)
        name = unpack(path, sys.argv[2], sys.argv[3:])
    except OSError as error:
        refuse(f"Cannot unpack {path}: {error.strerror or error}")
    except Exception as error:  # zipfile and its decompressors fail in many kinds
        refuse(f"{path} is cut short or damaged ({error}): download it again")
    print(name)


main()

#!/usr/bin/env python3
"""Writes the zip archives the package reader's tests open, made by Python's own zipfile module.

Usage: make_zip_fixtures.py OUTPUT_FOLDER
"""
import io
import os
import sys
import zipfile

CONFIG_A = b"client\nremote vpn-a.example 1194\n"
CONFIG_B = b"client\nremote vpn-b.example 1194\n" * 40


class Unseekable(io.RawIOBase):
    """A sink that cannot seek, so zipfile writes data descriptors after each entry."""

    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.buffer += data
        return len(data)


def write(folder, name, entries, comment=b""):
    with zipfile.ZipFile(os.path.join(folder, name), "w") as archive:
        archive.comment = comment
        for entry_name, data, method in entries:
            archive.writestr(zipfile.ZipInfo(entry_name), data, compress_type=method)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    stored, deflated = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    write(folder, "good.zip", [
        ("a.ovpn", CONFIG_A, stored),
        ("keys/b.conf", CONFIG_B, deflated),
        ("keys/", b"", stored),
        ("empty.txt", b"", deflated),
    ], comment=b"a package comment")
    # Python's own reader trips over this one; an end record is only taken where its comment fits.
    write(folder, "comment_signature.zip", [("a.ovpn", CONFIG_A, stored)],
          comment=b"PK\x05\x06 an end record signature inside the comment")
    write(folder, "stored.zip", [("a.ovpn", CONFIG_A, stored)])
    write(folder, "duplicates.zip", [
        ("one/a.ovpn", b"first", stored),
        ("b.ovpn", b"other", stored),
        ("two\\A.OVPN", b"second", deflated),
    ])
    write(folder, "traversal.zip", [
        ("..\\..\\evil.txt", b"outside?", stored),
        ("C:\\evil2.txt", b"rooted?", stored),
        ("/abs/evil3.txt", b"absolute?", stored),
    ])
    write(folder, "hostile_name.zip", [("a.ovpn", CONFIG_A, stored), ("keys/..", b"up", stored)])
    write(folder, "device_name.zip", [("a.ovpn", CONFIG_A, stored), ("x/con.txt", b"device", stored)])
    write(folder, "drive_name.zip", [("C:evil.txt", b"drive relative", stored)])

    sink = Unseekable()
    with zipfile.ZipFile(sink, "w", compression=deflated) as archive:
        archive.writestr("a.ovpn", CONFIG_A)
        archive.writestr("b.conf", CONFIG_B)
    with open(os.path.join(folder, "descriptor.zip"), "wb") as out:
        out.write(bytes(sink.buffer))

    # One deflated entry that unpacks to 65 MiB of zeros: too large, however small the archive.
    with zipfile.ZipFile(os.path.join(folder, "bomb.zip"), "w", compression=deflated) as archive:
        with archive.open("zeros.bin", "w") as entry:
            block = bytes(1024 * 1024)
            for _ in range(65):
                entry.write(block)
    write(folder, "many.zip", [("f%04d.txt" % i, b"", stored) for i in range(1001)])
    write(folder, "thousand.zip", [("f%04d.txt" % i, b"x", stored) for i in range(1000)])
    with open(os.path.join(folder, "not_a_zip.zip"), "wb") as out:
        out.write(b"client\nremote vpn.example 1194\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks a 32-bit build folder by reading its files, without running them:
every shipped program, library and payload piece has the machine type it
ships with, and the installer carries each piece under its resource id.

    check_pe.py BUILD32

Prints one line per failure and exits 1 when there is any."""
import struct
import sys
from pathlib import Path

I386, AMD64 = 0x14C, 0x8664
MACHINE_NAMES = {I386: "PE32 i386", AMD64: "PE32+ x86-64"}
OPTIONAL_MAGIC = {I386: 0x10B, AMD64: 0x20B}
LANGUAGE = 1028  # every installer resource is stored under this language

# What ships, by folder of the build: file name -> machine type.
SHIPPED = {
    "out": {
        "Calder.exe": I386,
        "Ostrel.exe": I386,
        "DLLQX_UsbAudio72xx_x32.dll": I386,
        "VirtualDevice72xx.dll": I386,
    },
    "payload": {
        "Kestin32.sys": I386,
        "Kestin64.sys": AMD64,
        "Quillon32.exe": I386,
        "Quillon64.exe": AMD64,
        "Calder.exe": I386,
        "Tollan.exe": I386,
        "Brisca.exe": I386,
        "BriscaSound.exe": I386,
    },
}

# The installer's resources: (type, id) -> the payload file it must hold
# (None: the update package, whose bytes are no program).
RESOURCES = {
    ("DRIVER", 102): "Kestin32.sys",
    ("DRIVER", 103): "Kestin64.sys",
    ("SERVICE", 105): "Quillon32.exe",
    ("SERVICE", 106): "Quillon64.exe",
    ("APP", 107): "Calder.exe",
    ("UNINSTALL", 108): "Tollan.exe",
    ("WINDOWPATCH", 110): None,
    ("APP", 111): "Brisca.exe",
    ("APP", 112): "BriscaSound.exe",
}


class PeError(Exception):
    pass


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def pe_headers(data):
    """(machine, optional-header magic, sections, data-directory offset) of a PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise PeError("no MZ header")
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE header")
    machine = u16(data, pe + 4)
    sections = u16(data, pe + 6)
    optional_size = u16(data, pe + 20)
    optional = pe + 24
    magic = u16(data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    table = optional + optional_size
    rows = []
    for i in range(sections):
        at = table + 40 * i
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, at + 8)
        rows.append((virtual_address, max(virtual_size, raw_size), raw_pointer))
    return machine, magic, rows, directories


def machine_of(data):
    machine, magic, _, _ = pe_headers(data)
    if magic != OPTIONAL_MAGIC.get(machine):
        raise PeError(f"machine {machine:#x} with optional header {magic:#x}")
    return machine


def resources(data):
    """{(type, id, language): bytes} of a PE image's resource section."""
    _, _, sections, directories = pe_headers(data)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rva == 0:
        return {}

    def offset(address):
        for virtual_address, length, raw_pointer in sections:
            if virtual_address <= address < virtual_address + length:
                return raw_pointer + address - virtual_address
        raise PeError(f"address {address:#x} outside every section")

    base = offset(rva)

    def entries(directory):
        named, numbered = u16(data, directory + 12), u16(data, directory + 14)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                key = data[at + 2:at + 2 + 2 * u16(data, at)].decode("utf-16-le")
            else:
                key = name
            yield key, target

    found = {}
    for kind, types in entries(base):
        for ident, ids in entries(base + (types & 0x7FFFFFFF)):
            for language, leaf in entries(base + (ids & 0x7FFFFFFF)):
                data_rva, data_size = struct.unpack_from("<II", data, base + leaf)
                at = offset(data_rva)
                found[(kind, ident, language)] = data[at:at + data_size]
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1])
    failures = []
    checked = 0

    for folder, files in SHIPPED.items():
        for name, expected in files.items():
            path = build / folder / name
            try:
                machine = machine_of(path.read_bytes())
            except (OSError, PeError, struct.error) as error:
                failures.append(f"{path}: not a readable program ({error})")
                continue
            checked += 1
            if machine != expected:
                failures.append(f"{path}: {MACHINE_NAMES.get(machine, hex(machine))}, "
                                f"ships as {MACHINE_NAMES[expected]}")

    installer = build / "out" / "Ostrel.exe"
    try:
        carried = resources(installer.read_bytes())
    except (OSError, PeError, struct.error) as error:
        failures.append(f"{installer}: resources unreadable ({error})")
        carried = {}
    for (kind, ident), piece in RESOURCES.items():
        held = carried.get((kind, ident, LANGUAGE))
        if held is None:
            others = [key for key in carried if key[:2] == (kind, ident)]
            where = f" (found under language {others[0][2]})" if others else ""
            failures.append(f"{installer}: no resource {kind} {ident} under language {LANGUAGE}{where}")
            continue
        checked += 1
        if piece is None:
            if not held:
                failures.append(f"{installer}: resource {kind} {ident} is empty")
            continue
        if held != (build / "payload" / piece).read_bytes():
            failures.append(f"{installer}: resource {kind} {ident} does not hold payload/{piece}")
        try:
            machine = machine_of(held)
        except (PeError, struct.error) as error:
            failures.append(f"{installer}: resource {kind} {ident} is no program ({error})")
            continue
        expected = SHIPPED["payload"][piece]
        if machine != expected:
            failures.append(f"{installer}: resource {kind} {ident} ({piece}) is "
                            f"{MACHINE_NAMES.get(machine, hex(machine))}, must be {MACHINE_NAMES[expected]}")

    for failure in failures:
        print(f"check_pe: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_pe: {checked} files and installer resources have the machine type and resource id they ship with")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks a build folder by reading its files, without running them: every
shipped program, library and payload piece has the machine type it ships
with, the installer carries each piece under its resource id, and every
program's embedded manifest names the program's own architecture (a 64-bit
program that asks for the x86 common controls gets none of them), and every
delay-loaded function of Calder points at its loading stub until its first
call.

    check_pe.py [--arch i686|x86_64] BUILD

--arch is the architecture of the build's toolchain (default i686, the
shipped build): the pieces built with it have its machine type, the ones
built apart (the 32- and 64-bit drivers, the 64-bit service) keep theirs.
Prints one line per failure and exits 1 when there is any."""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

I386, AMD64 = 0x14C, 0x8664
MACHINE_NAMES = {I386: "PE32 i386", AMD64: "PE32+ x86-64"}
OPTIONAL_MAGIC = {I386: 0x10B, AMD64: 0x20B}
TOOLCHAINS = {"i686": I386, "x86_64": AMD64}
# processorArchitecture in a manifest, by machine type.
MANIFEST_ARCH = {I386: "x86", AMD64: "amd64"}
RT_MANIFEST = 24
LANGUAGE = 1028  # every installer resource is stored under this language

TOOLCHAIN = "toolchain"  # built with the build's own toolchain
# What ships, by folder of the build: file name -> machine type.
SHIPPED = {
    "out": {
        "Calder.exe": TOOLCHAIN,
        "Ostrel.exe": TOOLCHAIN,
        "DLLQX_UsbAudio72xx_x32.dll": TOOLCHAIN,
        "VirtualDevice72xx.dll": TOOLCHAIN,
    },
    "payload": {
        "Kestin32.sys": I386,
        "Kestin64.sys": AMD64,
        "Quillon32.exe": TOOLCHAIN,
        "Quillon64.exe": AMD64,
        "Calder.exe": TOOLCHAIN,
        "Tollan.exe": TOOLCHAIN,
        "Brisca.exe": TOOLCHAIN,
        "BriscaSound.exe": TOOLCHAIN,
    },
}
# The programs that ship with a manifest (resource 1 of type 24), for the
# common controls 6 and the execution level they ask for.
MANIFESTED = [("out", "Calder.exe"), ("out", "Ostrel.exe"), ("payload", "Calder.exe")]
# Where the manifests of every other program are looked for as well.
PROGRAM_GLOBS = [("out", "*.exe"), ("out", "*.dll"),
                 ("payload", "**/*.exe"), ("payload", "**/*.dll"), ("payload", "**/*.sys")]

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


def manifest_faults(where, data, machine):
    """What is wrong with the embedded manifests of a program of that machine
    type: every assemblyIdentity (its own and each dependency's) that names a
    processorArchitecture must name the program's."""
    faults = []
    own = MANIFEST_ARCH.get(machine)
    for (kind, ident, language), text in sorted(resources(data).items(), key=str):
        if kind != RT_MANIFEST:
            continue
        label = f"{where}: manifest {ident}"
        try:
            root = ElementTree.fromstring(text)
        except ElementTree.ParseError as error:
            faults.append(f"{label} is no XML ({error})")
            continue
        for identity in root.iter():
            if not identity.tag.endswith("assemblyIdentity"):
                continue
            arch = identity.get("processorArchitecture")
            if arch is not None and arch != own:
                faults.append(f"{label} names processorArchitecture=\"{arch}\" for "
                              f"{identity.get('name')}: the program is "
                              f"{MACHINE_NAMES.get(machine, hex(machine))}, which must name \"{own}\"")
    return faults


# Programs linked with delay-loaded system libraries (cmake/DelayImports.cmake).
DELAY_LOADED = [("out", "Calder.exe"), ("payload", "Calder.exe")]
IMAGE_SCN_MEM_EXECUTE = 0x20000000


def delay_import_faults(where, data):
    """What is wrong with the delay-load tables of a program: until its first
    call, each delayed function's address slot must point at the function's
    loading stub in the program's code. A null slot sends that first call to
    address 0. The tables are found by their descriptors' symbols
    (__DELAY_IMPORT_DESCRIPTOR_*), so the program must keep its symbols; one
    that has none, or no descriptor, is a fault as well."""
    pe = u32(data, 0x3C)
    symbols_at, symbol_count = struct.unpack_from("<II", data, pe + 12)
    _, magic, sections, _ = pe_headers(data)
    optional = pe + 24
    wide = magic == 0x20B
    image_base = struct.unpack_from("<Q", data, optional + 24)[0] if wide else u32(data, optional + 28)
    table = optional + u16(data, pe + 20)
    executable = []
    for i in range(len(sections)):
        virtual_address, length, _ = sections[i]
        if u32(data, table + 40 * i + 36) & IMAGE_SCN_MEM_EXECUTE:
            executable.append((virtual_address, virtual_address + length))

    def offset(address):
        for virtual_address, length, raw_pointer in sections:
            if virtual_address <= address < virtual_address + length:
                return raw_pointer + address - virtual_address
        raise PeError(f"address {address:#x} outside every section")

    if symbols_at == 0 or symbol_count == 0:
        return [f"{where}: no symbol table, so its delay-load tables cannot be found"]
    strings = symbols_at + 18 * symbol_count
    descriptors = []
    i = 0
    while i < symbol_count:
        at = symbols_at + 18 * i
        raw_name, value, section = data[at:at + 8], u32(data, at + 8), struct.unpack_from("<h", data, at + 12)[0]
        if raw_name[:4] == b"\0\0\0\0":
            start = strings + u32(data, at + 4)
            name = data[start:data.index(b"\0", start)].decode("latin-1")
        else:
            name = raw_name.rstrip(b"\0").decode("latin-1")
        if name.startswith("__DELAY_IMPORT_DESCRIPTOR_") and 0 < section <= len(sections):
            descriptors.append((name, sections[section - 1][0] + value))
        i += 1 + data[at + 17]
    if not descriptors:
        return [f"{where}: no delay-load descriptor among its symbols"]
    faults = []
    size = 8 if wide else 4
    for name, rva in descriptors:
        attributes, dll_name, _, iat, names = struct.unpack_from("<IIIII", data, offset(rva))
        start = offset(dll_name)
        dll = data[start:data.index(b"\0", start)].decode("latin-1")
        slot = 0
        while True:
            entry = int.from_bytes(data[offset(names + size * slot):][:size], "little")
            if entry == 0:
                break
            target = int.from_bytes(data[offset(iat + size * slot):][:size], "little") - image_base
            if not any(low <= target < high for low, high in executable):
                faults.append(f"{where}: delayed import {slot} of {dll} points at {target + image_base:#x}, "
                              f"not at its loading stub in the program's code: its first call would crash")
            slot += 1
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", choices=sorted(TOOLCHAINS), default="i686")
    parser.add_argument("build")
    arguments = parser.parse_args()
    build = Path(arguments.build)
    toolchain = TOOLCHAINS[arguments.arch]
    failures = []
    checked = 0

    def shipped_machine(folder, name):
        expected = SHIPPED[folder][name]
        return toolchain if expected == TOOLCHAIN else expected

    for folder, files in SHIPPED.items():
        for name in files:
            expected = shipped_machine(folder, name)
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
        expected = shipped_machine("payload", piece)
        failures.extend(manifest_faults(f"{installer}: resource {kind} {ident} ({piece})", held, machine))
        if machine != expected:
            failures.append(f"{installer}: resource {kind} {ident} ({piece}) is "
                            f"{MACHINE_NAMES.get(machine, hex(machine))}, must be {MACHINE_NAMES[expected]}")

    for folder, name in MANIFESTED:
        path = build / folder / name
        try:
            held = resources(path.read_bytes())
        except (OSError, PeError, struct.error) as error:
            failures.append(f"{path}: resources unreadable ({error})")
            continue
        if not any(kind == RT_MANIFEST and ident == 1 for kind, ident, _ in held):
            failures.append(f"{path}: no manifest (resource 1 of type {RT_MANIFEST})")

    for folder, name in DELAY_LOADED:
        path = build / folder / name
        try:
            failures.extend(delay_import_faults(path, path.read_bytes()))
        except (OSError, PeError, struct.error, ValueError) as error:
            failures.append(f"{path}: delay-load tables unreadable ({error})")

    manifests = 0
    programs = sorted({path for folder, pattern in PROGRAM_GLOBS for path in (build / folder).glob(pattern)})
    for path in programs:
        try:
            data = path.read_bytes()
            machine = machine_of(data)
            faults = manifest_faults(path, data, machine)
            manifests += any(kind == RT_MANIFEST for kind, _, _ in resources(data))
        except (OSError, PeError, struct.error) as error:
            failures.append(f"{path}: not a readable program ({error})")
            continue
        failures.extend(faults)

    for failure in failures:
        print(f"check_pe: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_pe: {checked} files and installer resources have the machine type and resource id they ship "
              f"with ({arguments.arch} build); the manifests of {manifests} of {len(programs)} programs name "
              f"their own architecture")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Which manylinux tag each wheel got, and why: the newest symbol versions its extensions need.

Usage: python wheel_report.py WHEEL...  (needs pyelftools, which auditwheel brings)

For every wheel, prints the tag in its name and, per system library, the newest version its
extension modules require, with the symbols that require it: those set the manylinux tag. Fails
when a wheel lacks one of the two extension modules, or carries libraries grafted in by auditwheel
(everything the modules need is on the manylinux list of system libraries).
"""

from __future__ import annotations

import io
import re
import sys
import zipfile
from collections import defaultdict
from pathlib import PurePosixPath

from elftools.elf.elffile import ELFFile
from elftools.elf.gnuversions import GNUVerNeedSection, GNUVerSymSection

MODULES = {
    "facetry": re.compile(r"facetry\.[^/]*\.so"),
    "facetry_analysis._engine": re.compile(r"facetry_analysis/_engine\.[^/]*\.so"),
}


def version_key(name: str) -> tuple:
    return tuple(int(part) for part in re.findall(r"\d+", name))


def required_versions(elf_bytes: bytes) -> dict[str, dict[str, set[str]]]:
    """library -> version -> the undefined symbols bound to that version."""
    elf = ELFFile(io.BytesIO(elf_bytes))
    index_to_need: dict[int, tuple[str, str]] = {}
    for section in elf.iter_sections():
        if isinstance(section, GNUVerNeedSection):
            for need, auxiliaries in section.iter_versions():
                for aux in auxiliaries:
                    index_to_need[aux.entry["vna_other"]] = (need.name, aux.name)
    needed: dict[str, dict[str, set[str]]] = defaultdict(lambda: defaultdict(set))
    versym = next((s for s in elf.iter_sections() if isinstance(s, GNUVerSymSection)), None)
    dynsym = elf.get_section_by_name(".dynsym")
    if versym is None or dynsym is None:
        return needed
    for number, symbol in enumerate(dynsym.iter_symbols()):
        if symbol["st_shndx"] != "SHN_UNDEF" or not symbol.name:
            continue
        index = versym.get_symbol(number)["ndx"]
        if isinstance(index, int) and index & 0x7FFF in index_to_need:
            library, version = index_to_need[index & 0x7FFF]
            needed[library][version].add(symbol.name)
    return needed


def report(wheel: str) -> list[str]:
    problems = []
    name = PurePosixPath(wheel).name
    print(f"{name}\n  tag: {name[:-4].split('-')[-1]}")
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        for module, pattern in MODULES.items():
            if not any(pattern.fullmatch(entry) for entry in names):
                problems.append(f"{name}: no {module} extension module")
        grafted = sorted({entry.split("/")[0] for entry in names if ".libs/" in entry})
        if grafted:
            problems.append(f"{name}: libraries grafted in by auditwheel: {', '.join(grafted)}")
        newest: dict[str, tuple[str, set[str]]] = {}
        for entry in names:
            if not entry.endswith(".so"):
                continue
            for library, versions in required_versions(archive.read(entry)).items():
                for version, symbols in versions.items():
                    family = version.rstrip("0123456789.")
                    key = f"{library} {family}"
                    if key not in newest or version_key(version) > version_key(newest[key][0]):
                        newest[key] = (version, set(symbols))
                    elif version == newest[key][0]:
                        newest[key][1].update(symbols)
    for key, (version, symbols) in sorted(newest.items()):
        shown = ", ".join(sorted(symbols)[:4]) + (" ..." if len(symbols) > 4 else "")
        print(f"  {key.split()[0]}: {version} ({shown})")
    return problems


def main(wheels: list[str]) -> int:
    problems = [problem for wheel in wheels for problem in report(wheel)]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems or not wheels else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

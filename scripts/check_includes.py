#!/usr/bin/env python3
"""Fails when a C++ include runs back up the layers.

    python3 scripts/check_includes.py

Every `#include "..."` of the C++ sources is resolved the way the compiler
finds it (beside the including file, then the folder's own include/ and src/,
then the public include/ of every other top folder), and the file it names is
placed in its top folder. A folder may include only itself and the folders
below it:

    core <- docx, pptx, xlsx <- markdown <- pdf <- convert <- python
    core <- patch <- python

tests/, fuzz/ and bench/ may include anything. Inside pdf/ the stages run the
same one way, in the order of PDF_STAGES. Prints each include that breaks the
order and exits 1 when there is one."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# Each folder with the folders it includes directly; what those include it
# may include too.
LAYERS = {
    "core": set(),
    "docx": {"core"},
    "pptx": {"core"},
    "xlsx": {"core"},
    "markdown": {"docx", "pptx", "xlsx"},
    "pdf": {"markdown"},
    "convert": {"pdf"},
    "patch": {"core"},
    "python": {"convert", "patch"},
}

# The stages of pdf/ (src/<stage>/ and include/pdf/<stage>/), first to last:
# a stage includes only itself and the stages before it.
PDF_STAGES = [
    "text", "reader", "cmap", "encodings", "fonts", "load", "content", "layout", "structure", "tables", "writer", "pipeline",
]

def below(folder):
    """The folders `folder` may include, itself among them."""
    allowed, pending = {folder}, [folder]
    while pending:
        for lower in LAYERS[pending.pop()]:
            if lower not in allowed:
                allowed.add(lower)
                pending.append(lower)
    return allowed


def sources():
    """The C++ files of the layered folders (tests/, fuzz/ and bench/ are not
    read: they may include anything)."""
    for folder in sorted(LAYERS):
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def resolve(including, name):
    """The file an include names, or None when it is none of the tree's (a
    library header written with quotes)."""
    folder = ROOT / including.relative_to(ROOT).parts[0]
    candidates = [including.parent / name, folder / "include" / name, folder / "src" / name]
    candidates += sorted(top / "include" / name for top in ROOT.iterdir() if top.name in LAYERS)
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve().relative_to(ROOT)
    return None


def pdf_stage(relative):
    """The stage of a file of pdf/, or None for one outside the stages."""
    parts = relative.parts
    if parts[1] == "src" and len(parts) > 3:
        return parts[2]
    if parts[1:3] == ("include", "pdf") and len(parts) > 4:
        return parts[3]
    return None


def faults_of(path):
    relative = path.relative_to(ROOT)
    folder = relative.parts[0]
    faults = []
    for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
        target = resolve(path, name)
        if target is None:
            continue
        target_folder = target.parts[0]
        if target_folder not in below(folder):
            faults.append(f"{relative}: includes {target} ({folder} may not include {target_folder})")
        elif folder == "pdf" == target_folder:
            faults += stage_faults(relative, target)
    return faults


def stage_faults(relative, target):
    source_stage, target_stage = pdf_stage(relative), pdf_stage(target)
    if source_stage is None or target_stage is None:
        return []
    for stage in (source_stage, target_stage):
        if stage not in PDF_STAGES:
            return [f"{relative}: pdf stage {stage!r} is not in PDF_STAGES of scripts/check_includes.py"]
    if PDF_STAGES.index(target_stage) <= PDF_STAGES.index(source_stage):
        return []
    return [f"{relative}: includes {target} (pdf stage {source_stage} comes before {target_stage})"]


def main():
    faults = []
    for path in sources():
        faults += faults_of(path)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

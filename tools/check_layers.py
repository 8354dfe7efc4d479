#!/usr/bin/env python3
"""Checks that the folders of src/ include each other only downwards.

A file may include headers of its own folder and of folders of a lower layer; anything else (an
upward or sideways include, hence any cycle) is listed and the check fails.
"""
import pathlib
import re
import sys

LAYERS = {
    "base": 0,
    "db": 1, "box": 1, "documents": 1,
    "import": 2, "load": 2, "profiles": 2,
    "handoff": 3,
    "ui": 4,
    "app": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(src: pathlib.Path) -> int:
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in LAYERS:
            faults.append(f"{path}: folder {folder} has no layer in tools/check_layers.py")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target.endswith(".moc"):
                continue
            parts = target.split("/")
            if len(parts) < 2 or parts[0] not in LAYERS:
                faults.append(f"{path}: include \"{target}\" is not a path from src/")
            elif parts[0] != folder and LAYERS[parts[0]] >= LAYERS[folder]:
                faults.append(f"{path}: {folder} may not include \"{target}\"")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))

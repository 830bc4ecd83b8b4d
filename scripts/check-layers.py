#!/usr/bin/env python3
"""The include graph of src/ by folder, and a check that every arrow points down.

Includes are by bare file name (the build puts every folder on the include path), so an include is
charged to the folder that holds the header. Tests are not counted: they may reach any layer.

  scripts/check-layers.py          prints the count per pair of folders, fails on an upward include
  scripts/check-layers.py --graph  prints the count per pair only
"""
import collections
import os
import re
import sys

# Bottom first. A folder may include its own headers and those of any folder in a lower layer;
# folders on the same layer do not include each other.
LAYERS = [
    ["core"],
    ["win"],
    ["shell"],
    ["connection", "network"],
    ["account"],
    ["tray"],
    ["app"],
]

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folders():
    return sorted(d for d in os.listdir(ROOT) if os.path.isdir(os.path.join(ROOT, d)))


def graph():
    owner = {}
    for folder in folders():
        for name in os.listdir(os.path.join(ROOT, folder)):
            if name.endswith(".h"):
                owner[name] = folder
    counts = collections.Counter()
    lines = collections.defaultdict(list)
    for folder in folders():
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(ROOT, folder, name), encoding="utf-8", errors="replace") as f:
                for header in INCLUDE.findall(f.read()):
                    target = owner.get(os.path.basename(header))
                    if target is None or target == folder:
                        continue  # resources, or the folder's own
                    counts[(folder, target)] += 1
                    lines[(folder, target)].append(f"src/{folder}/{name}: {header}")
    return counts, lines


def main():
    layer_of = {folder: level for level, group in enumerate(LAYERS) for folder in group}
    counts, lines = graph()
    for (source, target), count in sorted(counts.items()):
        print(f"{source:>10} -> {target:<10} {count}")
    if "--graph" in sys.argv:
        return 0
    faults = []
    for folder in folders():
        if folder not in layer_of:
            faults.append(f"src/{folder} is in no layer: add it to LAYERS in {os.path.basename(__file__)}")
    for (source, target), _ in sorted(counts.items()):
        if source in layer_of and target in layer_of and layer_of[target] >= layer_of[source]:
            faults.extend(f"{line} points up or sideways ({source} -> {target})" for line in lines[(source, target)])
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

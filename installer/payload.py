#!/usr/bin/env python3
"""Writes the resource script that carries the kit inside the installer.

payload.py OUT_DIR APP_DIR ICON PYTHON_EXE

OUT_DIR/payload.rc names every file of APP_DIR (the carried tree "payload/app"), the
icon and the Python installer as RCDATA, with an index resource that maps each file's
resource id to its path. The kit should hold eight files; while some are still to be
built, the build carries what there is and names what is missing.
"""
import os
import sys

KIT = ["LICENZIYA.txt", "README.txt", "index.html", "razreshit-v-brandmauere.bat",
       "server.py", "shablon-zayavki.xlsx", "start.bat", "start.command"]
INDEX, ICON, PYTHON, FIRST = 200, 201, 202, 210


def rc_path(p):
    return '"' + os.path.abspath(p).replace("\\", "/") + '"'


def main():
    out_dir, app_dir, icon, python = sys.argv[1:5]
    files = []
    for root, dirs, names in os.walk(app_dir):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(root, name)
            files.append((full, "payload/app/" + os.path.relpath(full, app_dir).replace(os.sep, "/")))
    missing = [k for k in KIT if not os.path.isfile(os.path.join(app_dir, k))]
    for k in missing:
        print(f"installer: the kit lacks {k}; this build carries what there is", file=sys.stderr)
    for need in (icon, python):
        if not os.path.isfile(need):
            sys.exit(f"installer: {need} is missing")
    os.makedirs(out_dir, exist_ok=True)
    index = "".join(f"{FIRST + i} {path}\n" for i, (_, path) in enumerate(files))
    with open(os.path.join(out_dir, "payload-index.txt"), "w", newline="\n") as f:
        f.write(index)
    lines = [f"{INDEX} RCDATA {rc_path(os.path.join(out_dir, 'payload-index.txt'))}",
             f"{ICON} RCDATA {rc_path(icon)}",
             f"{PYTHON} RCDATA {rc_path(python)}"]
    lines += [f"{FIRST + i} RCDATA {rc_path(full)}" for i, (full, _) in enumerate(files)]
    with open(os.path.join(out_dir, "payload.rc"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

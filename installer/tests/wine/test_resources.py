"""The installer's resources as Windows reads them, and the release build's refusals."""
import struct
import subprocess
import xml.etree.ElementTree as ET

import pytest

from winerun import EXE, ROOT

STRINGS = {"CompanyName": "Квендарь", "FileDescription": "Установка: Тавлора", "FileVersion": "2026.12",
           "ProductName": "Тавлора", "ProductVersion": "2026.12",
           "OriginalFilename": "Ustanovka-Tavlora.exe"}


def resource(rtype, name=1):
    r = subprocess.run(["wrestool", "-x", "--raw", f"--type={rtype}", f"--name={name}", str(EXE)],
                       capture_output=True, check=True, timeout=60)
    assert r.stdout, f"no resource {rtype}/{name}"
    return r.stdout


def test_icon_group_holds_seven_sizes():
    group = resource(14)
    _, kind, count = struct.unpack_from("<HHH", group)
    assert (kind, count) == (1, 7)
    sizes, bits = [], set()
    for i in range(count):
        w, h, _, _, _, bpp, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        sizes.append(w or 256)
        bits.add(bpp)
        image = resource(3, ident)
        assert len(image) == size
        assert image[:8] == b"\x89PNG\r\n\x1a\n"
        assert struct.unpack(">II", image[16:24]) == (w or 256, h or 256)
    assert sorted(sizes) == [16, 24, 32, 48, 64, 128, 256]
    assert bits == {32}


def walk(block, off=0):
    """Yields (key, value bytes, children) of one VS_VERSIONINFO-style node."""
    length, vlen, vtype = struct.unpack_from("<HHH", block, off)
    end = off + length
    k = off + 6
    key_end = k
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[k:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    vbytes = vlen * 2 if vtype == 1 else vlen
    value = block[p:p + vbytes]
    p = (p + vbytes + 3) & ~3
    children = []
    while p < end:
        child = walk(block, p)
        children.append(child)
        p = (p + child[3] + 3) & ~3
    return key, value, children, length


def test_version_resource():
    key, fixed, children, _ = walk(resource(16))
    assert key == "VS_VERSION_INFO"
    sig, _, fvms, fvls, pvms, pvls, mask, flags, os_, ftype, _ = struct.unpack_from("<11I", fixed)
    assert sig == 0xFEEF04BD
    assert (fvms >> 16, fvms & 0xFFFF, fvls >> 16, fvls & 0xFFFF) == (2026, 12, 0, 0)
    assert (pvms, pvls) == (fvms, fvls)
    assert (flags, os_, ftype) == (0, 0x4, 0x1)
    info = {c[0]: c for c in children}
    (table,) = info["StringFileInfo"][2]
    assert table[0] == "041904B0"
    values = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in table[2]}
    assert values == STRINGS
    (translation,) = info["VarFileInfo"][2]
    assert struct.unpack("<HH", translation[1]) == (0x0419, 0x04B0)


def test_manifest():
    ns = {"a": "urn:schemas-microsoft-com:asm.v1", "s": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1"}
    root = ET.fromstring(resource(24))
    ident = root.find("a:assemblyIdentity", ns).attrib
    assert ident == {"type": "win32", "name": "Tavlora.Setup", "processorArchitecture": "amd64",
                     "version": "2026.12.0.0"}
    assert root.find("a:description", ns).text == "Установка: Тавлора"
    level = root.find(".//s:requestedExecutionLevel", ns).attrib
    assert level == {"level": "asInvoker", "uiAccess": "false"}
    assert [e.get("Id") for e in root.findall(".//c:supportedOS", ns)] == ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]
    dep = root.find("a:dependency/a:dependentAssembly/a:assemblyIdentity", ns).attrib
    assert dep == {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                   "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}


def test_carried_kit_matches_the_payload():
    index = resource(10, 200).decode()
    carried = {}
    for line in index.splitlines():
        ident, path = line.split(" ", 1)
        carried[path] = resource(10, int(ident))
    payload = ROOT / "installer/payload/app"
    assert carried == {"payload/app/" + p.name: p.read_bytes() for p in payload.iterdir()}
    assert resource(10, 201) == (ROOT / "build/app.ico").read_bytes()
    # the test build carries our stand-in, never a real Python installer
    assert resource(10, 202) == (ROOT / "build/installer/test/python-standin.exe").read_bytes()


@pytest.mark.parametrize("args,says", [
    ([], "make installer PYTHON_INSTALLER=/path/python-3.15.2-amd64.exe"),
    (["PYTHON_INSTALLER=/nonexistent/python-3.15.2-amd64.exe"], "does not exist"),
    (["PYTHON_INSTALLER=" + str(EXE)], "python-3.15.2-amd64.exe has 37694360 bytes"),
])
def test_release_build_refuses_without_the_python_installer(args, says):
    r = subprocess.run(["make", "--no-print-directory", "-C", str(ROOT), "installer"] + args,
                       capture_output=True, timeout=60)
    assert r.returncode != 0
    assert says in r.stdout.decode() + r.stderr.decode()

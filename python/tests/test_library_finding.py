"""Which library the package loads: on Windows the DLL of the interpreter's
width (TOLVARIC_LIBRARY, the package's bin/x86 or bin/x64, the system's
search), and a clear refusal of the other width; elsewhere the variable or
the system. Runs on any system, with DLL headers of the test's own."""
import os
import struct

import pytest

import tolvaric

MACHINES = {"x86": 0x014C, "x64": 0x8664}


def fake_dll(path, arch):
    """The start of a Windows DLL: the DOS header pointing at a PE header
    with the machine field of `arch`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    head = bytearray(0x80)
    head[:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x40)
    head[0x40:0x46] = b"PE\0\0" + struct.pack("<H", MACHINES[arch])
    with open(path, "wb") as f:
        f.write(bytes(head))
    return path


@pytest.fixture
def package(tmp_path):
    """A package folder with both libraries bundled for both widths."""
    for arch in MACHINES:
        for name in ("tolvaric", "tolvaric_image"):
            fake_dll(str(tmp_path / "bin" / arch / (name + ".dll")), arch)
    return tmp_path


def find(package_dir, bits, environ=None, system=None, platform="win32", name="tolvaric"):
    variable = "TOLVARIC_IMAGE_LIBRARY" if name == "tolvaric_image" else "TOLVARIC_LIBRARY"
    return tolvaric._find_library(name, variable, (environ or {}).get(variable), platform=platform, bits=bits,
                                  package_dir=str(package_dir), find_library=lambda _: system)


@pytest.mark.parametrize("bits, arch", [(64, "x64"), (32, "x86")])
@pytest.mark.parametrize("name", ["tolvaric", "tolvaric_image"])
def test_windows_takes_the_bundled_dll_of_its_own_width(package, bits, arch, name):
    assert find(package, bits, name=name) == str(package / "bin" / arch / (name + ".dll"))


def test_windows_variable_comes_first_and_is_checked(package, tmp_path):
    own = fake_dll(str(tmp_path / "mine" / "tolvaric.dll"), "x64")
    assert find(package, 64, environ={"TOLVARIC_LIBRARY": own}) == own
    other = fake_dll(str(tmp_path / "old" / "tolvaric.dll"), "x86")
    with pytest.raises(OSError) as error:
        find(package, 64, environ={"TOLVARIC_LIBRARY": other})
    assert "(from TOLVARIC_LIBRARY) is built for x86, but this Python is 64-bit and needs the x64 tolvaric.dll" in str(error.value)
    with pytest.raises(OSError) as error:
        find(package, 64, environ={"TOLVARIC_IMAGE_LIBRARY": other}, name="tolvaric_image")
    assert "(from TOLVARIC_IMAGE_LIBRARY) is built for x86" in str(error.value)
    assert "needs the x64 tolvaric_image.dll" in str(error.value)


@pytest.mark.parametrize("bits, present, message", [
    # Only the other width bundled, nothing on the system's path.
    (64, "x86", "is built for x86, but this Python is 64-bit and needs the x64"),
    (32, "x64", "is built for x64, but this Python is 32-bit and needs the x86"),
    # Nothing at all: says where to put it.
    (64, None, "the 64-bit tolvaric.dll (x64) was not found: put it in"),
])
def test_windows_without_its_own_width_says_which_it_needs(tmp_path, bits, present, message):
    if present:
        fake_dll(str(tmp_path / "bin" / present / "tolvaric.dll"), present)
    with pytest.raises(OSError) as error:
        find(tmp_path, bits)
    assert message in str(error.value)


def test_windows_system_search_is_checked_too(tmp_path):
    system = fake_dll(str(tmp_path / "system32" / "tolvaric.dll"), "x86")
    with pytest.raises(OSError) as error:
        find(tmp_path / "package", 64, system=system)
    assert "(from the system's search) is built for x86" in str(error.value)
    assert find(tmp_path / "package", 32, system=system) == system


@pytest.mark.parametrize("content", [b"", b"MZ", b"not a library at all" * 10, b"MZ" + b"\0" * 58 + b"\xff\xff\xff\x7f"])
def test_windows_refuses_what_is_not_a_dll(tmp_path, content):
    path = tmp_path / "tolvaric.dll"
    path.write_bytes(content)
    with pytest.raises(OSError) as error:
        find(tmp_path, 64, environ={"TOLVARIC_LIBRARY": str(path)})
    assert "is not a Windows DLL" in str(error.value)


def test_elsewhere_the_variable_or_the_system(package):
    assert find(package, 64, environ={"TOLVARIC_LIBRARY": "/opt/lib/libtolvaric.so"}, system="libtolvaric.so.1",
                platform="linux") == "/opt/lib/libtolvaric.so"
    assert find(package, 64, system="libtolvaric.so.1", platform="linux") == "libtolvaric.so.1"
    with pytest.raises(OSError, match="the tolvaric library was not found: set TOLVARIC_LIBRARY"):
        find(package, 64, platform="linux")
    with pytest.raises(OSError, match="the tolvaric picture library was not found: set TOLVARIC_IMAGE_LIBRARY"):
        find(package, 64, platform="linux", name="tolvaric_image")

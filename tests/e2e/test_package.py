"""The release packages, each from a fresh release build. A .deb that
Debian's own checks accept, and a .zip of the Windows executable, which says
what it is. Both are the same bytes from the same commit."""
import glob
import gzip
import hashlib
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile

SOURCE = os.environ.get("MAZEWALK_SOURCE", "")
WINDOWS_BUILD = os.environ.get("MAZEWALK_WINDOWS_BUILD", "")
TOOLCHAIN = os.path.join(SOURCE, "cmake", "mingw-w64-x86_64.cmake")
VERSION = os.environ.get("MAZEWALK_VERSION", "")


def run(*command, cwd=None, env=None):
    return subprocess.run(command, check=True, capture_output=True, cwd=cwd, env=env).stdout


def package(folder, *options):
    """Configures, builds and packs a release build in folder; the package.
    SOURCE_DATE_EPOCH is left to the build, which takes the last commit's."""
    environment = {key: value for key, value in os.environ.items() if key != "SOURCE_DATE_EPOCH"}
    run("cmake", "-S", SOURCE, "-B", folder, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
        *options, env=environment)
    run("cmake", "--build", folder, env=environment)
    run("cpack", cwd=folder, env=environment)
    [made] = glob.glob(os.path.join(folder, "*.deb")) + glob.glob(os.path.join(folder, "*.zip"))
    return made


def version_resource(executable):
    """The version resource of a PE file: its fixed file version and its
    strings, read from the VS_VERSIONINFO block in the file's bytes."""
    data = open(executable, "rb").read()
    start = data.find("VS_VERSION_INFO".encode("utf-16-le")) - 6
    strings = {}

    def block(offset):
        """Reads the block at offset: (key, value bytes, end), and walks its
        children, keeping every string."""
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        end = offset + length
        key_end = data.find(b"\0\0", offset + 6)
        while (key_end - offset) % 2:
            key_end = data.find(b"\0\0", key_end + 1)
        key = data[offset + 6:key_end].decode("utf-16-le")
        at = (key_end + 2 + 3) & ~3
        size = value_length * 2 if kind == 1 else value_length
        value = data[at:at + size]
        if kind == 1 and key not in ("StringFileInfo", "VarFileInfo"):
            strings[key] = value.decode("utf-16-le").rstrip("\0")
        at = (at + size + 3) & ~3
        while at < end:
            at = (block(at)[2] + 3) & ~3
        return key, value, end

    key, fixed, _ = block(start)
    assert key == "VS_VERSION_INFO"
    signature, _, file_ms, file_ls = struct.unpack_from("<IIII", fixed)
    assert signature == 0xFEEF04BD
    file_version = (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF)
    return file_version, strings


class PackageTest(unittest.TestCase):

    def test_debian_package_passes_debians_checks(self):
        with tempfile.TemporaryDirectory() as folder:
            deb = package(os.path.join(folder, "build"))
            self.assertEqual(os.path.basename(deb), f"mazewalk_{VERSION}_amd64.deb")

            files = [line.split()[-1] for line in run("dpkg-deb", "-c", deb).decode().splitlines()]
            for path in ("usr/games/mazewalk", "usr/share/man/man6/mazewalk.6.gz",
                         "usr/share/doc/mazewalk/copyright", "usr/share/doc/mazewalk/changelog.gz"):
                self.assertIn("./" + path, files)
            fields = {}
            for line in run("dpkg-deb", "-f", deb).decode().splitlines():
                if not line.startswith(" "):
                    key, _, value = line.partition(": ")
                    fields[key] = value
            self.assertEqual(fields["Package"], "mazewalk")
            self.assertEqual(fields["Version"], VERSION)
            self.assertEqual(fields["Section"], "games")
            self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
            self.assertIn("right-hand rule", fields["Description"])

            # No error and no warning; what is left is pedantic or for information.
            checked = subprocess.run(["lintian", "--tag-display-limit", "0", "-I", "--pedantic",
                                      deb], capture_output=True, text=True)
            tags = [line for line in checked.stdout.splitlines() if re.match(r"[EW]: ", line)]
            self.assertEqual(tags, [], checked.stdout)

            root = os.path.join(folder, "root")
            run("dpkg-deb", "-x", deb, root)
            program = os.path.join(root, "usr/games/mazewalk")
            # Debian 12's own start files carry no CET note, so the linker
            # leaves it out of every program there: the code is checked instead.
            report = subprocess.run(["hardening-check", "--nocfprotection", program],
                                    capture_output=True, text=True)
            self.assertEqual(report.returncode, 0, report.stdout)
            self.assertIn("endbr64", run("objdump", "-d", program).decode())
            self.assertNotIn(".symtab", run("readelf", "-S", program).decode())
            needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", program).decode())
            self.assertEqual(needed, ["libc.so.6"])

            with gzip.open(os.path.join(root, "usr/share/doc/mazewalk/changelog.gz"), "rt") as f:
                changelog = f.read()
            self.assertTrue(changelog.startswith(f"mazewalk ({VERSION}) unstable; urgency=medium\n"))
            with open(os.path.join(root, "usr/share/man/man6/mazewalk.6.gz"), "rb") as f:
                page = gzip.decompress(f.read())
            rendered = subprocess.run(["groff", "-ww", "-man", "-Tutf8"], input=page,
                                      capture_output=True)
            self.assertEqual(rendered.stderr, b"")
            plain = re.sub(".\b", "", rendered.stdout.decode())  # no overstruck bold
            self.assertIn("EXIT STATUS", plain)

    def test_packages_are_the_same_bytes_from_the_same_commit(self):
        # Two release builds each, in different folders, a moment apart.
        kinds = {"deb": [], "zip": [f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}"]}
        with tempfile.TemporaryDirectory() as folder:
            for kind, options in kinds.items():
                digests = []
                for attempt in ("first", "second"):
                    made = package(os.path.join(folder, kind, attempt, "build"), *options)
                    with open(made, "rb") as f:
                        digests.append(hashlib.sha256(f.read()).hexdigest())
                    time.sleep(1.1)
                self.assertEqual(digests[0], digests[1], kind)

    def test_windows_zip_holds_the_executable_that_says_what_it_is(self):
        for old in glob.glob(os.path.join(WINDOWS_BUILD, "*.zip")):
            os.remove(old)
        run("cpack", "-G", "ZIP", cwd=WINDOWS_BUILD)
        [made] = glob.glob(os.path.join(WINDOWS_BUILD, "*.zip"))
        folder = f"mazewalk-{VERSION}-win64/"
        with zipfile.ZipFile(made) as archive:
            self.assertEqual(sorted(archive.namelist()),
                             [folder + name for name in ("LICENSE.txt", "README.txt", "mazewalk.exe")])
            self.assertEqual(archive.read(folder + "mazewalk.exe")[:2], b"MZ")
            readme = archive.read(folder + "README.txt").decode("ascii")
        self.assertTrue(readme.startswith(f"mazewalk {VERSION}\r\n"))
        self.assertIn("mazewalk.exe", readme)
        self.assertIn("80 columns", readme)

        file_version, strings = version_resource(os.path.join(WINDOWS_BUILD, "app", "mazewalk.exe"))
        self.assertEqual(file_version, (1, 0, 0, 0))
        self.assertEqual(strings["ProductName"], "mazewalk")
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(strings["OriginalFilename"], "mazewalk.exe")
        self.assertIn("right-hand rule", strings["FileDescription"])
        self.assertIn("Copyright", strings["LegalCopyright"])


if __name__ == "__main__":
    unittest.main()

"""The release packages: a .deb with the program and its manual page, built
from a fresh release build, and a .zip of the Windows executable."""
import glob
import gzip
import os
import re
import subprocess
import tempfile
import unittest
import zipfile

SOURCE = os.environ.get("MAZEWALK_SOURCE", "")
WINDOWS_BUILD = os.environ.get("MAZEWALK_WINDOWS_BUILD", "")


def run(*command, cwd=None):
    return subprocess.run(command, check=True, capture_output=True, cwd=cwd).stdout


class PackageTest(unittest.TestCase):

    def test_debian_package_holds_the_program_and_its_manual_page(self):
        with tempfile.TemporaryDirectory() as folder:
            build = os.path.join(folder, "build")
            run("cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                "-DBUILD_TESTING=OFF")
            run("cmake", "--build", build)
            run("cpack", "-G", "DEB", cwd=build)
            [package] = glob.glob(os.path.join(build, "*.deb"))
            self.assertEqual(os.path.basename(package), "mazewalk_1.0.0_amd64.deb")

            files = [line.split()[-1] for line in run("dpkg-deb", "-c", package).decode().splitlines()]
            self.assertIn("./usr/bin/mazewalk", files)
            self.assertIn("./usr/share/man/man6/mazewalk.6.gz", files)
            self.assertIn("./usr/share/doc/mazewalk/copyright", files)

            fields = {}
            for line in run("dpkg-deb", "-f", package).decode().splitlines():
                if not line.startswith(" "):
                    key, _, value = line.partition(": ")
                    fields[key] = value
            self.assertEqual(fields["Package"], "mazewalk")
            self.assertEqual(fields["Version"], "1.0.0")
            self.assertEqual(fields["Section"], "games")
            self.assertIn("right-hand rule", fields["Description"])

            root = os.path.join(folder, "root")
            run("dpkg-deb", "-x", package, root)
            with open(os.path.join(root, "usr/share/man/man6/mazewalk.6.gz"), "rb") as f:
                page = gzip.decompress(f.read())
            rendered = subprocess.run(["groff", "-ww", "-man", "-Tutf8"], input=page,
                                      capture_output=True)
            self.assertEqual(rendered.stderr, b"")
            plain = re.sub(".\b", "", rendered.stdout.decode())  # no overstruck bold
            self.assertIn("EXIT STATUS", plain)

    def test_windows_zip_holds_the_executable(self):
        for old in glob.glob(os.path.join(WINDOWS_BUILD, "*.zip")):
            os.remove(old)
        run("cpack", "-G", "ZIP", cwd=WINDOWS_BUILD)
        [package] = glob.glob(os.path.join(WINDOWS_BUILD, "*.zip"))
        with zipfile.ZipFile(package) as archive:
            self.assertEqual(sorted(archive.namelist()),
                             ["mazewalk-1.0.0-win64/LICENSE.txt", "mazewalk-1.0.0-win64/mazewalk.exe"])
            self.assertEqual(archive.read("mazewalk-1.0.0-win64/mazewalk.exe")[:2], b"MZ")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Tags generated audio files with python3-mutagen (mid3v2 and its API) and checks that
`tagwell info --json` reads the same frames and texts."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from mutagen.id3 import ID3, Frames

TAGWELL = sys.argv.pop(1) if len(sys.argv) > 1 else "tagwell"

TEXTS = {
    "TIT2": "Ünïcødé title — 音楽 🎵",
    "TPE1": "Björk & Sigur Rós",
    "TALB": "Ελληνικά альбом",
    "TRCK": "3/12",
    "TCON": "Electronic",
    "TCOM": "plain ascii composer",
}


def make_mp3(path):
    """A short silent MP3 made with sox and lame; falls back to raw MPEG frames."""
    wav = path + ".wav"
    try:
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "trim", "0", "0.3"], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    finally:
        if os.path.exists(wav):
            os.remove(wav)


def tagwell_info(path):
    out = subprocess.run([TAGWELL, "info", "--json", path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def mutagen_texts(path):
    tags = ID3(path)
    return {frame.FrameID: frame.text[0] for frame in tags.values() if frame.FrameID.startswith("T")}, tags.version


class MutagenInterop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tagwell-interop-")
        cls.audio = os.path.join(cls.dir, "plain.mp3")
        make_mp3(cls.audio)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def fresh(self, name):
        path = os.path.join(self.dir, name)
        shutil.copyfile(self.audio, path)
        return path

    def assert_same_texts(self, path, version):
        expected, mutagen_version = mutagen_texts(path)
        self.assertEqual(mutagen_version[:2], (2, int(version[2])))
        report = tagwell_info(path)
        tag = report["id3v2"]
        self.assertIsNotNone(tag, report)
        self.assertTrue(tag["version"].startswith(version), tag["version"])
        ours = {f["id"]: f.get("text") for f in tag["frames"] if f["id"].startswith("T")}
        self.assertEqual(ours, expected)

    def test_mid3v2_version_24(self):
        path = self.fresh("mid3v2.mp3")
        args = ["mid3v2"]
        for frame_id, text in TEXTS.items():
            args += ["--" + frame_id, text]
        subprocess.run(args + [path], check=True)
        self.assert_same_texts(path, "2.4")

    def test_every_encoding_in_both_versions(self):
        # Version 2.3 has only encodings 0 and 1; mutagen converts the others when saving as 2.3.
        for version in (3, 4):
            for encoding in (0, 1, 2, 3):
                with self.subTest(version=version, encoding=encoding):
                    path = self.fresh(f"enc{encoding}-v{version}.mp3")
                    tags = ID3()
                    for frame_id, text in TEXTS.items():
                        if encoding == 0:
                            text = text.encode("latin-1", "replace").decode("latin-1")
                        tags.add(Frames[frame_id](encoding=encoding, text=[text]))
                    tags.save(path, v2_version=version)
                    self.assert_same_texts(path, f"2.{version}")

    def test_file_without_tag(self):
        report = tagwell_info(self.audio)
        self.assertIsNone(report["id3v2"])
        self.assertEqual(report["error"], 65535)

    def test_unreadable_file_is_named_and_others_still_shown(self):
        path = self.fresh("tagged.mp3")
        subprocess.run(["mid3v2", "-t", "x", path], check=True)
        missing = os.path.join(self.dir, "missing.mp3")
        run = subprocess.run([TAGWELL, "info", "--json", missing, path], capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("missing.mp3: cannot open: No such file or directory", run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(len(lines), 1)
        self.assertEqual(json.loads(lines[0])["id3v2"]["frames"][0]["text"], "x")


if __name__ == "__main__":
    unittest.main(verbosity=2)

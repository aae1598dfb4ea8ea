#!/usr/bin/env python3
"""tools/make_assets.py --check on a tiny asset list and folder: a folder that matches the list
passes, and each way a file can fail the list is refused with a line naming it.

    usage: python3 tests/make_assets_test.py"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
import zlib

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "make_assets.py")


def write_png(path, w, h):
    """A real, tiny PNG written by hand, so the test needs no Pillow either."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\xff\xff\xff" * w for _ in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_wav(path, frames, rate=22050):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(b"\x00\x00" * frames)


LIST = [
    {"name": "coin", "kind": "sprite", "width": 12, "height": 10, "file": "sprites/coin.png"},
    {"name": "wall", "kind": "texture", "width": 8, "height": 8, "file": "sprites/wall.png"},
    {"name": "shot", "kind": "clip", "length": 0.2, "file": "sounds/shot.wav"},
    {"name": "red", "kind": "material", "color": [1, 0, 0]},
]


class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="make-assets-test-")
        self.root = os.path.join(self.dir, "assets")
        os.makedirs(os.path.join(self.root, "sprites"))
        os.makedirs(os.path.join(self.root, "sounds"))
        self.entries = json.loads(json.dumps(LIST))
        write_png(os.path.join(self.root, "sprites", "coin.png"), 12, 10)
        write_png(os.path.join(self.root, "sprites", "wall.png"), 8, 8)
        write_wav(os.path.join(self.root, "sounds", "shot.wav"), 4410)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def check(self):
        manifest = os.path.join(self.dir, "assets.json")
        with open(manifest, "w", encoding="utf-8") as f:
            json.dump({"assets": self.entries}, f)
        run = subprocess.run([sys.executable, TOOL, "--check", "--manifest", manifest, "--assets", self.root],
                             capture_output=True, text=True)
        return run.returncode, run.stderr

    def test_a_folder_that_matches_its_list_passes(self):
        self.assertEqual(self.check(), (0, ""))
        # A clip's length is the file's own rate times the listed seconds.
        write_wav(os.path.join(self.root, "sounds", "shot.wav"), 9600, rate=48000)
        self.assertEqual(self.check(), (0, ""))

    def test_each_stale_or_missing_file_is_refused_by_name(self):
        def drop_file_key():
            del self.entries[2]["file"]
            os.remove(os.path.join(self.root, "sounds", "shot.wav"))

        cases = [
            ("missing PNG", lambda: os.remove(os.path.join(self.root, "sprites", "coin.png")),
             'sprite "coin": sprites/coin.png is missing'),
            ("missing WAV", lambda: os.remove(os.path.join(self.root, "sounds", "shot.wav")),
             'clip "shot": sounds/shot.wav is missing'),
            ("clip without a file", drop_file_key, 'clip "shot": has no "file" in the asset list'),
            ("WAV one frame short", lambda: write_wav(os.path.join(self.root, "sounds", "shot.wav"), 4409),
             'clip "shot": sounds/shot.wav lasts 0.2000 s'),
            ("WAV of another length", lambda: write_wav(os.path.join(self.root, "sounds", "shot.wav"), 22050),
             'clip "shot": sounds/shot.wav lasts 1.0000 s, the list says 0.2000 s'),
            ("PNG of another size", lambda: write_png(os.path.join(self.root, "sprites", "coin.png"), 10, 12),
             'sprite "coin": sprites/coin.png is 10x12, the list says 12x10'),
            ("texture of another size", lambda: write_png(os.path.join(self.root, "sprites", "wall.png"), 8, 9),
             'texture "wall": sprites/wall.png is 8x9, the list says 8x8'),
            ("no PNG at all", lambda: open(os.path.join(self.root, "sprites", "coin.png"), "wb").write(b"GIF89a..."),
             'sprite "coin": sprites/coin.png is no PNG'),
            ("no WAV at all", lambda: open(os.path.join(self.root, "sounds", "shot.wav"), "wb").write(b"OggS"),
             'clip "shot": sounds/shot.wav is no PCM WAV'),
            ("a file no entry names", lambda: write_png(os.path.join(self.root, "sprites", "old.png"), 4, 4),
             os.path.join("sprites", "old.png") + ": no entry of the asset list names it"),
        ]
        for what, spoil, line in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                spoil()
                rc, err = self.check()
                self.assertEqual(rc, 1, err)
                self.assertIn(line, err)
                self.assertIn("run python3 tools/make_assets.py and commit its output", err)
                # Only the spoiled file is named.
                self.assertEqual(len(err.strip().splitlines()), 2, err)

    def test_an_unreadable_list_is_refused(self):
        manifest = os.path.join(self.dir, "assets.json")
        with open(manifest, "w", encoding="utf-8") as f:
            f.write("{\"assets\": [")
        run = subprocess.run([sys.executable, TOOL, "--check", "--manifest", manifest, "--assets", self.root],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn(manifest, run.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Kills a game writing its save, again and again, and checks that the save survives.

usage: kill_test.py SORTIE SAVE_FILE [KILLS] [SEED] [SCENES_DIR]  (an empty SEED draws one)

Each round starts `SORTIE drive --save SAVE_FILE` on a script of writes (ints and strings over a
few dozen keys, each value larger than any before it) and SIGKILLs it at a random moment: some
while it starts, most in the middle of writing. The driver prints `ok` after each write has been
committed, so every `ok` read before the kill is an acknowledged write. After each kill the file
must pass SQLite's integrity check and every key must hold its last acknowledged value or a later
one. Exit 0 when every round held, 1 with the first problem otherwise.

SCENES_DIR, when given, is handed to the driver as `--scenes`: the writes need no scene, and a
small scene folder keeps each start short (the game's own scenes take a sanitized build seconds to
read), so the kills land among the writes rather than in the start.
"""

import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

KEYS = 40
WRITES_PER_ROUND = 4000


def script_for(round_no):
    """The writes of one round, and for each output line the (key, value) it acknowledges."""
    lines = []
    acks = []
    base = (round_no + 1) * 1_000_000
    for i in range(WRITES_PER_ROUND):
        key = "key%d" % (i % KEYS)
        value = base + i
        if i % 5 == 4:
            lines.append('pref set %s string "v%d"' % (key, value))
        else:
            lines.append("pref set %s int %d" % (key, value))
        acks.append((key, value))
    return "\n".join(lines) + "\n", acks


def stored_values(path):
    """Integrity verdict and the value of each key, as numbers, read without touching the log."""
    if not os.path.exists(path):
        return "no save file", {}
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        values = {}
        tables = {r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
        if "kv" in tables:
            for key, value in db.execute("SELECT key, value FROM kv"):
                values[key] = int(value[1:]) if isinstance(value, str) else int(value)
        return integrity, values
    finally:
        db.close()


def run_round(sortie, save, script_path, acks, rng, scenes):
    command = [sortie, "drive", "--save", save]
    if scenes:
        command += ["--scenes", scenes]
    proc = subprocess.Popen(
        # The driver flushes each answer, so every acknowledgement leaves the process at once.
        command + [script_path],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    )
    acknowledged = 0
    if rng.random() < 0.2:
        # A kill at any moment of the start: the open, the log's recovery, the first write.
        time.sleep(rng.uniform(0, 0.15))
    else:
        # A kill in the middle of writing, however slow the machine.
        if proc.stdout.readline().startswith(b"ok"):
            acknowledged = 1
        time.sleep(rng.uniform(0, 0.05))
    proc.send_signal(signal.SIGKILL)
    rest = proc.stdout.read()
    proc.wait()
    acknowledged += sum(1 for line in rest.splitlines() if line.startswith(b"ok"))
    if proc.returncode != -signal.SIGKILL and acknowledged != len(acks):
        return "the writer stopped by itself (exit %d) after %d writes" % (
            proc.returncode, acknowledged)
    return acknowledged


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    sortie, save = argv[1], argv[2]
    kills = int(argv[3]) if len(argv) > 3 else 100
    seed = int(argv[4]) if len(argv) > 4 and argv[4] else random.SystemRandom().randrange(1 << 32)
    scenes = argv[5] if len(argv) > 5 else None
    rng = random.Random(seed)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(save + suffix):
            os.remove(save + suffix)

    last_acked = {}
    with tempfile.TemporaryDirectory() as scratch:
        for round_no in range(kills):
            text, acks = script_for(round_no)
            script_path = os.path.join(scratch, "round.drive")
            with open(script_path, "w") as f:
                f.write(text)
            outcome = run_round(sortie, save, script_path, acks, rng, scenes)
            if isinstance(outcome, str):
                print("kill test (seed %d) round %d: %s" % (seed, round_no, outcome))
                return 1
            for key, value in acks[:outcome]:
                last_acked[key] = value

            integrity, values = stored_values(save)
            problems = []
            # Killed before the first open created the file: nothing was acknowledged, so nothing
            # can be missing.
            never_made = integrity == "no save file" and not last_acked
            if integrity != "ok" and not never_made:
                problems.append("integrity check says %r" % integrity)
            for key, value in sorted(last_acked.items()):
                if values.get(key, -1) < value:
                    problems.append("%s holds %s, acknowledged %d" % (key, values.get(key), value))
            damaged = [n for n in os.listdir(os.path.dirname(os.path.abspath(save)))
                       if n.startswith(os.path.basename(save) + ".damaged")]
            if damaged:
                problems.append("the save was moved aside: %s" % ", ".join(damaged))
            if problems:
                print("kill test (seed %d) round %d: %s" % (seed, round_no, "; ".join(problems[:5])))
                return 1
    print("kill test: %d kills, %d keys acknowledged, integrity ok, nothing lost (seed %d)" % (
        kills, len(last_acked), seed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

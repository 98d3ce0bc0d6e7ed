#!/usr/bin/env python3
"""Kill test of the first-run unpack.

Builds a package of a few hundred files of random sizes and content, then runs the runner on
a fresh simulated device and kills it with SIGKILL at random moments of the first-run unpack,
restarting it on the same device each time. After the kills one run goes to completion. The
test then requires that the app's files folder (the data folder with the unpacked game files
and the bookkeeping files, and the configuration copy) is identical, file by file and byte by
byte, to a clean unpack into another device, with no extra and no temporary files, and that
the version is stored.

After every kill it also checks what a kill may leave behind: a file under its final name is
whole (identical to the clean unpack) unless the unpack had not completed and
"needunzipfile.txt" still names it (the copies are written in place, and a listed file is
copied again on the next start), "needunzipfile.txt" holds whole entries of the file list, the
stored settings parse, and a stored version means a complete data folder.

The moments of the kills are drawn from the unpack's duration, measured on two clean runs of
the same package on this machine (the shorter times count): three quarters uniformly from the
copying (from the end of the package installation to the last progress line), then a quarter
from the completion (from the last progress line to the start of "Main": the data folder's
sync, the removal of the pending list, the stored version). Every killed run copies the whole
list again (a kill skips the destroy step that would save the pending list), so every kill
lands in a comparable unpack. A kill that comes after the unpack completed ends the round: the
device is compared, and the next kill starts on a fresh device, so no kill is spent on a run
that has nothing left to unpack.

Then it kills updates: a device with a complete unpack gets a package of the next version
(other content, more files), killed part-way through its unpack; the first package is then
installed again and must unpack in full, to a data folder identical to the clean unpack.

    kill_unpack_test.py --gamehost BIN --package-tool BIN --scene BOOT.json [--kills N]
    kill_unpack_test.py ... --long      # GH_KILL_TEST_KILLS kills; skipped (77) when unset
    kill_unpack_test.py ... --large N   # N files of 2-8 MiB besides the small ones

Exit status: 0 passed, 1 failed, 2 usage error, 77 skipped. The work folder is removed on
success and kept (and named) on failure; --seed repeats a run's package and kill moments.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import threading
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
APP_ID = "com.example.game"
MAIN_VERSION = 7
PENDING_LIST = "needunzipfile.txt"
LIST = "files.txt"
# The temporary files of the host's atomic writes: "<name>.tmp-<12 hex digits>".
TEMP_FILE = re.compile(r"\.tmp-[0-9a-f]{12}$")
PROGRESS_LINE = "个文件需要解压"
INSTALLED_LINE = "INFO: installed "
# Written by the generated "Main" to the unbuffered standard error: the start-up has ended.
MAIN_LINE = "kill test: Main started"
# Where a kill landed.
BEFORE_LIST = "before the file list was ready"
COPYING = "while copying files"
STORED = "after the version was stored"
ENDED = "after the run ended"


class Failure(Exception):
    pass


def app_folder(root: Path) -> Path:
    return root / "data" / "data" / APP_ID


def files_folder(root: Path) -> Path:
    """The app's files folder: the data folder "appframework/", "config/", "temp/"."""
    return app_folder(root) / "files"


def settings_file(root: Path) -> Path:
    return app_folder(root) / "shared_prefs" / "settings.json"


def make_game(folder: Path, rng: random.Random, count: int, min_size: int, max_size: int, large: int = 0) -> None:
    (folder / "lua").mkdir(parents=True)
    # "Main" only marks the end of the start-up; the run then lasts its --frames.
    (folder / "lua" / "Main.lua").write_text(f'io.stderr:write("{MAIN_LINE}\\n")\n')
    (folder / "config.json").write_text(json.dumps({"main_version": MAIN_VERSION}))
    # A few folders, some nested, so that copies also create parent folders.
    subfolders = ["res", "res/ui", "res/ui/atlas", "res/sound", "data", "data/levels/a", "data/levels/b"]
    for i in range(count):
        target = folder / subfolders[i % len(subfolders)] / f"file{i:04d}.bin"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(rng.randbytes(rng.randint(min_size, max_size)))
    # A few files of several MiB, each copied in many blocks: a kill lands inside one.
    for i in range(large):
        target = folder / "res" / "large" / f"bundle{i:02d}.ab"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(rng.randbytes(rng.randint(2 << 20, 8 << 20)))


class Runner:
    def __init__(self, gamehost: str, scene: str, package: Path, frames: int):
        self.gamehost = gamehost
        self.scene = scene
        self.package = package
        self.frames = frames

    def command(self, root: Path) -> list:
        return [self.gamehost, "run", "--scene", self.scene, "--install", str(self.package),
                "--device-root", str(root), "--frames", str(self.frames), "--platform", "android"]

    def run_to_end(self, root: Path, log: Path) -> float:
        """Runs to the end; returns the seconds it took."""
        start = time.monotonic()
        with open(log, "wb") as out:
            rc = subprocess.run(self.command(root), stdout=out, stderr=subprocess.STDOUT, timeout=120).returncode
        if rc != 0:
            raise Failure(f"a complete run exited with {rc}; its log:\n{tail(log)}")
        return time.monotonic() - start

    def timed_run(self, root: Path, log: Path):
        """Runs to the end; returns when (seconds from the start of the process) the package was
        installed, the last progress line came and "Main" started."""
        start = time.monotonic()
        installed = last_progress = main_started = None
        lines = []
        process = subprocess.Popen(self.command(root), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for raw in process.stderr:
            now = time.monotonic() - start
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            if line.startswith(INSTALLED_LINE):
                installed = now
            elif PROGRESS_LINE in line:
                last_progress = now
            elif MAIN_LINE in line:
                main_started = now
        rc = process.wait()
        log.write_text("".join(lines))
        if rc != 0:
            raise Failure(f"the clean run exited with {rc}; its log:\n{tail(log)}")
        if None in (installed, last_progress, main_started) or not installed < last_progress < main_started:
            raise Failure(f"the clean run's log shows no unpack to time; its log:\n{tail(log)}")
        return installed, last_progress, main_started

    def killed_run(self, root: Path, delay: float, offset: float, log: Path) -> bool:
        """Starts a run and kills it `delay` seconds after its start, counted from the moment
        its package was installed as if that took `offset` seconds (the clean run's time), so
        that a start slowed down by a loaded machine does not move the kill out of the part of
        the unpack it is meant for. False when the run ended before the kill."""
        installed = threading.Event()
        with open(log, "wb") as out:
            process = subprocess.Popen(self.command(root), stdout=out, stderr=subprocess.PIPE)

            def copy_log():
                for raw in process.stderr:
                    if raw.startswith(INSTALLED_LINE.encode()):
                        installed.set()
                    out.write(raw)
                out.flush()
                installed.set()  # the run ended (with or without the line)

            reader = threading.Thread(target=copy_log)
            reader.start()
            try:
                installed.wait(timeout=60)
                deadline = time.monotonic() + max(0.0, delay - offset)
                try:
                    rc = process.wait(timeout=max(0.0, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    process.send_signal(signal.SIGKILL)
                    process.wait()
                    return True
            finally:
                reader.join()
        if rc != 0:
            raise Failure(f"a run exited with {rc} before its kill; its log:\n{tail(log)}")
        return False


def tail(log: Path, lines: int = 30) -> str:
    text = log.read_text(errors="replace").splitlines()
    return "\n".join(text[-lines:])


def tree(folder: Path):
    """Relative paths of the files and of the folders under `folder`."""
    files, folders = {}, set()
    if not folder.exists():
        return files, folders
    for path in sorted(folder.rglob("*")):
        relative = path.relative_to(folder).as_posix()
        if path.is_symlink():
            files[relative] = path  # never expected; reported as a difference
        elif path.is_dir():
            folders.add(relative)
        else:
            files[relative] = path
    return files, folders


def temp_files(folder: Path) -> list:
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if TEMP_FILE.search(p.name))


def read_settings(root: Path) -> dict:
    path = settings_file(root)
    if not path.exists():
        return {}
    try:
        return json.loads(path.read_text())
    except (ValueError, UnicodeDecodeError) as e:
        raise Failure(f"{path} is not whole JSON after a kill: {e}")


def stored_version(settings: dict):
    entry = settings.get("values", {}).get("main_version")
    return entry.get("int") if isinstance(entry, dict) else None


def list_entries(text: str) -> list:
    return [line for line in text.split("\n") if line.strip()]


def compare_trees(reference: Path, candidate: Path) -> list:
    """The differences between two folders, as lines ("" when identical)."""
    ref_files, ref_folders = tree(reference)
    got_files, got_folders = tree(candidate)
    problems = []
    for name in sorted(set(got_files) - set(ref_files)):
        kind = "temporary file" if TEMP_FILE.search(name) else "file"
        problems.append(f"extra {kind}: {name}")
    for name in sorted(set(ref_files) - set(got_files)):
        problems.append(f"missing file: {name}")
    for name in sorted(set(ref_files) & set(got_files)):
        if got_files[name].is_symlink() or got_files[name].read_bytes() != ref_files[name].read_bytes():
            problems.append(f"different content: {name}")
    for name in sorted(got_folders - ref_folders):
        problems.append(f"extra folder: {name}")
    for name in sorted(ref_folders - got_folders):
        problems.append(f"missing folder: {name}")
    return problems


def check_after_kill(reference: Path, root: Path) -> str:
    """Checks what a kill left behind; returns the phase the kill landed in."""
    settings = read_settings(root)
    version = stored_version(settings)
    ref_files, _ = tree(files_folder(reference))
    got_files, _ = tree(files_folder(root))
    data_prefix = "appframework/"
    problems = []
    pending_path = got_files.get(data_prefix + PENDING_LIST)
    # The package has no name map, so a listed path is the file's name in the data folder.
    still_pending = set()
    if pending_path and version is None:
        still_pending = {entry.split("|")[0] for entry in list_entries(pending_path.read_text())}
    for name, path in got_files.items():
        if TEMP_FILE.search(name):
            continue  # a write in progress; the final comparison requires that none is left
        if name == data_prefix + PENDING_LIST:
            entries = set(list_entries(ref_files[data_prefix + LIST].read_text()))
            text = path.read_text()
            pending = list_entries(text)
            if (text and not text.endswith("\n")) or not set(pending) <= entries:
                problems.append(f"torn or foreign entries in {name}")
            continue
        if name not in ref_files:
            problems.append(f"a file that a clean unpack does not make: {name}")
        elif path.read_bytes() != ref_files[name].read_bytes() and name[len(data_prefix):] not in still_pending:
            problems.append(f"a torn or wrong file under its final name: {name}")
    if version is not None:
        if version != MAIN_VERSION:
            problems.append(f"stored version {version}, expected {MAIN_VERSION}")
        missing = sorted(set(ref_files) - set(got_files))
        if missing:
            problems.append(f"version stored with {len(missing)} files missing, e.g. {missing[0]}")
    if problems:
        raise Failure("left behind:\n  " + "\n  ".join(problems[:20]))
    if version is not None:
        return STORED
    if data_prefix + PENDING_LIST in got_files:
        return COPYING
    return BEFORE_LIST


def finish_round(runner: Runner, reference: Path, device: Path, logs: Path, round_number: int, kills: int) -> None:
    """Runs the device to completion and requires the same files as the clean unpack."""
    runner.run_to_end(device, logs / f"final-{round_number}.log")
    problems = compare_trees(files_folder(reference), files_folder(device))
    problems += [f"temporary file left: {name}" for name in temp_files(app_folder(device))
                 if not name.startswith("files/")]
    settings = read_settings(device)
    if stored_version(settings) != MAIN_VERSION:
        problems.append(f"the stored version is not {MAIN_VERSION}: {settings}")
    elif settings != read_settings(reference):
        problems.append("the stored settings differ from a clean unpack's")
    if problems:
        raise Failure(f"round {round_number}: after {kills} kills the data differs from a clean unpack "
                      f"({len(problems)} differences):\n  " + "\n  ".join(problems[:30]))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gamehost", required=True)
    parser.add_argument("--package-tool", required=True)
    parser.add_argument("--scene", required=True)
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--long", action="store_true",
                        help="take the number of kills from GH_KILL_TEST_KILLS; skip when it is unset")
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--min-size", type=int, default=1024)
    parser.add_argument("--max-size", type=int, default=64 * 1024)
    parser.add_argument("--large", type=int, default=0, help="files of 2-8 MiB added to the package")
    parser.add_argument("--frames", type=int, default=400)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    kills = args.kills
    if args.long:
        value = os.environ.get("GH_KILL_TEST_KILLS")
        if not value:
            print("skipped: set GH_KILL_TEST_KILLS (for example 200) to run the long kill test")
            return SKIPPED
        kills = int(value)
    if kills < 1 or args.files < 1:
        parser.error("--kills and --files must be at least 1")
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    rng = random.Random(seed)
    print(f"kill test: {kills} kills, {args.files} files and {args.large} large ones, seed {seed}", flush=True)

    work = Path(tempfile.mkdtemp(prefix="gh-kill-unpack-"))
    passed = False
    try:
        make_game(work / "game", rng, args.files, args.min_size, args.max_size, args.large)
        package = work / "game.apk"
        built = subprocess.run([args.package_tool, "build", "--input", str(work / "game"), "--output", str(package),
                                "--quiet"], capture_output=True, text=True)
        if built.returncode != 0:
            raise Failure(f"gh-package failed: {built.stderr}")
        runner = Runner(args.gamehost, args.scene, package, args.frames)
        logs = work / "logs"
        logs.mkdir()

        # Two clean unpacks, which must agree; the second is the reference. The shorter times
        # count (the first run may still find cold caches).
        first = runner.timed_run(work / "warm-up", logs / "warm-up.log")
        reference = work / "reference"
        second = runner.timed_run(reference, logs / "reference.log")
        begin, last_progress, end = (min(a, b) for a, b in zip(first, second))
        if stored_version(read_settings(reference)) != MAIN_VERSION:
            raise Failure("the clean run did not store the version")
        problems = compare_trees(files_folder(work / "warm-up"), files_folder(reference))
        if problems:
            raise Failure("two clean unpacks differ:\n  " + "\n  ".join(problems[:20]))
        ref_files, _ = tree(files_folder(reference))
        print(f"clean unpack: {len(ref_files)} files; copying from {begin * 1000:.0f} ms to "
              f"{last_progress * 1000:.0f} ms after the start, \"Main\" at {end * 1000:.0f} ms", flush=True)
        completion_kills = kills // 4
        delays = [rng.uniform(begin, last_progress) for _ in range(kills - completion_kills)]
        delays += [rng.uniform(last_progress, end) for _ in range(completion_kills)]

        # A round: one fresh device, killed until a run completes the unpack or the kills run
        # out, then run to completion and compared. A kill that lands after the unpack
        # completed (the version stored) ends its round, so every kill lands in an unpack.
        phases = {}
        rounds = 0
        started = time.monotonic()
        kills_in_round = 0
        device = None
        for i, delay in enumerate(delays):
            if device is None:
                rounds += 1
                device = work / f"device-{rounds}"
                kills_in_round = 0
            log = logs / f"kill-{i + 1:03d}.log"
            kills_in_round += 1
            if runner.killed_run(device, delay, begin, log):
                try:
                    phase = check_after_kill(reference, device)
                except Failure as e:
                    raise Failure(f"kill {i + 1} of {kills}, {delay * 1000:.0f} ms after the start, {e}")
            else:
                phase = ENDED
            phases[phase] = phases.get(phase, 0) + 1
            if phase in (STORED, ENDED):
                finish_round(runner, reference, device, logs, rounds, kills_in_round)
                device = None
        if device is not None:
            finish_round(runner, reference, device, logs, rounds, kills_in_round)
        print(f"{kills} kills in {rounds} rounds, {time.monotonic() - started:.1f} s: " +
              ", ".join(f"{n} {phase}" for phase, n in sorted(phases.items())), flush=True)
        if not phases.get(COPYING):
            raise Failure("no kill landed while files were being copied: the timing of the clean run "
                          "does not hold for the killed runs")

        # Updates and rollbacks: a device with the complete unpack of this package gets an
        # update (other content, more files, the next version), which is killed part-way;
        # then this package is installed again. Its unpack must be redone in full: the data
        # folder equals the clean unpack again, whatever the kill left.
        update_game = work / "update"
        shutil.copytree(work / "game", update_game)
        for path in sorted(update_game.rglob("*.bin")):
            if rng.random() < 0.5:
                path.write_bytes(rng.randbytes(rng.randint(args.min_size, args.max_size)))
        (update_game / "data" / "added").mkdir(parents=True, exist_ok=True)
        for i in range(args.files // 4):
            (update_game / "data" / "added" / f"new{i:04d}.bin").write_bytes(rng.randbytes(args.min_size))
        (update_game / "config.json").write_text(json.dumps({"main_version": MAIN_VERSION + 1}))
        update = work / "update.apk"
        built = subprocess.run([args.package_tool, "build", "--input", str(update_game), "--output", str(update),
                                "--quiet"], capture_output=True, text=True)
        if built.returncode != 0:
            raise Failure(f"gh-package failed for the update: {built.stderr}")
        update_runner = Runner(args.gamehost, args.scene, update, args.frames)
        rollbacks = max(3, kills // 4)
        for i in range(rollbacks):
            device = work / f"rollback-{i + 1}"
            shutil.copytree(reference, device, symlinks=True)
            delay = rng.uniform(begin, last_progress)
            update_runner.killed_run(device, delay, begin, logs / f"update-kill-{i + 1:03d}.log")
            finish_round(runner, reference, device, logs, rounds + i + 1, 1)
        print(f"{rollbacks} updates killed and rolled back: each data folder is a clean unpack again", flush=True)
        passed = True
        print("passed: the data folder is identical to a clean unpack", flush=True)
        return 0
    except Failure as e:
        print(f"FAILED (seed {seed}): {e}", flush=True)
        return 1
    finally:
        if passed and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"work folder kept: {work}", flush=True)


if __name__ == "__main__":
    sys.exit(main())

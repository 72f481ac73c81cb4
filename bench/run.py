#!/usr/bin/env python3
"""Measures pembake's wall time against the floor (a program that only reads the
key files and writes as many bytes as the header has), the floor plus
libsodium's point check on each key, the same job in Python with the
cryptography package, without and with libsodium's check, and a shell loop
over openssl. Each command's output is removed before each run, so every run
writes it anew; the row "pembake rerun" is pembake run again on unchanged
keys, over the header it wrote, which it then leaves alone. Then the key check
alone, per key: pembake's and libsodium's on the same keys.

Keys are PEM files; --openssh-sizes also times OpenSSH public key files. The
columns "x floor" and "x checking" are each command's time over the floor's
and over the floor + libsodium check's. Past 10,000 keys, whose names no
longer fit on a command line, every command gets them in a response file,
@names.txt, one name a line. The load average is printed before and after.

usage: python3 bench/run.py [--sizes 1,100,1000,10000,100000] [--openssh-sizes 10000] [--runs 9]"""
import argparse
import base64
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ed25519

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
SPKI_PREFIX = bytes.fromhex("302a300506032b6570032100")
SSH_BLOB_PREFIX = b"\0\0\0\x0bssh-ed25519\0\0\0\x20"
OPENSSL_LOOP_MAX_KEYS = 100
ARGV_MAX_KEYS = 10000


def build(work):
    quiet = {"check": True, "stdout": subprocess.DEVNULL}
    subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, **quiet)
    subprocess.run(["cmake", "--build", "--preset", "default"], cwd=ROOT, **quiet)
    sodium = subprocess.run(["pkg-config", "--cflags", "--libs", "libsodium"], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.split()
    c_compiler = os.environ.get("CC", "cc")
    programs = {}
    for name, flags in (("floor", []), ("measure", []), ("checking_floor", sodium)):
        program = os.path.join(work, name)
        subprocess.run([c_compiler, "-O2", "-o", program, os.path.join(BENCH, name + ".c"),
                        *flags], check=True)
        programs[name] = program
    # Against the library that the tool is built from, with its Release flags.
    check_time = os.path.join(work, "check_time")
    subprocess.run([os.environ.get("CXX", "c++"), "-O2", "-std=c++17", "-pthread",
                    "-I", os.path.join(ROOT, "src"), "-o", check_time,
                    os.path.join(BENCH, "check_time.cpp"),
                    os.path.join(ROOT, "build", "default", "src", "libpembake_core.a"), *sodium],
                   check=True)
    return {"pembake": os.path.join(ROOT, "build", "default", "pembake"), **programs,
            "check_time": check_time}


def make_keys(folder, count, key_format):
    """Real Ed25519 public keys, each made anew, as pembake's users give it:
    32 random bytes are often no valid point."""
    os.makedirs(folder)
    names, keys = [], []
    raw = serialization.Encoding.Raw
    for i in range(count):
        key = ed25519.Ed25519PrivateKey.generate().public_key().public_bytes(
            raw, serialization.PublicFormat.Raw)
        keys.append(key)
        if key_format == "pem":
            body = base64.b64encode(SPKI_PREFIX + key).decode()
            name, text = f"key{i:05d}.pem", (f"-----BEGIN PUBLIC KEY-----\n{body}\n"
                                            "-----END PUBLIC KEY-----\n")
        else:
            blob = base64.b64encode(SSH_BLOB_PREFIX + key).decode()
            name, text = f"key{i:05d}.pub", f"ssh-ed25519 {blob} key{i:05d}@bench\n"
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)
        names.append(name)
    return names, keys


def run_once(measure, argv, cwd, output=None):
    """Wall time in seconds and peak resident memory in KiB of one run, taken by
    a small C program so that neither includes this interpreter's own. The
    output, when given, is removed first, outside the timing."""
    if output is not None and os.path.exists(os.path.join(cwd, output)):
        os.remove(os.path.join(cwd, output))
    result = subprocess.run([measure, *argv], cwd=cwd, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"failed: {argv[0]} with {len(argv)} arguments: {result.stderr}")
    seconds, kib = result.stderr.split()[-2:]
    return float(seconds), int(kib)


def measure(size, key_format, tools, work, runs):
    folder = os.path.join(work, f"keys-{key_format}-{size}")
    names, keys = make_keys(folder, size, key_format)
    if size > ARGV_MAX_KEYS:
        with open(os.path.join(folder, "names.txt"), "w") as out:
            out.write("".join(name + "\n" for name in names))
        names = ["@names.txt"]
    run_once(tools["measure"], [tools["pembake"], "header.h", *names], folder)
    header_bytes = os.path.getsize(os.path.join(folder, "header.h"))

    # name: (argv, output removed before each run); the rerun follows the run
    # that wrote header.h, so it finds the same header there.
    pembake, python_job = tools["pembake"], os.path.join(BENCH, "python_job.py")
    commands = {
        "floor": ([tools["floor"], "floor.h", str(header_bytes), *names], "floor.h"),
        "floor + libsodium check": ([tools["checking_floor"], "checking.h", str(header_bytes),
                                     *names], "checking.h"),
        "pembake": ([pembake, "header.h", *names], "header.h"),
        "pembake rerun": ([pembake, "header.h", *names], None),
        "python": ([sys.executable, python_job, "python.h", *names], "python.h"),
        "python + libsodium check": ([sys.executable, python_job, "--check", "python.h", *names],
                                     "python.h"),
    }
    if key_format != "pem":
        del commands["python"], commands["python + libsodium check"]
    if key_format == "pem" and size <= OPENSSL_LOOP_MAX_KEYS:
        commands["openssl loop"] = (["bash", os.path.join(BENCH, "openssl_loop.sh"),
                                     "openssl.h", *names], "openssl.h")

    for argv, output in commands.values():
        run_once(tools["measure"], argv, folder, output)
    times = {name: [] for name in commands}
    memory = {name: 0 for name in commands}
    for _ in range(runs):
        for name, (argv, output) in commands.items():
            elapsed, peak = run_once(tools["measure"], argv, folder, output)
            times[name].append(elapsed)
            memory[name] = max(memory[name], peak)

    keys_file = os.path.join(folder, "keys.bin")
    with open(keys_file, "wb") as out:
        out.write(b"".join(keys))
    checks = subprocess.run([tools["check_time"], keys_file], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.split()
    shutil.rmtree(folder)
    medians = {name: statistics.median(values) for name, values in times.items()}
    return header_bytes, medians, memory, [float(check) for check in checks]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1,100,1000,10000,100000",
                        help="key counts, comma-separated (default: %(default)s)")
    parser.add_argument("--runs", type=int, default=9,
                        help="timed runs of each command per size, after one warm-up")
    parser.add_argument("--openssh-sizes", default="10000",
                        help="key counts for OpenSSH key files, comma-separated, or empty "
                             "(default: %(default)s)")
    args = parser.parse_args()
    runs = [(int(size), "pem") for size in args.sizes.split(",")]
    runs += [(int(size), "openssh") for size in args.openssh_sizes.split(",") if size]

    print(f"{os.cpu_count()} cores; median of {args.runs} runs after a warm-up, "
          "commands alternating; load average {:.1f} {:.1f} {:.1f}".format(*os.getloadavg()))
    print(f"{'keys':>6}  {'format':<8}{'command':<26}{'median ms':>10}{'us/key':>10}"
          f"{'x floor':>9}{'x checking':>12}{'peak MiB':>10}{'header KiB':>12}")
    checks = []
    with tempfile.TemporaryDirectory(prefix="pembake-bench-") as work:
        tools = build(work)
        for size, key_format in runs:
            header_bytes, medians, memory, (pembake_check, libsodium_check) = measure(
                size, key_format, tools, work, args.runs)
            for name, median in medians.items():
                print(f"{size:>6}  {key_format:<8}{name:<26}{median * 1e3:>10.2f}"
                      f"{median * 1e6 / size:>10.1f}{median / medians['floor']:>9.2f}"
                      f"{median / medians['floor + libsodium check']:>12.2f}"
                      f"{memory[name] / 1024:>10.1f}{header_bytes / 1024:>12.1f}")
            checks.append((size, key_format, pembake_check, libsodium_check))

    print("\nthe key check alone on the same keys, us/key (median of 5 timings)")
    print(f"{'keys':>6}  {'format':<8}{'pembake':>10}{'libsodium':>11}{'x libsodium':>13}")
    for size, key_format, pembake_check, libsodium_check in checks:
        print(f"{size:>6}  {key_format:<8}{pembake_check:>10.2f}{libsodium_check:>11.2f}"
              f"{pembake_check / libsodium_check:>13.2f}")
    print("load average afterwards {:.1f} {:.1f} {:.1f}".format(*os.getloadavg()))


if __name__ == "__main__":
    main()

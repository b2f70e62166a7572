#!/usr/bin/env python3
"""Checks that clang accepts every source the clang build (scripts/fuzz) compiles.

GCC builds the project and the tests; clang builds the fuzz targets, from the engine's layers,
the modules, the tools and fuzz/. A construct GCC takes and clang refuses (a lambda capturing a
structured binding, for one) would break only `scripts/fuzz`, which no test runs: this parses
those sources with clang (-fsyntax-only: no code is generated, so it costs a fraction of a
build) with each file's own flags from the GCC build's compile_commands.json, in parallel.

Usage: tests/check_clang_syntax.py <build folder> [--precompile | --shard I/N] [--jobs J]
--precompile only writes the precompiled headers into <build folder>/clang-syntax/ (the tests'
fixture); --shard parses the I-th of N slices of the files (from 0) with the headers found there,
so that the tests can run the check as N short tests side by side; --jobs (default: the number
of cores, 1 for a shard) parses that many files at a time. Without either it does all of it.
Status 0 when clang accepts every file, 1 with each refused file's errors, 77 when clang++ is
not installed (the test reports itself skipped; scripts/bootstrap installs it).
"""
import argparse
import hashlib
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys

SKIPPED = 77
# The standard headers most sources include, parsed once per set of flags into a precompiled
# header that each parse loads: the standard library is most of a file's parse.
PRECOMPILED = ("algorithm", "array", "charconv", "cmath", "cstddef", "cstdint", "cstdio", "cstdlib",
               "cstring", "deque", "filesystem", "functional", "map", "memory", "mutex", "new", "optional",
               "set", "sstream", "string", "string_view", "unordered_map", "utility", "vector")
# A set of flags shared by fewer sources is parsed without one.
PRECOMPILE_FROM = 8
# The folders the clang build compiles (tests/ and bench/ are GCC's alone).
CHECKED = ("platform", "core", "data", "scenario", "pixel", "render", "sprite", "audio", "director",
           "game", "screens", "minigame", "modules", "tools", "fuzz")


def clang_arguments(arguments, source):
    """The GCC command's preprocessor and language flags, for a clang parse of `source`."""
    keep = []
    skip_next = False
    for arg in arguments[1:]:
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip_next = arg != "-c"
            continue
        if arg == source or arg.startswith(("-O", "-g", "-M", "-fdiagnostics-color")):
            continue
        keep.append(arg)
    return keep


def main():
    parser = argparse.ArgumentParser(prog="tests/check_clang_syntax.py")
    parser.add_argument("build")
    parser.add_argument("--shard", default="0/1")
    parser.add_argument("--precompile", action="store_true")
    parser.add_argument("--jobs", type=int)
    options = parser.parse_args()
    try:
        shard, shards = (int(n) for n in options.shard.split("/"))
        if not 0 <= shard < shards:
            raise ValueError
    except ValueError:
        parser.error("--shard takes I/N with I from 0 to N - 1")
    clang = shutil.which("clang++")
    if clang is None:
        print("clang-syntax: clang++ is not installed (scripts/bootstrap installs it); skipped")
        return SKIPPED
    build = os.path.abspath(options.build)
    jobs = options.jobs or (1 if shards > 1 else os.cpu_count() or 2)
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)

    commands = {}
    tools_flags = None
    for entry in entries:
        source = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(source, source_root)
        if relative.split(os.sep)[0] not in CHECKED:
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        flags = clang_arguments(arguments, entry["file"])
        commands[source] = flags
        if relative.startswith(os.path.join("tools", "common")):
            tools_flags = flags
    # The fuzz targets are not in the GCC build: they take the flags of the tools' library,
    # which they link with the layers.
    fuzz = os.path.join(source_root, "fuzz")
    if tools_flags is not None:
        for name in sorted(os.listdir(fuzz)):
            if name.endswith(".cpp"):
                commands[os.path.join(fuzz, name)] = tools_flags
    if not commands:
        print("clang-syntax: no source of the clang build in " + build, file=sys.stderr)
        return 1
    base = [clang, "-w", "-Wno-unknown-warning-option"]
    groups = {}
    for source, flags in commands.items():
        groups.setdefault(tuple(flags), []).append(source)
    folder = os.path.join(build, "clang-syntax")
    header = os.path.join(folder, "std.h")

    def pch_path(flags):
        return os.path.join(folder, hashlib.sha1("\0".join(flags).encode()).hexdigest() + ".pch")

    def precompile(flags):
        run = subprocess.run(base + list(flags) + ["-x", "c++-header", header, "-o", pch_path(flags)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return run.returncode == 0

    if options.precompile or shards == 1:
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        with open(header, "w", encoding="utf-8") as f:
            f.write("".join("#include <%s>\n" % name for name in PRECOMPILED))
        shared = [flags for flags, sources in groups.items() if len(sources) >= PRECOMPILE_FROM]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            made = sum(pool.map(precompile, shared))
        if options.precompile:
            print("clang-syntax: %d precompiled headers in %s" % (made, folder))
            return 0
    # A header that is missing (a slice run without the fixture) costs time, not the verdict.
    pch_of = {flags: ["-include-pch", pch_path(flags)] for flags in groups if os.path.exists(pch_path(flags))}
    mine = sorted(commands)[shard::shards]
    commands = {source: commands[source] for source in mine}

    def parse(source):
        flags = commands[source]
        command = base + ["-fsyntax-only"] + pch_of.get(tuple(flags), []) + flags + [source]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return source, run.returncode, run.stdout

    refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for source, status, output in pool.map(parse, sorted(commands)):
            if status != 0:
                refused += 1
                print("clang-syntax: clang refuses " + os.path.relpath(source, source_root))
                print(output, end="")
    print("clang-syntax: %d files parsed, %d refused" % (len(commands), refused))
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())

"""Makes the Markdown performance table from bench/peers.txt and the JSON results of its runs.

Usage: bench_table.py <peers.txt> <folder of <program>.json> <commit>
"""
import datetime
import json
import os
import platform
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_pairs(path):
    pairs = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        program, ours, peer, library, what = line.split(None, 4)
        pairs.append((program, ours, peer, library, what))
    return pairs


def matches(result, name):
    n = result.get("run_name", result["name"])
    return n == name or n.startswith(name + "/")


def only_errors(results, name):
    """Whether every run of the benchmark reported an error (a level the processor lacks)."""
    runs = [r for r in results if r.get("run_type") != "aggregate" and matches(r, name)]
    return bool(runs) and all(r.get("error_occurred") for r in runs)


def fastest(results, name):
    """Time per iteration in ns of the benchmark, or the fastest of its argument runs."""
    best = None
    for r in results:
        if r.get("run_type") == "aggregate" or r.get("error_occurred"):
            continue
        if matches(r, name):
            t = r["real_time"] * SCALE[r.get("time_unit", "ns")]
            best = t if best is None else min(best, t)
    return best


def show(ns):
    if ns is None:
        return "n/a"
    for unit, f in (("s", 1e9), ("ms", 1e6), ("µs", 1e3), ("ns", 1.0)):
        if ns >= f or unit == "ns":
            v = ns / f
            # Three significant digits without an exponent (999.6 shows as 1000).
            return f"{v:.0f} {unit}" if v >= 99.95 else f"{v:.3g} {unit}"


def cpu_name():
    """The processor's model name, with its family and model numbers where the name is vague."""
    fields = {}
    try:
        for line in open("/proc/cpuinfo", encoding="utf-8"):
            if not line.strip():
                break  # the first processor is enough
            key, _, value = line.partition(":")
            fields.setdefault(key.strip(), value.strip())
    except OSError:
        pass
    name = fields.get("model name") or platform.processor() or "unknown CPU"
    if "cpu family" in fields and "model" in fields:
        name += f" (family {fields['cpu family']}, model {fields['model']})"
    return name


def simd_levels(contexts):
    """The SIMD level(s) the benchmark programs installed, from the "simd" entry of their context."""
    levels = sorted({c.get("simd") for c in contexts if c.get("simd")})
    return "/".join(levels) if levels else "unknown"


def main():
    peers, folder, commit = sys.argv[1], sys.argv[2], sys.argv[3]
    cache, contexts = {}, []

    def results(program):
        if program not in cache:
            path = os.path.join(folder, program + ".json")
            data = json.load(open(path, encoding="utf-8")) if os.path.exists(path) else {}
            cache[program] = data.get("benchmarks", [])
            contexts.append(data.get("context", {}))
        return cache[program]

    rows, floors = [], []
    for program, ours, peer, library, what in read_pairs(peers):
        if only_errors(results(program), ours):
            continue
        a, b = fastest(results(program), ours), fastest(results(program), peer)
        ratio = f"{a / b:.2f}" if a and b else "n/a"
        if library == "floor":
            floors.append(f"| {what} | {show(a)} | `{peer}` | {show(b)} | {ratio} |")
        else:
            rows.append(f"| {what} | {show(a)} | {library} | {show(b)} | {ratio} |")

    print(f"{cpu_name()}, {os.cpu_count()} cores, SIMD level {simd_levels(contexts)}, "
          f"{datetime.date.today().isoformat()}, commit {commit}")
    print()
    print("| Operation | Ours | Peer library | Peer | Ratio |")
    print("|---|---|---|---|---|")
    print("\n".join(rows))
    print()
    print("| Operation | Ours | Floor | Floor time | Ratio |")
    print("|---|---|---|---|---|")
    print("\n".join(floors))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs the benchmarks of one executable side by side: each filter in its own process, the filters taking turns,
every process pinned to the same CPUs, then prints each benchmark's wall and CPU time as min / median / max of
the rounds, and the load average before and after.

    bench/alternate.py [--cpus 2,3] [--rounds 3] <benchmark executable> <filter> [<filter> ...] [-- <arguments>]

Each filter is a Google Benchmark regular expression (`--benchmark_filter`); arguments after `--` go to every run.
Counters a benchmark reports (frames per second, cpu_s, ...) are printed the same way.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    arguments = sys.argv[1:]
    extra = []
    if "--" in arguments:
        extra = arguments[arguments.index("--") + 1:]
        arguments = arguments[:arguments.index("--")]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpus", default="2,3")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("executable")
    parser.add_argument("filters", nargs="+")
    options = parser.parse_args(arguments)

    print(f"CPUs {options.cpus}, {options.rounds} rounds; load average before: {load_average()}", flush=True)
    results = {}  # benchmark name -> {figure: [values, one per round]}
    order = []
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "run.json")
        for _ in range(options.rounds):
            for expression in options.filters:
                subprocess.run(["taskset", "-c", options.cpus, options.executable,
                                f"--benchmark_filter={expression}", f"--benchmark_out={out}",
                                "--benchmark_out_format=json", *extra],
                               check=True, stdout=subprocess.DEVNULL)
                with open(out) as f:
                    report = json.load(f)
                for run in report["benchmarks"]:
                    if run.get("run_type") == "aggregate":
                        continue
                    if "error_message" in run:
                        print(f"{run['name']}: {run['error_message']}", flush=True)
                        continue
                    name = run["name"]
                    if name not in results:
                        results[name] = {}
                        order.append(name)
                    figures = {"wall": run["real_time"], "cpu": run["cpu_time"]}
                    for key, value in run.items():
                        if key not in ("real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                                       "threads", "family_index", "per_family_instance_index") \
                                and isinstance(value, (int, float)) and not isinstance(value, bool):
                            figures[key] = value
                    for key, value in figures.items():
                        results[name].setdefault(key, []).append(value)
                    results[name]["unit"] = run.get("time_unit", "ns")
    for name in order:
        unit = results[name].pop("unit")
        cells = []
        for key, values in results[name].items():
            label = f"{key} ({unit})" if key in ("wall", "cpu") else key
            cells.append(f"{label} {min(values):.4g} / {statistics.median(values):.4g} / {max(values):.4g}")
        print(f"{name}: " + ", ".join(cells) + f"   [{len(results[name]['wall'])} runs, min / median / max]")
    print(f"load average after: {load_average()}")


if __name__ == "__main__":
    main()

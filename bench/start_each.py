#!/usr/bin/python3
"""Starts every benchmark of a Google Benchmark program, so that a benchmark that no longer runs fails the
tests: the first case of each benchmark (its first arguments) alone, for one iteration, in a process of its
own that may use a few seconds of processor time. A case that ends within them must end well (status 0,
no error in its row); one that is still going when they are used up has started well and is stopped there.
The figures are not looked at: speed goals are read by hand from full runs.

Usage: start_each.py SECONDS PROGRAM [ARGUMENT...]   (the arguments go to the program before ours)
"""
import os
import re
import signal
import subprocess
import sys
import tempfile


def main():
    seconds = int(sys.argv[1])
    program = sys.argv[2:]
    listed = subprocess.run(program + ["--benchmark_list_tests=true"], capture_output=True, text=True)
    if listed.returncode != 0:
        print(listed.stdout + listed.stderr)
        sys.exit(f"FAIL: {program[0]} does not list its benchmarks (status {listed.returncode})")
    first = {}
    for name in listed.stdout.split():
        first.setdefault(name.split("/")[0], name)
    if not first:
        sys.exit(f"FAIL: {program[0]} lists no benchmark")

    ticks = os.sysconf("SC_CLK_TCK")

    def processor_seconds(pid):
        # The process's own user and system time (its children are not counted: a case that starts a
        # process waits for it, and the time it spends waiting is not its own).
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks

    ended, stopped, failures = 0, 0, []
    for name in first.values():
        # The program reads the filter as a POSIX extended expression: only its own special characters escaped.
        pattern = "^" + re.sub(r"([.\[\]{}()\\*+?^$|])", r"\\\1", name) + "$"
        with tempfile.TemporaryFile(mode="w+") as out:
            process = subprocess.Popen(program + ["--benchmark_filter=" + pattern, "--benchmark_min_time=0",
                                                  "--benchmark_repetitions=1"],
                                       stdout=out, stderr=subprocess.STDOUT, text=True)
            # Processor time, not the clock: a loaded machine gives each case the same work.
            while True:
                try:
                    process.wait(timeout=0.05)
                    break
                except subprocess.TimeoutExpired:
                    pass
                try:
                    used = processor_seconds(process.pid)
                except (OSError, IndexError, ValueError):
                    continue
                if used > seconds:
                    process.kill()
                    process.wait()
                    break
            out.seek(0)
            text = out.read()
        if process.returncode == -signal.SIGKILL:
            stopped += 1
            continue
        rows = [line for line in text.splitlines() if line.startswith(name)]
        if process.returncode != 0 or not rows or any("ERROR OCCURRED" in row for row in rows):
            failures.append(f"{name}: status {process.returncode}\n{text}")
            continue
        ended += 1
    if failures:
        sys.exit("FAIL: benchmarks that do not run:\n" + "\n".join(failures))
    print(f"PASS: {len(first)} benchmarks started: {ended} ended, {stopped} stopped after {seconds} s of "
          "processor time")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Sums a log of scripts/compile_times per target and lists the costliest steps.

Usage: compile_times_report.py <log> [count]
"""
import re
import signal
import sys
from collections import defaultdict


def main(path, count):
    per_target = defaultdict(lambda: [0.0, 0.0, 0])
    steps = []
    last = {}  # a step run again (a stopped build resumed) counts once, as its last run
    for line in open(path, errors="replace"):
        parts = line.split(" ", 3)
        if len(parts) < 4 or not re.match(r"^[\d.]+$", parts[0]):
            continue  # the note /usr/bin/time adds for a failed step
        last[parts[3].strip()] = (float(parts[0]), float(parts[1]))
    for output, (user, system) in last.items():
        m = re.search(r"/CMakeFiles/([^/]+)\.dir/", output)
        target = m.group(1) if m else "(link) " + output.rsplit("/", 1)[-1]
        if not m:
            per_target["(links)"][0] += user
            per_target["(links)"][1] += system
            per_target["(links)"][2] += 1
        else:
            per_target[target][0] += user
            per_target[target][1] += system
            per_target[target][2] += 1
        steps.append((user + system, user, system, target, output.rsplit("/CMakeFiles/", 1)[-1]))
    total_user = sum(t[0] for t in per_target.values())
    total_system = sum(t[1] for t in per_target.values())
    print(f"total: {len(steps)} steps, user {total_user / 60:.1f} min, system {total_system / 60:.1f} min, "
          f"sum {(total_user + total_system) / 60:.1f} min (2 cores: about {(total_user + total_system) / 120:.1f} min)")
    print("\nper target (user+system s, steps):")
    for target, (user, system, n) in sorted(per_target.items(), key=lambda kv: -(kv[1][0] + kv[1][1])):
        print(f"{user + system:9.1f} {n:4d}  {target}")
    print(f"\ncostliest {count} steps (user+system, user, system s):")
    for cost, user, system, target, output in sorted(steps, reverse=True)[:count]:
        print(f"{cost:8.1f} {user:8.1f} {system:7.1f}  {output}")


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 40)

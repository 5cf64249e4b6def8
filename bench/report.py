#!/usr/bin/env python3
"""Prints the benchmark table: medians over the rounds in a results folder of
tools/run-benchmarks.sh, and the ratio of each path to its baseline.

A ratio is taken within each round, between figures measured side by side, and its median
over the rounds is shown; absolute figures move with the load of a shared machine, ratios
of neighbouring measurements much less.

    python3 bench/report.py [--smoke] build/bench/bench-results
"""
import glob
import json
import os
import re
import statistics
import sys
from collections import defaultdict

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
KIB = 1 << 10
SIZES = [("1 KiB", KIB), ("30 KiB", 30 * KIB), ("64 KiB", 64 * KIB), ("1 MiB", 1 << 20), ("16 MiB", 16 << 20)]
LOGGED_SIZES = [("1 KiB", KIB), ("30 KiB", 30 * KIB), ("1 MiB", 1 << 20)]
USB_SIZES = LOGGED_SIZES
# Where the goal for WriteToDevice with logging off holds: receipts to logos. 16 MiB is
# shown as measured (the copy of the Java array weighs there).
TCP_GOAL_UP_TO = 1 << 20
MIB = 1 << 20


def load(folder):
    """rounds[round][name] = entry with real_time in ns."""
    rounds = defaultdict(dict)
    for path in sorted(glob.glob(os.path.join(folder, "round*-*.json"))):
        number = int(re.match(r"round(\d+)-", os.path.basename(path)).group(1))
        with open(path) as f:
            document = json.load(f)
        for entry in document["benchmarks"]:
            if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
                continue
            name = re.sub(r"/(real|manual)_time$", "", entry["name"])
            entry = dict(entry)
            entry["ns"] = entry["real_time"] * UNIT_NS[entry.get("time_unit", "ns")]
            rounds[number][name] = entry
    return rounds


class Table:
    def __init__(self, rounds):
        self.rounds = rounds
        self.rows = []

    def values(self, name, key="ns"):
        return [r[name][key] for r in self.rounds.values() if name in r and key in r[name]]

    def median(self, name, key="ns"):
        v = self.values(name, key)
        return statistics.median(v) if v else None

    def ratio(self, name, baseline, invert=False):
        """Median over rounds of name's time / baseline's time (its inverse for throughput)."""
        v = []
        for r in self.rounds.values():
            if name in r and baseline in r:
                t = r[name]["ns"] / r[baseline]["ns"]
                v.append(1 / t if invert else t)
        return statistics.median(v) if v else None

    def paired_ratio(self, name, invert=False):
        """Median of the ratios the harness measured in alternating batches."""
        v = self.values(name, "time_ratio")
        if not v:
            return None
        m = statistics.median(v)
        return 1 / m if invert else m

    def row(self, path, figure, baseline, ratio, goal=""):
        pattern = "{:.2f}" if ratio is None or ratio >= 0.1 else "{:.2g}"
        self.rows.append((path, figure, baseline, fmt(ratio, pattern), goal))

    def print(self):
        header = ("path", "figure", "baseline", "ratio", "goal")
        widths = [max(len(str(r[i])) for r in self.rows + [header]) for i in range(5)]
        line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
        print(line(header))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for r in self.rows:
            print(line(r))


def fmt(value, pattern):
    return "n/a" if value is None else pattern.format(value)


def mb_per_s(t, name):
    ns = t.median(name)
    size = int(name.rsplit("/", 1)[1])
    return None if ns is None else size / ns * 1e9 / 1e6


def ns_text(ns):
    if ns is None:
        return "n/a"
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.1f} ns"


def build(t):
    for label, size in SIZES:
        jni = f"tcp_write/jni_log0/{size}"
        t.row(f"TCP write {label}, WriteToDevice, logging off (throughput)",
              fmt(mb_per_s(t, jni), "{:.0f} MB/s"),
              "plain client " + fmt(mb_per_s(t, f"tcp_write/plain_in_jvm/{size}"), "{:.0f} MB/s"),
              t.paired_ratio(jni, invert=True), ">= 0.9" if size <= TCP_GOAL_UP_TO else "as measured")
    for label, size in SIZES:
        port = f"tcp_write/port_log0/{size}"
        t.row(f"TCP write {label}, CComPortEth::Write directly, logging off (throughput)",
              fmt(mb_per_s(t, port), "{:.0f} MB/s"),
              "plain client " + fmt(mb_per_s(t, f"tcp_write/plain_beside_port/{size}"), "{:.0f} MB/s"),
              t.paired_ratio(port, invert=True))
    for label, size in LOGGED_SIZES:
        jni = f"tcp_write/jni_log2/{size}"
        off = f"tcp_write/jni_log0_beside_log2/{size}"
        extra = None
        if t.median(jni) is not None and t.median(off) is not None:
            extra = (t.median(jni) - t.median(off)) / (size / MIB) / 1e6
        t.row(f"TCP write {label}, WriteToDevice, logging type 2 (throughput)",
              fmt(mb_per_s(t, jni), "{:.1f} MB/s") + ", " + fmt(extra, "{:.0f} ms per MiB logged"),
              "logging off " + fmt(mb_per_s(t, off), "{:.0f} MB/s"), t.paired_ratio(jni, invert=True),
              ">= 0.07" if size == MIB else "")
    for label, size in USB_SIZES:
        jni = f"usb_write/jni/{size}"
        t.row(f"USB write {label}, WriteToDevice, emulated printer (throughput)",
              fmt(mb_per_s(t, jni), "{:.2f} MB/s"),
              "plain libusb " + fmt(mb_per_s(t, f"usb_write/plain_libusb/{size}"), "{:.2f} MB/s"),
              t.paired_ratio(jni, invert=True))
    t.row("log line, type 2 (open, write, end, close)", ns_text(t.median("log/line")), "", None)
    t.row("log line, logging off", ns_text(t.median("log/line_off")), "", None)
    dump = t.median("log/dump/65536")
    t.row("byte dump, type 2 (data.log + hexdata.log)",
          fmt(None if dump is None else dump * 16 / 1e6, "{:.1f} ms per MiB"), "", None)

    for n in (40, 4000):
        t.row(f"reorder {n} chars, ReverseTextRWC from Java", ns_text(t.median(f"reorder/jni/{n}")),
              "fribidi_log2vis " + ns_text(t.median(f"reorder/direct_in_jvm/{n}")),
              t.paired_ratio(f"reorder/jni/{n}"), "<= 1.5" if n == 40 else "")
    for n in (40, 4000):
        t.row(f"reorder {n} chars, CCFribidi::ReverseTextRWC natively", ns_text(t.median(f"reorder/native/{n}")),
              "fribidi_log2vis " + ns_text(t.median(f"reorder/direct/{n}")),
              t.ratio(f"reorder/native/{n}", f"reorder/direct/{n}"))
    for n in (40, 4000):
        t.row(f"reorder {n} chars word mode, ReverseTextRWCWordMode from Java",
              ns_text(t.median(f"reorder_words/jni/{n}")),
              "fribidi_log2vis per word " + ns_text(t.median(f"reorder_words/direct_in_jvm/{n}")),
              t.paired_ratio(f"reorder_words/jni/{n}"))
        t.row(f"reorder {n} chars word mode, natively", ns_text(t.median(f"reorder_words/native/{n}")),
              "fribidi_log2vis per word " + ns_text(t.median(f"reorder_words/direct/{n}")),
              t.ratio(f"reorder_words/native/{n}", f"reorder_words/direct/{n}"))

    for w in (10, 13, 18, 24):
        t.row(f"glyph {w}x24, GetFontDrawBuffer from Java", ns_text(t.median(f"glyph/jni/{w}")),
              "renderer behind a bare native call " + ns_text(t.median(f"glyph/direct_in_jvm/{w}")),
              t.paired_ratio(f"glyph/jni/{w}"), "< 2 us per glyph")
    for w in (10, 13, 18, 24):
        t.row(f"glyph {w}x24, CFntMngr::GetFontDrawBuffer natively", ns_text(t.median(f"glyph/native/{w}")), "",
              None)
    names = {n for r in t.rounds.values() for n in r if n.startswith("lookup/table_size/")}
    first = None
    for name in sorted(names, key=lambda n: t.median(n, "entries")):
        ns, entries, depth = t.median(name), t.median(name, "entries"), t.median(name, "log2_n")
        first = first or (ns, entries, depth)
        t.row(f"glyph lookup, table of {entries:.0f} code points", ns_text(ns),
              f"table of {first[1]:.0f}: {ns / first[0]:.2f}x the time for {depth / first[2]:.2f}x log2 n",
              ns / first[0], "logarithmic")
    for w in (10, 13, 18, 24):
        t.row(f"CharAvailable natively, every code point U+0000-U+FFFF, {w}x24",
              ns_text(t.median(f"lookup/all_code_points/{w}")), "", None)

    write = "windows/write_512k/log:{}"
    t.row("Windows DLL under wine: TCP write 512 KiB, WriteToDevice, log type 2 with byte dumps (time)",
          ns_text(t.median(write.format(2))), "logging off " + ns_text(t.median(write.format(0))),
          t.ratio(write.format(2), write.format(0)), "<= 3")
    t.row("Windows DLL under wine: the same write, log type 2 without byte dumps (time)",
          ns_text(t.median(write.format(1))), "logging off " + ns_text(t.median(write.format(0))),
          t.ratio(write.format(1), write.format(0)))
    wait = "windows/charavailable_wait_during_write_512k/log:{}/iterations:8"
    t.row("Windows DLL under wine: CharAvailable on another thread during that write with byte dumps (longest wait)",
          ns_text(t.median(wait.format(2))), "logging off " + ns_text(t.median(wait.format(0))),
          t.ratio(wait.format(2), wait.format(0)), "< 100 ms")

    for search in (0, 10, 50, 100, 250, 500):
        ns = t.median(f"discovery/eth/{search}")
        if ns is None:
            continue
        allowed = (search + 10) * 1e6  # the search time and the final 10 ms wait for an answer
        t.row(f"getETHDevices({search}) from Java, 3 emulated printers", ns_text(ns),
              f"search time + 10 ms = {search + 10} ms", ns / allowed)

    java = t.median("jni/java_call")
    jni = t.median("jni/char_available")
    t.row("CharAvailable from Java, unsupported code page", ns_text(jni),
          "Java static call " + ns_text(java) + (f", glue adds {jni - java:.1f} ns" if jni and java else ""),
          t.paired_ratio("jni/char_available"))


def main():
    args = sys.argv[1:]
    smoke = "--smoke" in args
    args = [a for a in args if a != "--smoke"]
    folder = args[0] if args else "build/bench/bench-results"
    rounds = load(folder)
    if not rounds:
        sys.exit(f"no results in {folder}")
    t = Table(rounds)
    build(t)
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    print(f"Machine: {os.cpu_count()} CPUs, {cpu}; load average {os.getloadavg()[0]:.1f}; "
          f"medians of {len(rounds)} round(s)")
    if smoke:
        print("Smoke run: every benchmark ran once to show that it works; these figures measure nothing.")
    print()
    t.print()


if __name__ == "__main__":
    main()

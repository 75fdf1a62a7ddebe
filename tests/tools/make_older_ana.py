#!/usr/bin/env python3
"""Writes the analyzer data files of the older versions, laid out value by value at the line each
version keeps it on, for the reader tests. Not part of the program.

    tests/tools/make_older_ana.py tests/data/analyzer

Every file has the same capture: see level() for the samples; the tests compute the same levels.
The broken files differ from a good one in one place each.
"""

import os
import sys

OLD = ["3.0", "3.1", "3.3", "3.4", "4.0", "4.2"]
NEWER = ["4.3", "4.4", "5.0", "5.2"]
SAMPLES = 64


def level(sample, channel):
    """The level of a channel at a sample: different runs on every channel."""
    return ((sample >> (channel % 5)) ^ (channel >> 2) ^ (sample == channel)) & 1


def word(sample, channels):
    return sum(level(sample, c) << c for c in range(channels))


class Lines:
    """A file built by line index; an index given no value or label holds an empty line."""

    def __init__(self):
        self.at = {}

    def put(self, index, text):
        assert index not in self.at or self.at[index] == text, (index, self.at[index], text)
        self.at[index] = text

    def value(self, index, label, text):
        self.put(index - 1, label)
        self.put(index, text)

    def block(self, first, label, texts):
        self.put(first - 1, label)
        for k, t in enumerate(texts):
            self.put(first + k, t)

    def list(self):
        n = max(self.at) + 1
        return [self.at.get(i, "") for i in range(n)]


def trigger_texts(count):
    """Element 0 the trigger position, element 1 + c the condition of channel c: the old names of
    the edge conditions, then levels and "don't care"."""
    return ["中央", "Up", "Down", "Both"] + ["H" if t % 3 == 0 else "X" for t in range(4, count)]


def build(version, samples=SAMPLES, channels=None):
    newer = version in NEWER
    v52 = version == "5.2"
    stored = 32 if newer else 16
    channels = stored if channels is None else channels
    f = Lines()
    f.put(0, "[セイラン]")
    f.put(1, "(Ver %s)" % version)
    f.put(2, "(ロジックアナライザデータファイル)")
    f.put(3, "(本体)")
    d = 4 if v52 else 0
    if v52:
        f.value(5, "(ハードウェアモード)", "圧縮")
        f.value(7, "(測定モード)", "連続")
    f.value(d + 5, "(本体ロジアナクロック周期)", "20")
    f.value(d + 7, "(チャンネル数)", str(channels))
    f.value(d + 9, "(データ数)", str(samples))
    f.value(d + 11, "(測定間隔)", "3")
    f.value(d + 13, "(測定時間)", "20.48μS")
    if not v52:
        f.value(15, "(測定ﾓｰﾄﾞ)", "連続")
    z = 2 if v52 else 0
    f.value(z + 17, "(ズーム)", "512" if v52 else "2.000000")
    f.value(z + 19, "(AtoB)", "12")  # the pair label is itself the value of line z + 18
    f.value(z + 21, "(ステート表示 カーソル名)", "B")
    f.value(z + 23, "(ステート表示 モード)", "HEX")
    f.value(z + 25, "(ステート表示 チャンネルの始め)", "7")
    f.value(z + 27, "(ステート表示 チャンネルの終り)", "0")
    f.value(z + 29, "(外部トリガ)", "0")
    if newer:
        # A four-channel bus, then one row a channel.
        names = ["ADDR"] + ["S%d" % c for c in range(4, stored)]
        counts = ["4"] + ["1"] * (stored - 4)
        radix = ["HEX"] + ["BIN"] * (stored - 4)
        pad = stored - len(names)
        labels = (["(バスを考慮した行数)", "(バスの要素数)", "(バスのRadix)"] if v52 else
                  ["(グループを考慮した行数)", "(グループの要素数)", "(バス表示するときのRadix)"])
        f.block(z + 31, "(信号名)", names + [""] * pad)
        f.value(z + 64, labels[0], str(len(names)))
        f.block(z + 66, labels[1], counts + ["0"] * pad)
        f.block(z + 99, labels[2], radix + [""] * pad)
        sel, trig, cur = z + 132, z + 165, (118 if v52 else 116)
    else:
        f.block(31, "(信号名)", ["D%d" % c for c in range(stored)])
        sel, trig, cur = 48, 65, 0
    f.block(sel, "(チャンネルの選択状態)", ["1" if c % 2 else "0" for c in range(stored)])
    f.block(trig, "(トリガ表示位置およびトリガ条件)", trigger_texts(stored + 1))
    cursors = [("A", 10), ("B", 40)]
    if version not in ("3.0", "3.1", "3.3", "3.4"):
        cursors += [("C", 20), ("D", 30)]
    for k, (name, at) in enumerate(cursors):
        f.value(cur + 83 + 2 * k, "(カーソル%sの位置)" % name, str(at))
    if v52:
        n = len(f.list())
        rest = ["(スクロール)", "0", "128", "1", "31", "(画面の中央のデータ番号)", "5",
                "(データ(波形)があるかどうか)", "1", "(測定データ)", "(解凍前のデータ数)", str(samples),
                "(解凍後のデータ数)", str(samples), "(トリガ位置)", "3", "(データ)"]
        rest += ["%08X 1 %d %d" % (word(j, stored), j - 3, j) for j in range(samples)]
        for k, t in enumerate(rest):
            f.put(n + k, t)
        return f.list()
    e = {"4.4": 125, "5.0": 125, "4.3": 120, "4.0": 4, "4.2": 4}.get(version, 0)
    if version in ("4.4", "5.0"):
        f.block(207, "(スクロール)", ["16", "128", "1", "31"])
    f.value(e + 87, "(データ(波形)があるかどうか)", "1")
    f.put(e + 88, "(データ)")
    for j in range(samples):
        w = word(j, stored)
        if version == "5.0":
            text = "%08X" % w
        else:
            text = "".join("1" if (w >> c) & 1 else "0" for c in range(stored))
        f.put(e + 89 + j, text)
    return f.list()


def write(folder, name, lines):
    with open(os.path.join(folder, name), "wb") as out:
        out.write("".join(t + "\r\n" for t in lines).encode("cp932"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for v in OLD + NEWER:
        write(folder, "v%s.ana" % v.replace(".", ""), build(v))
    # The case of a short old file on a deeper page: 512 samples.
    write(folder, "v34_512.ana", build("3.4", samples=512))

    # Broken files.
    lines = build("3.4")
    write(folder, "broken_v34_truncated.ana", lines[: len(lines) - 24])
    lines = build("4.0")
    lines[9] = "100000"  # more samples than the file holds
    write(folder, "broken_v40_count_beyond.ana", lines)
    lines = build("4.3")
    write(folder, "broken_v43_cut_header.ana", lines[:40])  # ends before the row count
    lines = build("3.0")
    lines[89 + 5] = lines[89 + 5][:15]
    write(folder, "broken_v30_short_line.ana", lines)
    lines = build("4.4")
    lines[214 + 7] = lines[214 + 7][:31] + "2"
    write(folder, "broken_v44_other_character.ana", lines)
    lines = build("4.2")
    lines[93 + 3] = lines[93 + 3] + "0"
    write(folder, "broken_v42_long_line.ana", lines)
    lines = build("4.3")
    lines[7] = "64"  # a 32-channel file cannot hold 64 channels
    write(folder, "broken_v43_64_channels.ana", lines)
    lines = build("5.2")
    write(folder, "broken_v52_truncated.ana", lines[: len(lines) - 10])


if __name__ == "__main__":
    main()

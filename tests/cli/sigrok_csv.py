#!/usr/bin/env python3
"""sigrok_csv.py SEIRAN_CLI FOLDER

A capture of the simulated instrument saved and decoded from the file with sigrok's UART decoder:
the listing printed and the CSV written hold the same units, the CSV reads back with Python's csv
module, and the UART's bytes spell the simulated instrument's text. Then the same file decoded by
our own I2C decoder: its units in the CSV are the listing's lines, and FIND over the decoded texts
finds a read."""
import csv
import subprocess
import sys

cli, folder = sys.argv[1], sys.argv[2]
ana, out = folder + "/uart.ana", folder + "/uart.csv"
subprocess.run([cli, "--simulate", "11", "capture", "--interval", "100nS", "--save", ana],
               check=True, stdout=subprocess.DEVNULL)
run = subprocess.run([cli, "decode", ana, "--sigrok", "uart:rx=CH4:baudrate=115200", "--csv", out],
                     capture_output=True, text=True)
assert run.returncode == 0, run.stderr

with open(out, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
assert rows[0] == ["start", "end", "decoder", "class", "text"], rows[0]
body = rows[1:]
assert body, "no annotations"
starts = [float(r[0]) for r in body]
assert starts == sorted(starts), "not in the order of their start"
for r in body:
    assert float(r[0]) < float(r[1]), r
    assert r[2] == "uart", r

data = [r for r in body if r[3] == "rx-data"]
text = bytes(int(r[4], 16) for r in data)
assert b"Hello from Seiran 0123456789\r\n" in text, text[:80]
# The data of a byte at 115200 baud: eight bits of 8.68 us.
width = float(data[1][1]) - float(data[1][0])
assert 66e-6 < width < 73e-6, width

# The listing printed has one line a unit, each with its start time.
printed = [l for l in run.stdout.splitlines() if " uart rx-data: " in l]
assert len(printed) == len(data), (len(printed), len(data))
assert printed[0].split(" uart rx-data: ")[1] == data[0][4]

# Our own decoder's units: one a listing line, its text the line's after the time stamp.
ours = folder + "/i2c.csv"
run = subprocess.run([cli, "--simulate", "11", "decode", ana, "--protocol", "I2C.ptc", "--no-color",
                      "--csv", ours, "--find-text", "address=50 r"], capture_output=True, text=True)
assert run.returncode == 0, run.stdout + run.stderr
with open(ours, newline="", encoding="utf-8") as f:
    units = list(csv.reader(f))
assert units[0] == ["start", "end", "decoder", "class", "text"], units[0]
units = units[1:]
write, read = "Address=50 W Data=00 10 A5 3C", "Address=50 R Data=5A C3"
assert len(units) >= 4, units
for u in units:
    assert u[2] == "I2C.ptc" and u[3] == "transfer", u
    assert u[4] in (write, read), u
    assert float(u[0]) < float(u[1]), u
lines = [l for l in run.stdout.splitlines() if l.endswith(write) or l.endswith(read)]
found = [l for l in run.stdout.splitlines() if l.startswith("found=")]
assert len(found) == 1 and found[0].endswith(" I2C.ptc transfer: " + read), found
listed = [l for l in lines if not l.startswith("found=")]
assert [l.endswith(u[4]) for l, u in zip(listed, units)] == [True] * len(units), (listed, units)
assert len(listed) == len(units), (len(listed), len(units))
print("%d annotations, %d UART bytes, %d I2C transfers" % (len(body), len(data), len(units)))

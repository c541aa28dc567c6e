#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_geodb_open into corpus/geodb_open.

An input is a list of commands on the seven files of a small sound database
(0 entries .vrkgds, 1 data .vrkgdd, 2..6 indexes .vrkgi0..4):
  0 F lo hi n-1 bytes   overwrite n bytes at offset lo + 256 hi
  1 F lo hi             cut to lo + 256 hi bytes
  2 F n-1 bytes         append n bytes
  3 F G                 swap files F and G
  4 F                   remove file F
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "geodb_open")


def overwrite(f, at, data):
    return bytes([0, f, at & 255, at >> 8, len(data) - 1]) + data


def cut(f, size):
    return bytes([1, f, size & 255, size >> 8])


def append(f, data):
    return bytes([2, f, len(data) - 1]) + data


SEEDS = {
    "sound": b"",
    "huge_point_count": overwrite(0, 6 * 120 + 112, struct.pack("<i", 0x7FFFFFFF)),
    "negative_data_pos": overwrite(0, 7 * 120 + 76, struct.pack("<i", -5)),
    "torn_entry_file": cut(0, 250),
    "torn_index": append(3, b"\x01\x02\x03"),
    "swapped_indexes": bytes([3, 3, 4]),
    "no_data_file": bytes([4, 1]),
    "no_item_index": bytes([4, 2]),
    "last_item_id": overwrite(1, 0, struct.pack("<i", 0x7FFFFFFF)),
    "short_data_file": cut(1, 300),
    "index_entry_out_of_range": overwrite(2, 4, struct.pack("<i", 1000)),
    "nan_key": overwrite(4, 8, struct.pack("<f", float("nan"))),
    "unknown_kind": overwrite(0, 120 + 108, b"\x2a"),
    "random_header": overwrite(1, 0, bytes((i * 7919 + 13) % 251 for i in range(16))),
    "nan_date": overwrite(0, 80, struct.pack("<d", float("nan"))),
    "huge_date": overwrite(0, 120 + 80, struct.pack("<d", 1e12)),
    "data_file_cut_in_half": cut(1, 660),
    "bounds_1e27": overwrite(0, 3 * 120 + 92, struct.pack("<f", 1e27)),
    "outline_point_nan": overwrite(1, 260 + 4, struct.pack("<f", float("nan"))),
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)

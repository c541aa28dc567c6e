#!/usr/bin/env python3
"""Expected values for the number routines of the XML-like files, worked out with
Python's own float(), int(), '%.*f' and datetime. Writes xml_value_cases.txt.

Lines are tab-separated:
  F  text  allow_exponent  comma_too  pos  value  pos_after     real scanner
  I  text  pos  value  pos_after                                integer scanner
  X  value  decimals  text                                      fixed-point writer
  D  days  text                                                 date as written to files
Texts hold no tabs or line breaks. Values are written with repr() (exact)."""
import datetime
import math
import random
import sys
from pathlib import Path

DBL_MAX = sys.float_info.max


def scan_float(s, allow_exp, comma, pos):
    """The accepted prefix by the state table, then float() on it."""
    if pos < 1:
        pos = 1
    buf = []
    state = 1
    expmag = 0
    while True:
        at_end = pos > len(s)
        c = '' if at_end else s[pos - 1].upper()
        if at_end:
            cls = 'other'
        elif c == '.' or (comma and c == ','):
            cls = 'sep'
        elif c.isdigit() and c in '0123456789':
            cls = 'digit'
        elif c in '+-':
            cls = 'sign'
        elif c == ' ':
            cls = 'blank'
        elif c == 'E':
            cls = 'exp'
        else:
            cls = 'other'
        e = 6 if allow_exp else 'D'
        table = {
            1: {'sep': 4, 'digit': 3, 'sign': 2, 'blank': 1, 'exp': 'F', 'other': 'F'},
            2: {'sep': 4, 'digit': 3, 'sign': 'F', 'blank': 'F', 'exp': 'F', 'other': 'F'},
            3: {'sep': 4, 'digit': 3, 'sign': 'D', 'blank': 'D', 'exp': e, 'other': 'D'},
            4: {'sep': 'F', 'digit': 5, 'sign': 'D', 'blank': 'D', 'exp': e, 'other': 'D'},
            5: {'sep': 'F', 'digit': 5, 'sign': 'D', 'blank': 'D', 'exp': e, 'other': 'D'},
            6: {'sep': 'F', 'digit': 8, 'sign': 7, 'blank': 'F', 'exp': 'F', 'other': 'D'},
            7: {'sep': 'F', 'digit': 8, 'sign': 'F', 'blank': 'F', 'exp': 'F', 'other': 'D'},
            8: {'sep': 'D', 'digit': 8, 'sign': 'D', 'blank': 'D', 'exp': 'D', 'other': 'D'},
        }
        nxt = table[state][cls]
        if nxt == 'F':
            return 0.0, pos
        if nxt == 'D':
            break
        if nxt == 8:
            if expmag <= 4200:
                buf.append(c)
                expmag = expmag * 10 + int(c)
        else:
            buf.append('.' if cls == 'sep' else c)
        state = nxt
        pos += 1
    text = ''.join(buf).lstrip(' ')
    if text.startswith('+'):
        text = text[1:]
    if text.endswith('E+') or text.endswith('E-'):
        text = text[:-2]
    elif text.endswith('E'):
        text = text[:-1]
    if text.endswith('.'):
        text += '0'
    try:
        v = float(text)
    except ValueError:
        return 0.0, pos
    if math.isinf(v):
        v = math.copysign(DBL_MAX, v)
    return v, pos


def scan_integer(s, pos):
    if s == '':
        return 0, pos
    if pos < 1:
        pos = 1
    while pos < len(s) and s[pos - 1] == ' ':
        pos += 1
    neg = False
    if pos <= len(s) and s[pos - 1] in '+-':
        neg = s[pos - 1] == '-'
        pos += 1
    start = pos
    while pos <= len(s) and s[pos - 1] in '0123456789':
        pos += 1
    digits = s[start - 1:pos - 1]
    v = int(digits) if digits else 0
    if neg:
        v = -v
    v %= 1 << 32
    if v >= 1 << 31:
        v -= 1 << 32
    return v, pos


def date_text(days):
    """yyyymmddHHMMSS of a day count since 1899-12-30, rounded to the second; the
    time of day of a negative count is counted away from zero."""
    if not math.isfinite(days):
        return '18991230000000'
    whole = math.trunc(days)
    secs = round(abs(days - whole) * 86400)
    if secs >= 86400:
        secs -= 86400
        whole += -1 if days < 0 else 1
    try:
        d = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=whole, seconds=secs)
    except OverflowError:
        return '18991230000000'
    return f'{d.year:04d}{d.month:02d}{d.day:02d}{d.hour:02d}{d.minute:02d}{d.second:02d}'


def main():
    rnd = random.Random(20261216)
    out = []

    floats = [
        ('  -12,5 ', 1, 1, 1), ('  -12,5 ', 1, 0, 1), ('1.5E3', 1, 1, 1), ('1.5E3', 0, 1, 1),
        ('7.', 1, 1, 1), ('.', 1, 1, 1), ('-.', 1, 1, 1), ('1.2.3', 1, 1, 1), ('', 1, 1, 1),
        ('   ', 1, 1, 1), ('+', 1, 1, 1), ('-', 1, 1, 1), ('E5', 1, 1, 1), ('.E5', 1, 1, 1),
        ('1.5E', 1, 1, 1), ('1.5E-', 1, 1, 1), ('1.5E+', 1, 1, 1), ('1.5e-3x', 1, 1, 1),
        ('1.5E 3', 1, 1, 1), ('1E+-3', 1, 1, 1), ('+3.25', 1, 1, 1), ('  +.5', 1, 1, 1),
        ('3-4', 1, 1, 1), ('12 34', 1, 1, 1), ('1.7976931348623157E308', 1, 1, 1),
        ('1.7976931348623158E308', 1, 1, 1), ('1.7976931348623159E308', 1, 1, 1),
        ('-1.8E308', 1, 1, 1), ('2.2250738585072014E-308', 1, 1, 1), ('4.9E-324', 1, 1, 1),
        ('2.4703282292062327E-324', 1, 1, 1), ('2.4703282292062328E-324', 1, 1, 1),
        ('1E-400', 1, 1, 1), ('-1E-400', 1, 1, 1), ('1E4200', 1, 1, 1), ('1E4201', 1, 1, 1),
        ('1E99999999', 1, 1, 1), ('1E-99999999', 1, 1, 1), ('0E99999', 1, 1, 1),
        ('0.' + '0' * 5000 + '1E4300', 1, 1, 1), ('0.' + '0' * 5000 + '1E43000', 1, 1, 1),
        ('1' + '0' * 400 + 'E-300', 1, 1, 1), ('1E00000000000000000000000007', 1, 1, 1),
        ('0.1000000000000000055511151231257827021181583404541015625', 1, 1, 1),
        ('0.1000000000000000055511151231257827021181583404541015624', 1, 1, 1),
        ('9007199254740993', 1, 1, 1), ('9007199254740993.0000000000000000000001', 1, 1, 1),
        ('3.14159265358979323846264338327950288419716939937510', 1, 1, 1),
        ('[1.25,2.5]', 0, 0, 2), ('[1.25,2.5]', 0, 0, 7), ('x 1', 1, 1, 2), ('1', 1, 1, 0),
        ('1', 1, 1, -5), ('12', 1, 1, 3), ('12', 1, 1, 99), ('47,50000', 1, 1, 1),
        ('-0', 1, 1, 1), ('00012.50', 1, 1, 1), ('1,5E2', 1, 1, 1), ('1,5E2', 1, 0, 1),
    ]
    alphabet = '0123456789...,,+-eE  x'
    for _ in range(400):
        n = rnd.randint(0, 14)
        s = ''.join(rnd.choice(alphabet) for _ in range(n))
        floats.append((s, rnd.randint(0, 1), rnd.randint(0, 1), rnd.randint(0, 3)))
    for _ in range(100):
        mant = ''.join(rnd.choice('0123456789') for _ in range(rnd.randint(1, 60)))
        cut = rnd.randint(0, len(mant))
        s = mant[:cut] + '.' + mant[cut:] + 'E' + rnd.choice(['', '+', '-']) + str(rnd.randint(0, 330))
        floats.append((s, 1, 1, 1))
    for s, ae, ct, pos in floats:
        v, p = scan_float(s, ae, ct, pos)
        out.append(f'F\t{s}\t{ae}\t{ct}\t{pos}\t{v!r}\t{p}')

    ints = [('  +42x', 1), ('-', 1), ('+', 1), ('', 1), ('', 5), ('   ', 1), ('  -7', 1), (' 12', 0),
            ('2147483647', 1), ('2147483648', 1), ('-2147483648', 1), ('-2147483649', 1),
            ('4294967296', 1), ('99999999999999999999', 1), ('-99999999999999999999', 1), ('12', 5),
            ('1 2', 1), ('--1', 1), ('+-1', 1), ('x1', 1), ('[3,4]', 4), ('007', 1), (' ', 1)]
    for _ in range(200):
        n = rnd.randint(0, 14)
        ints.append((''.join(rnd.choice('0123456789  +-x') for _ in range(n)), rnd.randint(0, 3)))
    for s, pos in ints:
        v, p = scan_integer(s, pos)
        out.append(f'I\t{s}\t{pos}\t{v}\t{p}')

    fixes = [(47.5, 5), (12.3456, 3), (2.5, 3), (0.125, 2), (0.375, 2), (2.5, 0), (3.5, 0), (-2.5, 0),
             (0.5, 0), (1.5, 0), (1e22, 5), (1e23, 2), (-0.0, 5), (-1e-7, 5), (-47.123455, 5),
             (1.0000049999999999, 5), (0.1, 20), (1.7976931348623157e308, 3), (5e-324, 5),
             (123456789.98765433, 5), (-180.0, 5), (89.999995, 5), (-89.999995, 5), (1e-5, 5),
             (0.000005, 5), (0.000015, 5), (0.000025, 5), (5e-324, 1074)]
    for _ in range(200):
        v = rnd.uniform(-400, 400) if rnd.random() < 0.8 else rnd.uniform(-1, 1) * 10 ** rnd.randint(-10, 25)
        fixes.append((v, rnd.choice([0, 1, 3, 5, 8, 17])))
    for v, d in fixes:
        out.append(f'X\t{v!r}\t{d}\t{"%.*f" % (d, v)}')

    dates = [0.0, 1.0, -1.0, -1.25, 0.5, 2.75, 36526.0, 45000.41666666666, 45000.4166666,
             45000.416666666664, 45000.99999999, 45000.999994, 45000.999995, 45000.999996,
             2958465.999994, 2958465.999995, -693593.0, -693594.0, 2958466.0, 1e300, -1e300,
             float('nan'), float('inf'), 60.0, 59.0, 61.0, -0.5, 1.00390625, 1.01171875, -1.01171875]
    for _ in range(100):
        dates.append(rnd.uniform(-693593, 2958465))
    for d in dates:
        out.append(f'D\t{d!r}\t{date_text(d)}')

    target = Path(__file__).resolve().parent.parent / 'data' / 'geomap' / 'xml_value_cases.txt'
    target.write_text('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()

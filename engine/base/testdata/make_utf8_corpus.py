#!/usr/bin/env python3
# Writes utf8_corpus.txt: byte strings near the edges of UTF-8's rules, each with the verdict of
# Python's strict decoder (1 = decodes, 0 = refused). Run: python3 make_utf8_corpus.py > utf8_corpus.txt
import random

random.seed(3629)
edges = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1,
         0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF]
cases = set()
for first in edges:
    for second in edges:
        cases.add(bytes([first, second]))
        if first >= 0xE0:
            cases.add(bytes([first, second, 0x80]))
            cases.add(bytes([first, second, 0xBF, 0x80]))
# Text of random code points, every other one with one byte changed.
points = [0x41, 0xE9, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF]
while len(cases) < 2400:
    text = ''.join(chr(random.choice(points)) for _ in range(random.randint(1, 3))).encode('utf-8')
    if random.random() < 0.5:
        position = random.randrange(len(text))
        text = text[:position] + bytes([random.choice(edges)]) + text[position + 1:]
    cases.add(text)
for data in sorted(cases):
    try:
        data.decode('utf-8', 'strict')
        verdict = 1
    except UnicodeDecodeError:
        verdict = 0
    print(data.hex(), verdict)

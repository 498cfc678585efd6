#!/usr/bin/env python3
"""Puts each test file's and each benchmark file's code in a namespace of its
own, named after the file, so that many of them can be compiled as one
translation unit (the batch build, VRNH_UNITY_TESTS)."""
import re, sys, pathlib
top = pathlib.Path(__file__).resolve().parent.parent


def files():
    for p in sorted((top / 'tests').glob('*/test_*.cpp')):
        if p.parent.name != 'launcher':
            yield p, 'test_' + p.parent.name + '_' + p.stem[len('test_'):]
    for p in sorted((top / 'bench').glob('bench_*.cpp')):
        yield p, p.stem


changed = 0
for p, ns in files():
    ns = re.sub(r'\W', '_', ns)
    s = p.read_text()
    if re.search(r'^namespace %s \{' % ns, s, re.M):
        continue
    lines = s.split('\n')
    while lines and lines[-1] == '':
        lines.pop()
    # A file whose whole body sits in one conditional keeps its namespace
    # inside it.
    tail = []
    if lines and lines[-1].startswith('#endif') and lines[0].startswith('//'):
        first_if = next((i for i, l in enumerate(lines) if l.startswith('#if')), -1)
        if first_if >= 0 and not any(l.startswith('#endif') for l in lines[first_if + 1:-1]):
            tail = [lines.pop()]
    last = max(i for i, l in enumerate(lines) if l.startswith('#include'))
    lines.insert(last + 1, '\nnamespace %s {' % ns)
    lines += ['', '}  // namespace %s' % ns] + tail + ['']
    p.write_text('\n'.join(lines))
    changed += 1
print(changed, 'files wrapped')

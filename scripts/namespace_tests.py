#!/usr/bin/env python3
"""Puts each test file's code in a namespace of its own, named after the file,
so that many test files can be compiled as one translation unit."""
import re, sys, pathlib
root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "tests"
changed = 0
for p in sorted(root.glob('*/test_*.cpp')):
    if p.parent.name == 'launcher':
        continue
    s = p.read_text()
    ns = 'test_' + p.parent.name + '_' + p.stem[len('test_'):]
    ns = re.sub(r'\W', '_', ns)
    if re.search(r'^namespace %s \{' % ns, s, re.M):
        continue
    lines = s.split('\n')
    last = -1
    for i, l in enumerate(lines):
        if l.startswith('#include'):
            last = i
    assert last >= 0, p
    lines.insert(last + 1, '\nnamespace %s {' % ns)
    while lines and lines[-1] == '':
        lines.pop()
    lines.append('')
    lines.append('}  // namespace %s' % ns)
    lines.append('')
    p.write_text('\n'.join(lines))
    changed += 1
print(changed, 'files wrapped')

#!/usr/bin/env python3
"""Lists the names that more than one source of one library defines for
itself, and fails if there is one.

The batch build (VRNH_UNITY_TESTS) reads several sources of one library
into one translation unit: the test kit's (tests/kit/*.cpp) and each
product library's (the sources one `vrnh_subsystem` call of CMakeLists.txt
compiles). A name that each of two sources keeps to itself (in an
anonymous namespace, `static`, a namespace-scope constant, a type, a type
alias, an inline function or template, a macro left defined) is then
defined twice there. Functions and variables of external linkage are left
to the linker, which already refuses a second definition; declarations in
headers are guarded and do not count; sources of different libraries never
share a batch.

A batch also hands on what a source takes in: so a name one source keeps
to itself must not be one that another source of the library takes in with
`using namespace X;` or `using X::name;`, nor one that a game header
declares in the global namespace when another source of the library reads
that header and this source does not (the two would meet, ambiguous or,
worse, as overloads where the wrong one is chosen).

Usage: check_kit_names.py [TOP] [--list]
  TOP     the repository (default: this script's parent folder)
  --list  print every file-local name with its files, not only the clashes
On success it prints one line saying so.
"""
import re
import sys
import pathlib
from collections import defaultdict

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<str>""|'')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<punct>::|->|<<=|>>=|<=>|[<>=!+\-*/%&|^]=|&&|\|\||\+\+|--|<<|>>|\.\.\.|.)
''', re.X | re.S)

KEYWORDS = {
    'alignas', 'auto', 'bool', 'char', 'class', 'const', 'constexpr', 'constinit', 'consteval',
    'decltype', 'double', 'enum', 'extern', 'float', 'inline', 'int', 'long', 'noexcept',
    'operator', 'short', 'signed', 'static', 'struct', 'template', 'thread_local', 'typedef',
    'typename', 'union', 'unsigned', 'using', 'void', 'volatile', 'override', 'final',
}


def strip_source(text):
    """Drops comments, empties string and character literals, and returns
    (code, macros): macros are the names #defined and not #undef'd again."""
    out = []
    macros = set()
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            # A preprocessor line, with its continuations.
            j = i
            while True:
                k = text.find('\n', j)
                if k < 0:
                    k = n
                if k > 0 and text[k - 1] == '\\':
                    j = k + 1
                    continue
                break
            line = re.sub(r'/\*.*?\*/|//.*', '', text[i:k].replace('\\\n', ' '))
            m = re.match(r'#\s*(define|undef)\s+(\w+)', line)
            if m:
                (macros.add if m.group(1) == 'define' else macros.discard)(m.group(2))
            out.append('\n')
            i = k
            continue
        if c == '\n':
            line_start = True
            out.append(c)
            i += 1
            continue
        if c in ' \t\r':
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith('//', i):
            k = text.find('\n', i)
            i = n if k < 0 else k
            continue
        if text.startswith('/*', i):
            k = text.find('*/', i + 2)
            i = n if k < 0 else k + 2
            out.append(' ')
            continue
        m = re.match(r'(?:u8|[uUL])?R"([^(\s]*)\(', text[i:i + 40])
        if m:
            end = text.find(')' + m.group(1) + '"', i + m.end())
            i = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""')
            continue
        if c == "'" and re.search(r'(?<![\w.])\.?\d[\w.\']*$', text[max(0, i - 40):i]):
            # A digit separator (50'000), not a character literal.
            i += 1
            continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out), macros


def tokens(code):
    for m in TOKEN.finditer(code):
        if m.lastgroup != 'ws':
            yield m.group()


def skip_angles(toks, i):
    """toks[i] is '<': returns the index after its matching '>'."""
    depth = 0
    while i < len(toks):
        t = toks[i]
        if t == '<':
            depth += 1
        elif t == '>':
            depth -= 1
        elif t == '>>':
            depth -= 2
        elif t in '({[':
            i = skip_group(toks, i) - 1
        if depth <= 0:
            return i + 1
        i += 1
    return i


def skip_group(toks, i):
    """toks[i] opens ( [ or {: returns the index after its match."""
    pairs = {'(': ')', '[': ']', '{': '}'}
    stack = [pairs[toks[i]]]
    i += 1
    while i < len(toks) and stack:
        t = toks[i]
        if t in pairs:
            stack.append(pairs[t])
        elif t == stack[-1]:
            stack.pop()
        i += 1
    return i


def declared_name(head):
    """The name a namespace-scope declaration defines, with its kind and
    whether it is kept to the file, or None."""
    h = list(head)
    is_template = False
    while h and h[0] == 'template':
        is_template = True
        h = h[skip_angles(h, 1):] if len(h) > 1 and h[1] == '<' else h[1:]
    while h and h[0] == '[' and len(h) > 1 and h[1] == '[':
        h = h[skip_group(h, 0):]
    if not h or h[0] in ('static_assert', 'friend', 'extern', 'namespace') or 'extern' in h[:3]:
        return None
    if h[0] == 'using':
        if len(h) > 2 and h[1] != 'namespace' and h[2] == '=':
            return h[1], 'type', True
        return None
    if h[0] == 'typedef':
        idents = [t for t in h if re.match(r'[A-Za-z_]\w*$', t) and t not in KEYWORDS]
        return (idents[-1], 'type', True) if idents else None
    for k, t in enumerate(h[:4]):
        if t in ('struct', 'class', 'union', 'enum'):
            rest = [x for x in h[k + 1:] if x not in ('class', 'struct')]
            while rest and rest[0] == '[':
                rest = rest[skip_group(rest, 0):]
            if rest and re.match(r'[A-Za-z_]\w*$', rest[0]) and (len(rest) == 1 or rest[1] in (':', '{')):
                return rest[0], 'type', True
            break
    # A function or a variable: the name stands before the first '(' (a
    # function, or a variable built by a constructor) unless an '=' comes
    # first; otherwise before the first '=', '[' or initialiser.
    i = 0
    name = None
    func = False
    while i < len(h):
        t = h[i]
        if t == '<' and i > 0 and re.match(r'[A-Za-z_]\w*$', h[i - 1]) and h[i - 1] != 'operator':
            i = skip_angles(h, i)
            continue
        if t == 'operator':
            j = i + 1
            while j < len(h) and h[j] != '(':
                j += 1
            if j + 1 < len(h) and h[j + 1] == ')' and h[j] == '(' and j == i + 1:
                j += 2  # operator()
            name = 'operator' + ''.join(h[i + 1:j])
            func = True
            break
        if t == '(':
            if i > 0 and re.match(r'[A-Za-z_]\w*$', h[i - 1]) and h[i - 1] not in KEYWORDS:
                name = h[i - 1]
                func = True
            break
        if t in ('=', '[', '{', ':'):
            if t == ':' or i == 0:
                break
            name = h[i - 1]
            break
        i += 1
    else:
        if h and re.match(r'[A-Za-z_]\w*$', h[-1]):
            name = h[-1]
    if not name or name in KEYWORDS or not re.match(r'(operator|[A-Za-z_])', name):
        return None
    before = h[:i]
    if func:
        local = 'static' in before or 'inline' in before or 'constexpr' in before or is_template
        return name, 'function', local
    local = ('static' in before or 'const' in before or 'constexpr' in before
             or 'inline' in before or is_template)
    return name, 'variable', local


def later_declarators(head):
    """The names after the first in a declaration of several variables
    (`constexpr int A = 1, B = 2;`): each follows a comma outside any
    brackets."""
    names = []
    depth = 0
    i = 0
    while i < len(head):
        t = head[i]
        if t in ('(', '[', '{'):
            depth += 1
        elif t in (')', ']', '}'):
            depth -= 1
        elif t == '<' and i > 0 and re.match(r'[A-Za-z_]\w*$', head[i - 1]):
            i = skip_angles(head, i)
            continue
        elif t == ',' and depth == 0:
            j = i + 1
            while j < len(head) and head[j] in ('*', '&'):
                j += 1
            if j < len(head) and re.match(r'[A-Za-z_]\w*$', head[j]):
                names.append(head[j])
        i += 1
    return names


def file_names(path, public=False):
    """The names one source defines for itself: {name: kind}; with public,
    every name a header declares in the global namespace."""
    code, macros = strip_source(path.read_text(encoding='utf-8', errors='replace'))
    toks = list(tokens(code))
    names = {} if public else {m: 'macro' for m in macros}
    # Each open namespace: True if anonymous.
    scopes = []
    head = []
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == '}':
            if scopes:
                scopes.pop()
            head = []
            i += 1
            continue
        if t == ';':
            if head:
                d = declared_name(head)
                if public:
                    if d and not scopes:
                        names.setdefault(d[0], d[1])
                        if d[1] == 'variable':
                            for extra in later_declarators(head):
                                names.setdefault(extra, 'variable')
                elif d and (d[2] or any(scopes)) and d[1] != 'type':
                    names.setdefault(d[0], d[1])
                    if d[1] == 'variable':
                        for extra in later_declarators(head):
                            names.setdefault(extra, 'variable')
                elif d and d[1] == 'type' and head[0] in ('using', 'typedef'):
                    names.setdefault(d[0], d[1])
            head = []
            i += 1
            continue
        if t == '{':
            if head and (head[0] == 'namespace' or head[:2] == ['inline', 'namespace']):
                named = [x for x in head if x not in ('inline', 'namespace')]
                scopes.append(not named)
                head = []
                i += 1
                continue
            if head[:1] == ['extern'] and head[1:2] == ['""']:
                scopes.append(False)
                head = []
                i += 1
                continue
            d = declared_name(head) if head else None
            if d and ((not scopes) if public else (d[2] or any(scopes))):
                names.setdefault(d[0], d[1])
            i = skip_group(toks, i)
            # A function body ends the declaration; a class, enum or
            # initialiser runs on to its ';'.
            if d and d[1] == 'function' and not (i < len(toks) and toks[i] == ';'):
                head = []
            else:
                head = head + ['{}']
                if d and d[1] != 'function':
                    # Its name is recorded: what follows up to ';' is not
                    # a second declaration.
                    while i < len(toks) and toks[i] != ';':
                        i += 1
                    i += 1
                    head = []
            continue
        head.append(t)
        i += 1
    return names


def libraries(top):
    """[(library, [sources])]: the test kit, then every product library as
    the `vrnh_subsystem(name folder ["exclude regex"])` calls of the top
    CMakeLists.txt glob it (a folder's own *.cpp, less the excluded)."""
    libs = [('vrnh_kit', sorted((top / 'tests' / 'kit').glob('*.cpp')))]
    cmake = (top / 'CMakeLists.txt').read_text(encoding='utf-8')
    call = re.compile(r'^\s*vrnh_subsystem\(\s*(\S+)\s+(\S+)(?:\s+"((?:[^"\\]|\\.)*)")?\s*\)', re.M)
    for m in call.finditer(cmake):
        name, folder, exclude = m.group(1), m.group(2), m.group(3)
        srcs = sorted((top / folder).glob('*.cpp'))
        if exclude:
            # CMake's regex text: its "\\." is the regex \.
            rx = re.compile(exclude.replace('\\\\', '\\'))
            srcs = [p for p in srcs if not rx.search(str(p))]
        libs.append((name, srcs))
    return libs


def namespace_names(folder, ns):
    """The names declared at the top level of `namespace ns { ... }` in the
    headers and sources of folder (and its parent, for shared headers)."""
    names = set()
    for p in sorted(folder.glob('*.h')) + sorted(folder.glob('*.cpp')):
        code, _ = strip_source(p.read_text(encoding='utf-8', errors='replace'))
        for m in re.finditer(r'\bnamespace\s+%s\s*\{' % re.escape(ns), code):
            toks = list(tokens(code[m.end() - 1:]))
            body = toks[1:skip_group(toks, 0) - 1]
            head = []
            i = 0
            while i < len(body):
                t = body[i]
                if t in (';', '{'):
                    d = declared_name(head) if head else None
                    if d:
                        names.add(d[0])
                    elif head[:1] == ['using'] and len(head) >= 3 and head[-2] == '::':
                        names.add(head[-1])
                    head = []
                    i = skip_group(body, i) if t == '{' else i + 1
                    continue
                head.append(t)
                i += 1
    return names


def taken_in(path):
    """The namespaces and the names a source takes in at namespace scope
    (`using namespace X;`, `using X::name;`): a batch hands them on to the
    sources after it."""
    code, _ = strip_source(path.read_text(encoding='utf-8', errors='replace'))
    spaces = set(re.findall(r'^\s*using\s+namespace\s+(\w+)\s*;', code, re.M))
    names = set(re.findall(r'^using\s+\w+(?:::\w+)*::(\w+)\s*;', code, re.M))
    return spaces, names


def leaks(srcs, local):
    """[(name, source defining it for itself, source taking it in)]: names a
    source keeps to itself that another source of the library takes in
    with a using-directive or using-declaration at namespace scope."""
    found = []
    cache = {}
    takes = {p: taken_in(p) for p in srcs}
    for q in srcs:
        spaces, names = takes[q]
        given = {n: '`using ...::%s`' % n for n in names}
        for ns in spaces:
            if ns not in cache:
                cache[ns] = namespace_names(q.parent, ns) | namespace_names(q.parent.parent, ns)
            for n in cache[ns]:
                given.setdefault(n, '`using namespace %s`' % ns)
        for p in srcs:
            if p == q:
                continue
            own_spaces, own_names = takes[p]
            for n in sorted(set(local[p]) & set(given)):
                if n in own_names or any(n in cache.get(ns, ()) for ns in own_spaces):
                    continue  # it already sees the same name
                found.append((n, p.name, '%s in %s' % (given[n], q.name)))
    return found


def header_names(top):
    """{name: {header}}: what the game's headers declare in the global
    namespace. A batch hands a header one source includes on to the
    sources after it."""
    names = defaultdict(set)
    for h in sorted((top / 'src').rglob('*.h')):
        if 'launcher' in h.parts:
            continue
        for n in file_names(h, public=True):
            names[n].add(h.relative_to(top / 'src').as_posix())
    return names


def includes(path, top, seen=None):
    """The game's headers a source reads, directly or through others."""
    seen = set() if seen is None else seen
    for h in re.findall(r'^\s*#\s*include\s+"([^"]+)"', path.read_text(encoding='utf-8', errors='replace'), re.M):
        f = top / 'src' / h
        if h not in seen and f.is_file():
            seen.add(h)
            includes(f, top, seen)
    return seen


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    top = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    listing = '--list' in argv
    bad = 0
    nsrc = 0
    libs = libraries(top)
    declared = header_names(top)
    for lib, srcs in libs:
        where = defaultdict(list)
        nsrc += len(srcs)
        local = {}
        for p in srcs:
            local[p] = file_names(p)
            for name, kind in local[p].items():
                where[name].append((p.name, kind))
        if lib != 'vrnh_kit':
            # A name a header declares that a source of the library reads,
            # kept to itself by a source that does not read it.
            read = {p: includes(p, top) for p in srcs}
            read_by_lib = set().union(*read.values()) if read else set()
            for p in srcs:
                for n in sorted(local[p]):
                    hs = declared.get(n)
                    if hs and local[p][n] != 'macro' and hs & read_by_lib and not hs & read[p]:
                        print('%s: %s: defined for itself by %s and declared by %s'
                              % (lib, n, p.name, ', '.join(sorted(hs))), file=sys.stderr)
                        bad += 1
        taken = defaultdict(list)
        for name, own, other in leaks(srcs, local):
            taken[(name, own)].append(other)
        for (name, own), others in sorted(taken.items()):
            print('%s: %s: defined for itself by %s and taken in by %s%s'
                  % (lib, name, own, others[0], ' and %d more' % (len(others) - 1) if len(others) > 1 else ''),
                  file=sys.stderr)
            bad += 1
        for name in sorted(where):
            files = where[name]
            if listing:
                print('%-14s %-28s %s' % (lib, name, ' '.join('%s(%s)' % f for f in files)))
            elif len(files) > 1:
                print('%s: %s: defined for itself by %s'
                      % (lib, name, ', '.join('%s (%s)' % f for f in files)), file=sys.stderr)
                bad += 1
    if bad:
        print('%d name(s) defined for itself by more than one source of a library: the batch build reads '
              'several of them into one translation unit. Use the shared helper (core/wrap.h, core/mem.h; '
              'kit/kit_bytes.h in the kit) or give each a name of its own topic.' % bad, file=sys.stderr)
    elif not listing:
        print('no file-local name defined twice in a library (%d libraries, %d sources)' % (len(libs), nsrc))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

"""Fuse multiplications into the additions that use them, in LLVM IR text, as GCC's
-ffp-contract=fast does: a product whose every use is an addition or subtraction in its own
block becomes an fma in each of them; products are taken in order."""
import re
import sys

DEF = re.compile(r'^\s*(%[\w.]+) = fmul (?:[a-z ]*?)?double (%?[\w.+-]+), (%?[\w.+-]+)\s*$')
ARITH = re.compile(r'^(\s*)(%[\w.]+) = (fadd|fsub) (?:[a-z ]*?)?double (%?[\w.+-]+), (%?[\w.+-]+)\s*$')
LABEL = re.compile(r'^([\w.]+):')


def main(path_in, path_out):
    lines = open(path_in).read().split('\n')
    out = []
    i = 0
    counter = [0]
    fused = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('define '):
            j = i
            while lines[j] != '}':
                j += 1
            body = lines[i:j + 1]
            body, n = fuse_function(body, counter)
            fused += n
            out.extend(body)
            i = j + 1
        else:
            out.append(line)
            i += 1
    text = '\n'.join(out)
    if 'declare double @llvm.fma.f64' not in text:
        text += '\ndeclare double @llvm.fma.f64(double, double, double)\n'
    open(path_out, 'w').write(text)
    print(f'{path_in}: {fused} fused', file=sys.stderr)


def fuse_function(body, counter):
    block = []
    current = 'entry'
    for line in body:
        m = LABEL.match(line)
        if m:
            current = m.group(1)
        block.append(current)
    fused = 0
    k = 0
    while k < len(body):
        m = DEF.match(body[k])
        if not m:
            k += 1
            continue
        name, a, b = m.groups()
        use = re.compile(re.escape(name) + r'(?![\w.])')
        uses = [u for u in range(len(body)) if u != k and use.search(body[u])]
        ok = bool(uses)
        for u in uses:
            am = ARITH.match(body[u])
            if not am or block[u] != block[k]:
                ok = False
                break
            x, y = am.group(4), am.group(5)
            if x == name and y == name:
                ok = False
                break
        if not ok:
            k += 1
            continue
        for u in uses:
            am = ARITH.match(body[u])
            indent, res, op, x, y = am.groups()
            counter[0] += 1
            t = f'%fuse.{counter[0]}'
            if op == 'fadd':
                c = y if x == name else x
                body[u] = f'{indent}{res} = call double @llvm.fma.f64(double {a}, double {b}, double {c})'
            elif x == name:  # a*b - c
                body[u] = (f'{indent}{t} = fneg double {y}\n'
                           f'{indent}{res} = call double @llvm.fma.f64(double {a}, double {b}, double {t})')
            else:  # c - a*b
                body[u] = (f'{indent}{t} = fneg double {a}\n'
                           f'{indent}{res} = call double @llvm.fma.f64(double {t}, double {b}, double {x})')
        # The product stays, dead: LLVM's values are numbered in order.
        fused += 1
        # The rewritten lines may hold two instructions: split them so indices stay lines.
        new = []
        newblock = []
        for line, blk in zip(body, block):
            for part in line.split('\n'):
                new.append(part)
                newblock.append(blk)
        body, block = new, newblock
        k += 1
    return body, fused


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])

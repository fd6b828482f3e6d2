"""Fuses multiplications into the additions that use them, in LLVM IR text,
as GCC does at -ffp-contract=fast on a target with fused multiply-adds.

GCC's rule, taken product by product in the order of the code: a product of
doubles whose every use is an addition or a subtraction in its own block
becomes a fused multiply-add in each of them (a*b + c, a*b - c, c - a*b),
a call of torus_fma (exact_fma.c); a product with any other use, or a use
in another block, stays as it is. GCC first hoists a computation that both
arms of a branch make into the block that branches (code hoisting): such a
product is taken to stand there, away from its uses.

    fuse_products.py IN.ll OUT.ll
"""
import re
import sys

NAME = r'%[\w.]+'
VALUE = r'%?[\w.+-]+'
PRODUCT = re.compile(rf'^\s*({NAME}) = fmul double ({VALUE}), ({VALUE})\s*$')
SUM = re.compile(
    rf'^(\s*)({NAME}) = (fadd|fsub) double ({VALUE}), ({VALUE})\s*$')
LABEL = re.compile(r'^([\w.]+):(?:\s*; preds = (.*))?')
BRANCH = re.compile(r'^\s*br i1 [^,]+, label (%[\w.]+), label (%[\w.]+)')
ARITHMETIC = re.compile(
    rf'^\s*({NAME}) = (fadd|fmul|fsub) double ({VALUE}), ({VALUE})\s*$')
FMA = 'call double @torus_fma'


def fused_use(line, product, a, b, fresh):
    """The lines that replace an addition or subtraction of the product."""
    indent, result, op, x, y = SUM.match(line).groups()
    if op == 'fadd':
        c = y if x == product else x
        return [f'{indent}{result} = {FMA}(double {a}, double {b}, '
                f'double {c})']
    negated = f'%fuse.{fresh}'
    if x == product:  # a*b - c
        return [f'{indent}{negated} = fneg double {y}',
                f'{indent}{result} = {FMA}(double {a}, double {b}, '
                f'double {negated})']
    return [f'{indent}{negated} = fneg double {a}',  # c - a*b
            f'{indent}{result} = {FMA}(double {negated}, double {b}, '
            f'double {x})']


def hoisted(body, blocks):
    """The block each computation made by both arms of a branch is hoisted
    to: {value: block}, for the copies in both arms."""
    preds, arms = {}, []
    for line, block in zip(body, blocks):
        label = LABEL.match(line)
        if label and label.group(2):
            preds[label.group(1)] = [p.strip().lstrip('%')
                                     for p in label.group(2).split(',')]
        branch = BRANCH.match(line)
        if branch:
            arms.append((block, branch.group(1)[1:], branch.group(2)[1:]))
    moved = {}
    for block, left, right in arms:
        if preds.get(left) != [block] or preds.get(right) != [block]:
            continue
        defined = {}  # the values each arm defines
        for arm in (left, right):
            defined[arm] = {m.group(1) for line, b in zip(body, blocks)
                            if b == arm and (m := re.match(
                                rf'^\s*({NAME}) = ', line))}
        # Until nothing more moves: a computation on hoisted values moves too.
        while True:
            before = len(moved)
            seen = {}
            for arm in (left, right):
                for line, b in zip(body, blocks):
                    m = ARITHMETIC.match(line) if b == arm else None
                    if not m or m.group(1) in moved:
                        continue
                    name, op, x, y = m.groups()
                    # Operands from outside the arms, or hoisted already.
                    x, y = (moved.get(v, (None, v))[1] for v in (x, y))
                    if any(v in defined[left] | defined[right]
                           and v not in moved for v in (x, y)):
                        continue
                    key = (op, x, y) if op == 'fsub' else (op, *sorted((x, y)))
                    if arm == left:
                        seen.setdefault(key, name)
                    elif key in seen:
                        moved[seen[key]] = (block, seen[key])
                        moved[name] = (block, seen[key])
            if len(moved) == before:
                break
    return {name: block for name, (block, _) in moved.items()}


def fuse_function(body, fresh):
    """The function's lines with its products fused; the count fused."""
    blocks, current = [], 'entry'
    for line in body:
        label = LABEL.match(line)
        if label:
            current = label.group(1)
        blocks.append(current)
    moved = hoisted(body, blocks)
    fused = 0
    k = 0
    while k < len(body):
        product = PRODUCT.match(body[k])
        if not product:
            k += 1
            continue
        name, a, b = product.groups()
        used = re.compile(re.escape(name) + r'(?![\w.])')
        uses = [u for u in range(len(body)) if u != k and used.search(body[u])]

        def fusable(u):
            s = SUM.match(body[u])
            return (s and blocks[u] == moved.get(name, blocks[k])
                    and not (s.group(4) == name and s.group(5) == name))
        if not uses or not all(fusable(u) for u in uses):
            k += 1
            continue
        # The product stays, dead: LLVM numbers its unnamed values in order.
        replaced = {}
        for u in uses:
            fresh[0] += 1
            replaced[u] = fused_use(body[u], name, a, b, fresh[0])
        new_body, new_blocks = [], []
        for i, (line, block) in enumerate(zip(body, blocks)):
            for part in replaced.get(i, [line]):
                new_body.append(part)
                new_blocks.append(block)
        body, blocks = new_body, new_blocks
        fused += 1
        k += 1
    return body, fused


def main(path_in, path_out):
    lines = open(path_in).read().split('\n')
    out, fresh, fused, i = [], [0], 0, 0
    while i < len(lines):
        if lines[i].startswith('define '):
            end = lines.index('}', i)
            body, count = fuse_function(lines[i:end + 1], fresh)
            out.extend(body)
            fused += count
            i = end + 1
        else:
            out.append(lines[i])
            i += 1
    text = '\n'.join(out)
    if not re.search(r'^declare [^\n]*@torus_fma\(', text, re.M):
        text += '\ndeclare double @torus_fma(double, double, double)\n'
    with open(path_out, 'w') as f:
        f.write(text)
    print(f'{path_in}: {fused} products fused', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])

#!/usr/bin/env python3
"""The line table of a WebAssembly module for its traceback: for every row of
the module's DWARF line information that lies in one of the program's own
source files (or in code inlined into them), the range of code offsets it
covers, as the browser counts them (from the start of the module), and its
source levels (file, line, function), innermost first, as llvm-symbolizer
reads them from the debug information. Written as JSON beside the module.

  line_table.py MODULE.wasm SHIPPED.wasm OUTPUT.json SYMBOLIZER DWARFDUMP PROJECT_DIR SOURCE...

Files under PROJECT_DIR are named relative to it; functions by their linkage
(mangled) names, as on the other systems.
"""
import json
import re
import subprocess
import sys


def code_section_start(module):
    """The offset of the code section's body: DWARF counts code from there."""
    def leb(at):
        value, shift = 0, 0
        while True:
            byte = module[at]
            at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                return value, at
    at = 8
    while at < len(module):
        section = module[at]
        size, at = leb(at + 1)
        if section == 10:
            return at
        at += size
    raise SystemExit('no code section')


def row_ranges(dwarfdump, module_path):
    """(start, end) of every row of the line tables, in DWARF addresses."""
    text = subprocess.run([dwarfdump, '--debug-line', module_path], check=True, capture_output=True,
                          text=True).stdout
    ranges, start = [], None
    for match in re.finditer(r'^0x([0-9a-f]{16})\s.*?(end_sequence)?$', text, re.M):
        address = int(match.group(1), 16)
        if start is not None and address > start:
            ranges.append((start, address))
        start = None if match.group(2) else address
    return ranges


def source_levels(symbolizer, module_path, addresses):
    """Each address's levels, innermost first: [file, line, function]."""
    text = subprocess.run([symbolizer, '--obj=' + module_path, '--inlining', '--functions=linkage', '--no-demangle'],
                          input=''.join('0x%x\n' % a for a in addresses), check=True, capture_output=True,
                          text=True).stdout
    blocks = text.strip('\n').split('\n\n')
    levels = []
    for block in blocks:
        lines = block.split('\n')
        chain = []
        for function, place in zip(lines[0::2], lines[1::2]):
            file, line = place.rsplit(':', 2)[0:2]
            chain.append([file, int(line), function])
        levels.append(chain)
    return levels


def subprograms(dwarfdump, module_path):
    """(low, high, linkage name) of every function the debug information
    places, for the addresses whose inlining the symbolizer cannot read: the
    module's rewrite after linking (asyncify) leaves some inlined ranges
    broken (starting at 0), and where they overlap a function, the
    symbolizer names no function there at all."""
    text = subprocess.run([dwarfdump, '--debug-info', module_path], check=True, capture_output=True,
                          text=True).stdout
    found = []
    for block in re.split(r'\n(?=0x[0-9a-f]+: +DW_TAG_)', text):
        if not re.match(r'0x[0-9a-f]+: +DW_TAG_subprogram\b', block):
            continue
        low = re.search(r'DW_AT_low_pc\t\(0x([0-9a-f]+)\)', block)
        high = re.search(r'DW_AT_high_pc\t\(0x([0-9a-f]+)\)', block)
        name = re.search(r'DW_AT_linkage_name\t\("([^"]+)"\)', block)
        if low and high and name and int(low.group(1), 16) > 0:
            found.append((int(low.group(1), 16), int(high.group(1), 16), name.group(1)))
    return found


def name_unnamed(chain, address, functions):
    """A chain whose innermost function the symbolizer could not name: that
    level named by the function around `address`, and no other level."""
    if chain and chain[0][2] == '??':
        around = [f for f in functions if f[0] <= address < f[1]]
        if around:
            return [[chain[0][0], chain[0][1], min(around, key=lambda f: f[1] - f[0])[2]]]
    return chain


def main():
    module_path, shipped_path, output, symbolizer, dwarfdump, project, *sources = sys.argv[1:]
    project = project.rstrip('/') + '/'
    # The code section's bytes are the same in both; its header may differ.
    with open(shipped_path, 'rb') as f:
        start = code_section_start(f.read())
    ranges = row_ranges(dwarfdump, module_path)
    levels = source_levels(symbolizer, module_path, [r[0] for r in ranges])
    functions = subprograms(dwarfdump, module_path)
    levels = [name_unnamed(chain, r[0], functions) for r, chain in zip(ranges, levels)]
    own = lambda file: any(file.endswith('/' + s) for s in sources)
    strings, rows = {}, []
    index = lambda text: strings.setdefault(text, len(strings))
    for (begin, end), chain in zip(ranges, levels):
        if not any(own(file) for file, _, _ in chain):
            continue
        relative = lambda file: file[len(project):] if file.startswith(project) else file
        rows.append([begin + start, end + start] + [[index(relative(f)), l, index(fn)] for f, l, fn in chain])
    rows.sort()
    with open(output, 'w') as f:
        json.dump({'strings': list(strings), 'rows': rows}, f, separators=(',', ':'))


main()

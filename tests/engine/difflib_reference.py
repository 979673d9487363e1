"""Reads JSON lines {"a": [...], "b": [...]} and prints, per line, the reference matcher's
matching blocks and opcodes as JSON: {"blocks": [[i, j, n], ...], "opcodes": [[tag, i1, i2, j1, j2], ...]}."""
import difflib
import json
import sys

for line in sys.stdin:
    case = json.loads(line)
    m = difflib.SequenceMatcher(None, case["a"], case["b"], autojunk=False)
    print(json.dumps({
        "blocks": [list(b) for b in m.get_matching_blocks()],
        "opcodes": [list(o) for o in m.get_opcodes()],
    }))

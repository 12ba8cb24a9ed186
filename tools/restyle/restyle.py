#!/usr/bin/env python3
"""restyle.py — one code style by tool: UpperCamel shell functions, then clang-format.

A developer tool, never part of the build. Run from anywhere inside the repository:

    python3 tools/restyle/restyle.py all      # names + rename + format
    python3 tools/restyle/restyle.py names    # derive renames.tsv from the shell's declarations
    python3 tools/restyle/restyle.py rename   # apply the "rename" rows of renames.tsv
    python3 tools/restyle/restyle.py format   # clang-format -i over every tracked .cpp/.h
    python3 tools/restyle/restyle.py check    # fails when a tracked .cpp/.h is not formatted

The rename list comes from the function and method declarations under shell/ (universal-ctags).
A lowerCamel name becomes UpperCamel unless keep.txt names it, or its UpperCamel form is already a
function in the same scope or a type anywhere in the tree. A name is replaced as a whole word only
where it is called (followed by "("), named as a member pointer (&Class::name) or brought in by a
using-declaration; string and character literals and #include lines are never touched, nor
are the member names of a constructor's initializer list, a bare call inside a function that has
a local or parameter of that name (a lambda, a std::function), a member call of a callable field,
or in a comment anything but "name(". The rename is applied to the files under shell/ and to
every other file that includes a shell header; in the .md documents a name followed by "(" or
standing whole in backticks (a one-word name only as `Class::name`) changes too. Re-running it
on a renamed tree changes nothing.
"""

import bisect
import json
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = Path(subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=HERE, check=True,
                           capture_output=True, text=True).stdout.strip())
TABLE = HERE / "renames.tsv"
KEEP = HERE / "keep.txt"
SHELL = "shell"

LOWER_CAMEL = re.compile(r"[a-z][A-Za-z0-9]*")


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                         capture_output=True, text=True).stdout
    return [p for p in out.split("\n") if p]


def ctags(paths, kinds="+pl", fields="+KsZn"):
    """Yields the tags of the given files as dicts (name, kind, scope, path)."""
    if not paths:
        return
    cmd = ["ctags", "--languages=C++", "--langmap=C++:.h.cpp", f"--kinds-C++={kinds}",
           f"--fields={fields}", "--output-format=json", "-f", "-", "-L", "-"]
    out = subprocess.run(cmd, cwd=ROOT, check=True, capture_output=True, text=True,
                         input="\n".join(paths)).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            yield tag


def upper(name):
    return name[0].upper() + name[1:]


def read_keep():
    keep = {}
    for line in KEEP.read_text().splitlines():
        line = line.split("#", 1)
        reason = line[1].strip() if len(line) > 1 else ""
        for word in line[0].split():
            keep[word] = reason or "kept"
    return keep


def derive_names():
    """Writes renames.tsv: one row per lowerCamel function name declared under shell/."""
    sources = tracked_sources()
    shell_files = [p for p in sources if p.startswith(SHELL + "/")]
    declared = defaultdict(lambda: {"files": set(), "scopes": set()})
    for tag in ctags(shell_files):
        name = tag["name"]
        if tag.get("kind") not in ("function", "prototype") or not LOWER_CAMEL.fullmatch(name):
            continue
        declared[name]["files"].add(tag["path"])
        declared[name]["scopes"].add(tag.get("scope", ""))
    functions = defaultdict(set)  # name -> scopes, over the whole tree
    types = set()
    for tag in ctags(sources, kinds="+p"):
        kind = tag.get("kind")
        if kind in ("function", "prototype"):
            functions[tag["name"]].add(tag.get("scope", ""))
        elif kind in ("class", "struct", "enum", "typedef", "union", "alias"):
            types.add(tag["name"])
    keep = read_keep()
    rows = []
    for name in sorted(declared):
        new = upper(name)
        if name in keep:
            action, reason = "keep", keep[name]
        elif new in types:
            action, reason = "keep", f"{new} is a type"
        elif functions.get(new, set()) & declared[name]["scopes"]:
            action, reason = "keep", f"{new} exists in the same scope"
        else:
            action, reason = "rename", ""
        files = ",".join(sorted(declared[name]["files"]))
        rows.append(f"{name}\t{new}\t{action}\t{reason}\t{files}")
    TABLE.write_text("name\tnew\taction\treason\tdeclared in\n" + "\n".join(rows) + "\n")
    renamed = sum(1 for r in rows if "\trename\t" in r)
    print(f"{TABLE.relative_to(ROOT)}: {len(rows)} names, {renamed} to rename, "
          f"{len(rows) - renamed} kept")


def read_table():
    renames = {}
    for line in TABLE.read_text().splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) >= 3 and cells[2] == "rename":
            renames[cells[0]] = cells[1]
    return renames


# Literals, comments and #include lines, scanned left to right so that each hides the others.
TOKEN = re.compile(r'(?P<comment>//[^\n]*|/\*.*?\*/)'
                   r'|(?P<literal>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"'  # raw string
                   r'|"(?:[^"\\\n]|\\.)*"'                      # string
                   r"|'(?:[^'\\\n]|\\.)*'"                      # character
                   r'|^[ \t]*#[ \t]*include[^\n]*)', re.S | re.M)


def masks(text):
    """Two copies of text of the same length: literals blanked; literals and comments blanked."""
    code, bare = list(text), list(text)
    for m in TOKEN.finditer(text):
        for i in range(m.start(), m.end()):
            if text[i] != "\n":
                bare[i] = " "
                if m.group("literal") is not None:
                    code[i] = " "
    return "".join(code), "".join(bare)


def initializer_names(bare):
    """Offsets of the member names in constructor initializer lists: ") : a(x), b{y} {"."""
    spots = set()
    for m in re.finditer(r"\)\s*(?:noexcept\s*)?:(?!:)", bare):
        pos, found = m.end(), []
        while True:
            name = re.compile(r"\s*([A-Za-z_][\w:<>]*)\s*([({])").match(bare, pos)
            if not name:
                break
            found.append(name.start(1))
            depth, i = 0, name.end(2) - 1
            while i < len(bare):
                depth += {"(": 1, "{": 1, ")": -1, "}": -1}.get(bare[i], 0)
                i += 1
                if depth == 0:
                    break
            after = re.compile(r"\s*(\.\.\.)?\s*([,{])").match(bare, i)
            if not after:
                found = []
                break
            if after.group(2) == "{":
                break
            pos = after.end()
        spots.update(found)
    return spots


def local_ranges(tags, renames):
    """name -> line ranges where a local or parameter of that name hides the function, and the
    names that are callable fields in this file (item.press(script))."""
    functions = defaultdict(list)  # full name -> (first, last line); TEST_F bodies share one
    for tag in tags:
        if tag.get("kind") == "function":
            scope = tag.get("scope")
            full = f"{scope}::{tag['name']}" if scope else tag["name"]
            functions[full].append((tag["line"], tag.get("end", tag["line"])))
    ranges, fields = defaultdict(list), set()
    for tag in tags:
        name, kind, line = tag["name"], tag.get("kind"), tag["line"]
        if name not in renames:
            continue
        if kind == "member" and re.search(r"function|\(", tag.get("typeref", "")):
            fields.add(name)
        elif kind in ("local", "parameter"):  # a prototype's parameter has no body
            ranges[name] += [r for r in functions.get(tag.get("scope", ""), [])
                             if r[0] <= line <= r[1]]
    return ranges, fields


def rename_text(text, tags, pattern, renames):
    code, bare = masks(text)
    skip = initializer_names(bare)
    hidden, fields = local_ranges(tags, renames)
    line_starts = [0] + [i + 1 for i, c in enumerate(text) if c == "\n"]
    out, pos = [], 0
    for m in pattern.finditer(code):
        if m.group(1) is not None:
            start, name = m.start(2), m.group(2)
        else:
            start, name = m.start(3), m.group(3)
            if start in skip:
                continue
            if bare[start] == " " and code[start + len(name)] != "(":
                continue  # in a comment only "name(" counts, not an English word
            before = code[max(0, start - 40):start]
            if name in fields and re.search(r"(\.|->)\s*$", before):
                continue
            if not re.search(r"(\.|->|::)\s*$", before):
                line = bisect.bisect_right(line_starts, start)
                if any(a <= line <= b for a, b in hidden.get(name, [])):
                    continue
        out.append(text[pos:start])
        out.append(renames[name])
        pos = start + len(name)
    out.append(text[pos:])
    return "".join(out)


def apply_renames():
    renames = read_table()
    words = "|".join(sorted(renames, key=len, reverse=True))
    # group 1+2: &Class::name or using Class::name; group 3: a name followed by "(".
    pattern = re.compile(rf"((?:&\s*|\busing\s+)(?:[A-Za-z_]\w*\s*::\s*)+)({words})\b"
                         rf"|(?<![\w$])({words})(?=\s*\()")
    files = []
    for path in tracked_sources():
        text = (ROOT / path).read_text(encoding="latin-1")
        if path.startswith(SHELL + "/") or re.search(r'#\s*include\s+"shell/', text):
            files.append((path, text))
    tags = defaultdict(list)
    for tag in ctags([p for p, _ in files], kinds="+plz", fields="+KsZne"):
        tags[tag["path"]].append(tag)
    changed = 0
    for path, text in files:
        new = rename_text(text, tags[path], pattern, renames)
        if new != text:
            (ROOT / path).write_text(new, encoding="latin-1")
            changed += 1
    # The documents: a name followed by "(", or a whole `name` or `Class::name` in backticks.
    def doc_swap(m):  # a lone one-word name in backticks may be a word of the format: "quit"
        if m.group(1):
            return renames[m.group(1)]
        if not m.group(2) and m.group(3).islower():
            return m.group(0)
        return m.group(2) + renames[m.group(3)]

    prose = re.compile(rf"(?<![\w$])({words})(?=\()|(?<=`)((?:\w+::)*)({words})(?=`)")
    docs = subprocess.run(["git", "ls-files", "*.md"], cwd=ROOT, check=True, capture_output=True,
                          text=True).stdout.split()
    for path in docs:
        text = (ROOT / path).read_text(encoding="utf-8")
        new = prose.sub(doc_swap, text)
        if new != text:
            (ROOT / path).write_text(new, encoding="utf-8")
            changed += 1
    print(f"renamed {len(renames)} names in {changed} files")


def clang_format(*args):
    sources = tracked_sources()
    result = subprocess.run(["clang-format", "--style=file", *args, *sources], cwd=ROOT)
    return result.returncode


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "names":
        derive_names()
    elif command == "rename":
        apply_renames()
    elif command == "format":
        return clang_format("-i")
    elif command == "check":
        return clang_format("--dry-run", "--Werror")
    elif command == "all":
        derive_names()
        apply_renames()
        return clang_format("-i")
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

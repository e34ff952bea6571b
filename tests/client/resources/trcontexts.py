#!/usr/bin/env python3
"""Lists the texts a program asks its translator for, as it asks for them.

    trcontexts.py <call sites .ts> <source folder> <out.json>

The call sites come from lupdate run over the sources with absolute
locations. lupdate names each text's context after the class whose member
calls tr(); at run time tr() asks for the context its class declares: the
class name for Q_OBJECT (and Q_GADGET), the argument of
Q_DECLARE_TR_FUNCTIONS otherwise. This script reads the class declarations
of the sources, maps each lupdate context to the run-time one and writes
[{"context", "source", "comment", "numerus", "where"}, ...]. A class that
calls tr() without declaring a context of its own is reported (its tr() is
a base class's, with the base's context) and makes the script fail.
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}();:<>,=]")


def strip(text):
    """Comments, string and character literals and preprocessor lines out;
    line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" ")
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0 or text[j - 1] != "\\":
                    break
                j += 1
            i = n if j < 0 else j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def classes(path, table):
    """Adds {qualified class name: run-time context or None} for every class
    defined (with a body) in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = TOKEN.findall(strip(f.read()))
    # Scope stack: (kind, name), kind "ns", "class" or "block".
    stack = []
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == "namespace":
            j = i + 1
            names = []
            while j < len(toks) and toks[j] not in ("{", ";", "="):
                if toks[j] != "::":
                    names.append(toks[j])
                j += 1
            if j < len(toks) and toks[j] == "{":
                stack.append(("ns", "::".join(names)))
                i = j + 1
                continue
            i = j
            continue
        if t in ("class", "struct") and not (i > 0 and toks[i - 1] == "enum"):
            nxt = toks[i + 2] if i + 2 < len(toks) else ""
            if nxt in (">", ",", "="):  # a template parameter
                i += 1
                continue
            j = i + 1
            names = []
            while j < len(toks) and toks[j] not in ("{", ";", ":", "(", ")"):
                if toks[j] not in ("final", "::"):
                    names.append(toks[j])
                j += 1
            while j < len(toks) and toks[j] not in ("{", ";", "(", ")"):
                j += 1  # base classes
            if j < len(toks) and toks[j] == "{" and names:
                stack.append(("class", names[-1]))
                qualified = "::".join(s[1] for s in stack if s[0] != "block" and s[1])
                table.setdefault(qualified, None)
                i = j + 1
                continue
            i = j
            continue
        if t in ("Q_OBJECT", "Q_GADGET", "Q_DECLARE_TR_FUNCTIONS") and stack and stack[-1][0] == "class":
            qualified = "::".join(s[1] for s in stack if s[0] != "block" and s[1])
            if t == "Q_DECLARE_TR_FUNCTIONS":
                j = i + 2
                arg = []
                while j < len(toks) and toks[j] != ")":
                    arg.append(toks[j])
                    j += 1
                table[qualified] = "".join(arg)
                i = j
            else:
                table[qualified] = qualified
            i += 1
            continue
        if t == "{":
            stack.append(("block", ""))
        elif t == "}" and stack:
            stack.pop()
        i += 1


def main():
    ts_file, folder, out = sys.argv[1:4]
    table = {}
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                classes(os.path.join(root, name), table)
    # An unqualified name stands for a class when only one class has it.
    last = {}
    for name in table:
        last.setdefault(name.rsplit("::", 1)[-1], []).append(name)

    ts_dir = os.path.dirname(os.path.abspath(ts_file))
    pairs, faults = [], []
    for ctx in ET.parse(ts_file).getroot().iter("context"):
        name = ctx.findtext("name")
        cls = name if name in table else None
        if cls is None and len(last.get(name, [])) == 1:
            cls = last[name][0]
        runtime = table[cls] if cls is not None else name
        for m in ctx.iter("message"):
            loc = m.find("location")
            where = ""
            if loc is not None:
                where = "%s:%s" % (
                    os.path.relpath(os.path.normpath(os.path.join(ts_dir, loc.get("filename"))), folder),
                    loc.get("line"))
            if runtime is None:
                faults.append("%s: tr() in class %s, which declares no translation context "
                              "(Q_OBJECT or Q_DECLARE_TR_FUNCTIONS)" % (where, name))
                continue
            pairs.append({"context": runtime, "source": m.findtext("source") or "",
                          "comment": m.findtext("comment") or "",
                          "numerus": m.get("numerus") == "yes", "where": where})
    with open(out, "w", encoding="utf-8") as f:
        json.dump(pairs, f, ensure_ascii=False)
    for fault in faults:
        print(fault)
    print("%s: %d texts asked for at run time" % (os.path.basename(folder.rstrip("/")), len(pairs)))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

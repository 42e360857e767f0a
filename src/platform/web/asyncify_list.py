#!/usr/bin/env python3
"""The functions of the web program that Asyncify must instrument.

  asyncify_list.py WAT OUT SOURCE...

WAT is the program linked as the site's is but without Asyncify, with its
function names, as wasm-dis prints it. The imports that can suspend it are
the page's own (each EM_ASYNC_JS in SOURCE...) and the runtime's (those
Emscripten itself marks so). OUT gets the functions that can reach one of
them, one a line, by their C++ names, as -sASYNCIFY_ONLY=@OUT takes them.

Asyncify's own analysis takes every indirect call as one that can suspend,
which instruments most of the program (the C library's printf and stdio
call through pointers, as do the allocator and every virtual call); here an
indirect call whose target is a constant (a function pointer the optimizer
kept, as the C++ library's algorithms pass `char_traits::eq`) reaches that
function alone, and any other one only the table's functions of its own
signature (a call of another signature traps), so a call through a pointer
of a signature that no suspending function has is left alone. A function
missed here would break the waits; the page's tests go through every one of
them.
"""
import fnmatch
import re
import sys

NAME = r"\$([^\s)]+)"  # a name: escaped, so never a space or a parenthesis

# The imports Emscripten 3.1 treats as suspending (its DEFAULT_ASYNCIFY_IMPORTS),
# by their names inside the module; and invoke_*, through which a build with
# exceptions calls a function pointer from JavaScript (which could wait).
RUNTIME_IMPORTS = [
    "emscripten_sleep", "emscripten_wget", "emscripten_wget_data", "emscripten_idb_*",
    "SDL_Delay", "emscripten_scan_registers", "emscripten_lazy_load_code", "emscripten_fiber_swap",
    "__wasi_fd_sync", "_emval_await", "_dlopen_js", "invoke_*",
]


def signature(text):
    """(params, results) of '(param $0 i32) (result i32)' or '(param i32 i32)'."""
    def kinds(keyword):
        found = []
        for group in re.findall(r"\(" + keyword + r" ([^)]*)\)", text):
            found += [token for token in group.split() if not token.startswith("$")]
        return tuple(found)
    return kinds("param"), kinds("result")


def constant_target(body, start):
    """The table index an indirect call at body[start] calls, when its last
    operand (the target) is a constant, else None. Names are escaped, so
    every parenthesis in a body is the text format's own."""
    depth = 0
    for end in range(start, len(body)):
        depth += {"(": 1, ")": -1}.get(body[end], 0)
        if depth == 0:
            break
    last = re.search(r"\(i32\.const (\d+)\)\s*$", body[start:end])
    return int(last.group(1)) if last else None


def read(path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    types = {name: signature(body) for name, body in re.findall(r"^ \(type " + NAME + r" \(func(.*)\)\)$", text, re.M)}
    imports = re.findall(r'^ \(import "[^"]*" "[^"]*" \(func ' + NAME + r"(.*)\)\)$", text, re.M)
    table = {}  # index -> function
    for offset, names in re.findall(r"^ \(elem \(i32\.const (\d+)\)(.*)$", text, re.M):
        for index, name in enumerate(re.findall(r" " + NAME, names), int(offset)):
            table[index] = name
    functions = {}  # name -> (direct callees, signatures called indirectly)
    signature_of = {name: signature(rest) for name, rest in imports}
    # Each function from its header line to the next one's.
    headers = list(re.finditer(r"^ \(func " + NAME + r"(.*)$", text, re.M))
    for i, header in enumerate(headers):
        body = text[header.end():headers[i + 1].start() if i + 1 < len(headers) else len(text)]
        name = header.group(1)
        signature_of[name] = signature(header.group(2))
        callees = set(re.findall(r"\(call " + NAME, body))
        indirect = set()
        for call in re.finditer(r"\(call_indirect (?:\$\S+ )?\(type " + NAME + r"\)", body):
            target = constant_target(body, call.start())
            if target is not None and target in table:
                callees.add(table[target])
            else:
                indirect.add(types[call.group(1)])
        functions[name] = (callees, indirect)
    if not functions or not types:
        sys.exit(f"asyncify_list.py: {path}: no functions found")
    return imports, table, functions, signature_of


def suspending(imports, table, functions, signature_of, patterns):
    can = {name for name, _ in imports if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns)}
    if not can:
        sys.exit("asyncify_list.py: none of the imports can suspend: " + " ".join(patterns))
    changed = True
    while changed:
        changed = False
        reachable = {signature_of[name] for name in table.values() if name in can}
        for name, (callees, indirect) in functions.items():
            if name not in can and (callees & can or indirect & reachable):
                can.add(name)
                changed = True
    return sorted(name for name in can if name in functions)


def page_imports(sources):
    names = []
    for path in sources:
        with open(path, encoding="utf-8") as file:
            names += re.findall(r"\bEM_ASYNC_JS\(\s*[^,]+,\s*(\w+)\s*,", file.read())
    return names


def unescaped(name):
    """A name as C++ spells it: the name section's backslash escapes undone."""
    return re.sub(r"\\([0-9a-f]{2})", lambda match: chr(int(match.group(1), 16)), name)


def without_covered(names):
    """The names less those another one already matches: Asyncify reads a
    name holding '*' (a pointer's, as in "f(char const*)") as a pattern, and
    warns of a pattern that no function was credited to."""
    patterns = {name: re.compile(".*".join(map(re.escape, name.split("*"))) + r"\Z") for name in names if "*" in name}
    return [name for name in names
            if not any(other != name and pattern.match(name) for other, pattern in patterns.items())]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    imports, table, functions, signature_of = read(sys.argv[1])
    page = page_imports(sys.argv[3:])
    if not page:
        sys.exit("asyncify_list.py: no EM_ASYNC_JS in " + " ".join(sys.argv[3:]))
    names = without_covered(suspending(imports, table, functions, signature_of, page + RUNTIME_IMPORTS))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("".join(unescaped(name) + "\n" for name in names))


if __name__ == "__main__":
    main()

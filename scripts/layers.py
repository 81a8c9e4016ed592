#!/usr/bin/env python3
"""The layers of src/: checks every include against the library targets and
draws docs/layers.md from them.

  scripts/layers.py check BUILD [--docs docs/layers.md]
      fails when a file includes a folder its target does not link (also by
      "../"), when a logic file includes a window header, when a logic target
      links a window target, when links close a circle, or (with --docs)
      when the page no longer shows the targets
  scripts/layers.py graph BUILD [--output docs/layers.md]
      writes the page with the layer graph of the targets

BUILD is a configured build folder: cmake/Layers.cmake leaves layers.txt in
it, the targets with their kinds, folders, sources and links.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
HEADER_SUFFIXES = (".h", ".hpp")
SOURCE_SUFFIXES = (".cpp", ".cc", ".c")


class Layers:
    """The targets as the build describes them."""

    def __init__(self, path):
        self.kind = {}
        self.folder = {}
        self.sources = defaultdict(list)
        self.links = defaultdict(list)
        self.windows = False
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if not words or words[0].startswith("#"):
                    continue
                if words[0] == "windows":
                    self.windows = words[1] == "ON"
                elif words[0] == "target":
                    self.kind[words[1]] = words[2]
                    if words[3] != "-":
                        self.folder[words[1]] = words[3]
                elif words[0] == "sources":
                    self.sources[words[1]] = words[2:]
                elif words[0] == "links":
                    self.links[words[1]] = words[2:]
        self._closure = {}

    def closure(self, target):
        """The target and every target it links, directly or not."""
        if target not in self._closure:
            seen, todo = {target}, [target]
            while todo:
                for used in self.links[todo.pop()]:
                    if used not in seen:
                        seen.add(used)
                        todo.append(used)
            self._closure[target] = seen
        return self._closure[target]

    def layer_targets(self):
        return sorted(t for t, k in self.kind.items() if k in ("logic", "windows"))


def relative(path):
    return os.path.relpath(path, ROOT)


def src_folders():
    return {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}


def source_files():
    for base, dirs, files in os.walk(SRC):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(HEADER_SUFFIXES + SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def top_folder(path):
    """The folder of src/ a path lies in, or None outside src/."""
    rel = os.path.relpath(path, SRC)
    if rel.startswith(".."):
        return None
    return rel.split(os.sep)[0]


class Include:
    def __init__(self, line, text, resolved, folder):
        self.line = line
        self.text = text
        self.resolved = resolved   # the path under src/, existing or generated
        self.folder = folder       # the folder of src/ it names, None outside


def includes_of(path, folders):
    """The includes of a file that name something of src/."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    result = []
    for m in INCLUDE.finditer(text):
        quote, name = m.group(1), m.group(2)
        line = text.count("\n", 0, m.start()) + 1
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if quote == '"' and (os.path.exists(beside) or ".." in name.split("/")):
            result.append(Include(line, name, beside, top_folder(beside)))
            continue
        first = name.split("/")[0]
        if "/" in name and first in folders:
            result.append(Include(line, name, os.path.join(SRC, name), first))
    return result


def assign_targets(layers, files, includes):
    """Which target each file belongs to: a source by the target that
    compiles it, a header by the source of its name beside it, else by what
    it includes (a header that includes a window header is a window header)."""
    target_of = {}
    for target, sources in layers.sources.items():
        for source in sources:
            target_of[os.path.join(ROOT, source)] = target
    by_folder_kind = defaultdict(list)
    for target in layers.layer_targets():
        by_folder_kind[(layers.folder[target], layers.kind[target])].append(target)
    headers = [f for f in files if f.endswith(HEADER_SUFFIXES)]
    # a header whose source no target of this build compiles (a window
    # without the windows) belongs to none, nor what includes it
    unbuilt = set()
    for header in headers:
        stem = os.path.splitext(header)[0]
        for suffix in SOURCE_SUFFIXES:
            if stem + suffix in target_of:
                target_of[header] = target_of[stem + suffix]
                break
            if os.path.exists(stem + suffix):
                unbuilt.add(header)
                break
    # A header of its own is a logic header unless it reaches a window header.
    free = [h for h in headers if h not in target_of and h not in unbuilt]
    window_headers = set()
    changed = True
    while changed:
        changed = False
        for header in free:
            if header in window_headers or header in unbuilt:
                continue
            for inc in includes[header]:
                used = target_of.get(inc.resolved)
                if inc.resolved in unbuilt:
                    unbuilt.add(header)
                    changed = True
                    break
                if (used and layers.kind.get(used) == "windows") or inc.resolved in window_headers:
                    window_headers.add(header)
                    changed = True
                    break
    for header in free:
        if header in unbuilt:
            continue
        folder = top_folder(header)
        kinds = ["windows", "logic"] if header in window_headers else ["logic", "windows"]
        for kind in kinds:
            candidates = by_folder_kind.get((folder, kind))
            if candidates and len(candidates) == 1:
                target_of[header] = candidates[0]
                break
    return target_of


def targets_named(layers, folder):
    return sorted(t for t in layers.layer_targets() if layers.folder[t] == folder) or \
        sorted(t for t, f in layers.folder.items() if f == folder)


def check(layers, docs):
    folders = src_folders()
    files = list(source_files())
    includes = {f: includes_of(f, folders) for f in files}
    target_of = assign_targets(layers, files, includes)
    problems = []

    for path in files:
        own = top_folder(path)
        target = target_of.get(path)
        for inc in includes[path]:
            where = f"{relative(path)}:{inc.line}: #include \"{inc.text}\""
            if inc.folder is None:
                problems.append(f"{where} reaches outside src/")
                continue
            if ".." in inc.text.split("/") and inc.folder != own:
                problems.append(f"{where} climbs out of {own}/ by \"..\"; "
                                f"name the folder (\"{inc.folder}/...\") and link its target")
            if target is None:
                continue   # a file no target of this build compiles
            reach = layers.closure(target)
            used = target_of.get(inc.resolved)
            if inc.folder != own and not any(layers.folder.get(t) == inc.folder for t in reach):
                wanted = used or " or ".join(targets_named(layers, inc.folder)) or f"a target of {inc.folder}/"
                problems.append(f"{where}: {target} does not link {wanted}")
            elif used and used not in reach:
                if layers.kind.get(used) == "windows" and layers.kind.get(target) == "logic":
                    problems.append(f"{where}: a logic file of {target} includes a window header of {used}")
                else:
                    problems.append(f"{where}: {target} does not link {used}")

    for target in layers.layer_targets():
        for used in layers.links[target]:
            if layers.kind.get(target) == "logic" and layers.kind.get(used) == "windows":
                problems.append(f"the logic target {target} links the window target {used}")

    for cycle in cycles(layers):
        problems.append("these targets link one another in a circle (a link runs back up): " + ", ".join(cycle))

    if docs and layers.windows:
        with open(docs, encoding="utf-8") as f:
            if f.read() != page(layers):
                problems.append(f"{relative(docs)} does not show the targets as they are: "
                                f"run scripts/layers.py graph BUILD --output {relative(docs)}")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} layer problem(s)", file=sys.stderr)
        return 1
    return 0


def graph_edges(layers):
    edges = defaultdict(set)
    for target in layers.layer_targets():
        for used in layers.links[target]:
            if used in layers.kind and layers.kind[used] in ("logic", "windows"):
                edges[target].add(used)
    return edges


def cycles(layers):
    """The strongly connected groups of more than one target (Tarjan)."""
    edges = graph_edges(layers)
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                result.append(sorted(group))

    for v in layers.layer_targets():
        if v not in index:
            visit(v)
    return result


def reduced_edges(layers):
    """The links no longer path between the same two targets already shows."""
    edges = graph_edges(layers)

    def reachable(start, skip):
        seen, todo = set(), [w for w in edges[start] if w != skip]
        while todo:
            v = todo.pop()
            if v not in seen:
                seen.add(v)
                todo.extend(edges[v])
        return seen

    kept = []
    for v in layers.layer_targets():
        for w in sorted(edges[v]):
            if w not in reachable(v, w):
                kept.append((v, w))
    return kept


def label(layers, target):
    folder = layers.folder[target]
    return f"{folder}/ windows" if layers.kind[target] == "windows" else f"{folder}/"


def mermaid(layers, nodes, edges):
    out = ["```mermaid", "graph TD"]
    for target in sorted(nodes):
        out.append(f'  {target}["{label(layers, target)}"]')
    for v, w in edges:
        out.append(f"  {v} --> {w}")
    windows = sorted(t for t in nodes if layers.kind[t] == "windows")
    if windows:
        out.append("  classDef windows fill:#eef,stroke:#66a")
        out.append(f"  class {','.join(windows)} windows")
    out.append("```")
    return out


def page(layers):
    logic = {t for t in layers.layer_targets() if layers.kind[t] == "logic"}
    windows = {t for t in layers.layer_targets() if layers.kind[t] == "windows"}
    edges = reduced_edges(layers)
    out = []
    out.append("# The layers of the build\n")
    out.append("Every folder of `src/` is a library target of its own: `kyo_<folder>` for its logic and, where")
    out.append("the folder has windows, `kyo_<folder>_gui` for them (`core/` is `kyo_core_base`). Each links only")
    out.append("the targets it may use, and an include of a folder whose target it does not link fails to build")
    out.append("(`cmake/Layers.cmake`). An arrow points from a target to a target it uses; a link the drawing")
    out.append("already shows through another target is left out, the table lists every link.\n")
    out.append("This page is written by `scripts/layers.py graph build --output docs/layers.md` from the")
    out.append("targets of a configured build; the `layers` test fails when it no longer matches them.\n")
    out.append("## The logic\n")
    out.extend(mermaid(layers, logic, [e for e in edges if e[0] in logic and e[1] in logic]))
    out.append("\n## The windows\n")
    out.append("Each window target over the logic it shows (the logic's own links are in the drawing above).\n")
    shown = windows | {w for v, w in edges if v in windows}
    out.extend(mermaid(layers, shown, [e for e in edges if e[0] in windows]))
    out.append("\n## Every link\n")
    out.append("| target | folder | links |")
    out.append("|---|---|---|")
    for target in layers.layer_targets():
        used = sorted(u for u in layers.links[target] if u in layers.kind)
        text = ", ".join(f"`{u}`" for u in used)
        out.append(f"| `{target}` | `src/{layers.folder[target]}/`"
                   f"{' windows' if layers.kind[target] == 'windows' else ''} | {text} |")
    gathered = [t for t, k in layers.kind.items() if k == "gather"]
    if gathered:
        out.append("")
        for target in sorted(gathered):
            members = sorted(u for u in layers.links[target] if u in layers.kind)
            out.append(f"`{target}` gathers " + ", ".join(f"`{m}`" for m in members) + ".")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["check", "graph"])
    parser.add_argument("build", help="a configured build folder")
    parser.add_argument("--docs", help="the page to compare with the targets (check)")
    parser.add_argument("--output", help="where to write the page (graph); else standard output")
    args = parser.parse_args()
    description = os.path.join(args.build, "layers.txt")
    if not os.path.exists(description):
        print(f"{description} is missing: configure the build first", file=sys.stderr)
        return 2
    layers = Layers(description)
    if args.command == "check":
        return check(layers, args.docs)
    if not layers.windows:
        print("the graph needs a build with the windows (KYO_GUI=ON)", file=sys.stderr)
        return 2
    text = page(layers)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

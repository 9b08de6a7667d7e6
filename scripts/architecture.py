#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The map of the libraries, from CMake's own graph (cmake --graphviz).

  architecture.py render   writes docs/architecture.dot (every direct link)
                           and docs/architecture.svg (the picture: the same
                           graph less the arrows another path implies)
  architecture.py lines    prints each target's README line as the build has it
  architecture.py check    exits 1, saying what differs, when the committed
                           docs/architecture.dot is not the build's graph,
                           when a folder README's "links:" line does not name
                           exactly what its target links, or when a library
                           links publicly what its headers do not include (or
                           the other way round)

Each target of src/ has one line in its folder's README.md:
  `orvellin_analysis` links: public `orvellin_scale`; private `orvellin_numbers`, `PkgConfig::FFTW3`.
(public: its headers expose the dependency; "nothing" when it links none.)
What the graph leaves out is set in CMakeGraphVizOptions.cmake.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOT = ROOT / "docs" / "architecture.dot"
SVG = ROOT / "docs" / "architecture.svg"

NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \];$')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"\s*(?:\[ style = (\w+) \])?')
README_LINE = re.compile(r"^`([^`]+)` links: (.*)$")


def cmake_graph():
    """CMake's graph of this tree, configured afresh in a scratch folder, and
    {library: [its headers as "folder/name.h"]} as orvellin_library records them."""
    with tempfile.TemporaryDirectory() as scratch:
        out = pathlib.Path(scratch) / "graph.dot"
        build = pathlib.Path(scratch) / "build"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), f"--graphviz={out}"],
                       check=True, stdout=subprocess.DEVNULL)
        headers = {}
        for record in (build / "architecture").glob("*.sources"):
            folder, *sources = record.read_text().split("\n")
            folder = pathlib.Path(folder).relative_to(ROOT / "src")
            headers[record.stem] = [f"{folder}/{source}" for source in sources
                                    if source.endswith(".h")]
        return out.read_text(), headers


INCLUDE = re.compile(r'^#include "([\w/.]+\.h)"', re.M)


def header_problems(links, headers):
    """A library links publicly exactly what its headers include: each public
    link has a header of its own included by one of the library's headers, and
    each library whose header they include is reachable through public links."""
    owner = {h: library for library, hs in headers.items() for h in hs}
    problems = []

    def public_reach(library):
        seen, todo = set(), [library]
        while todo:
            for dependency in links.get(todo.pop(), {"public": set()})["public"]:
                if dependency not in seen:
                    seen.add(dependency)
                    todo.append(dependency)
        return seen

    for library, own in sorted(headers.items()):
        exposed = set()
        for header in own:
            for included in INCLUDE.findall((ROOT / "src" / header).read_text()):
                if included in owner and owner[included] != library:
                    exposed.add(owner[included])
                    if owner[included] not in public_reach(library):
                        problems.append(f"src/{header} includes {included}, but "
                                        f"{library} does not link {owner[included]} publicly")
        public = {d for d in links.get(library, {"public": set()})["public"] if d in headers}
        for dependency in sorted(public - exposed):
            problems.append(f"{library} links {dependency} publicly, but none of its "
                            "headers includes one of it: make it private")
    return problems


SELF_EDGE = re.compile(r'^\s*"(node\d+)" -> "\1"\s.*\n', re.M)


def without_legend(text):
    """The graph as CMake writes it, less its legend (the same in every graph)
    and the arrow from a target to itself that CMake draws for a module made
    by pybind11_add_module (no target links itself)."""
    text = re.sub(r"subgraph clusterLegend \{.*?\n\}\n", "", text, flags=re.S)
    return SELF_EDGE.sub("", text)


def links_of(text):
    """{target: {"public": set, "private": set}} of every node with an arrow out."""
    names, links = {}, {}
    for line in text.splitlines():
        if m := NODE.match(line):
            names[m[1]] = m[2]
    for line in text.splitlines():
        if m := EDGE.match(line):
            kind = "private" if m[3] == "dotted" else "public"
            links.setdefault(names[m[1]], {"public": set(), "private": set()})[kind].add(names[m[2]])
    return names, links


def ours(name):
    return name.startswith("orvellin")


def readme_links():
    """{target: (README path, {"public": set, "private": set})} from the folder READMEs."""
    found = {}
    for readme in sorted((ROOT / "src").glob("*/README.md")):
        for line in readme.read_text().splitlines():
            m = README_LINE.match(line)
            if not m:
                continue
            sides = {"public": set(), "private": set()}
            for part in m[2].rstrip(".").split(";"):
                part = part.strip()
                if part == "nothing":
                    continue
                kind, _, rest = part.partition(" ")
                sides[kind] = set(re.findall(r"`([^`]+)`", rest))
            found[m[1]] = (readme.relative_to(ROOT), sides)
    return found


def readme_line(target, links):
    sides = links.get(target, {"public": set(), "private": set()})
    parts = [f"{kind} " + ", ".join(f"`{name}`" for name in sorted(sides[kind]))
             for kind in ("public", "private") if sides[kind]]
    return f"`{target}` links: " + ("; ".join(parts) if parts else "nothing") + "."


def lines():
    names, links = links_of(without_legend(cmake_graph()[0]))
    for target in sorted(n for n in names.values() if ours(n)):
        print(readme_line(target, links))


def render():
    graph = without_legend(cmake_graph()[0])
    DOT.write_text(graph)
    tred = subprocess.run(["tred"], input=graph, capture_output=True, text=True, check=True)
    subprocess.run(["dot", "-Tsvg", "-o", str(SVG)], input=tred.stdout, text=True, check=True)
    print(f"wrote {DOT.relative_to(ROOT)} and {SVG.relative_to(ROOT)}")


# The faces of the command layer: each links it directly, and none reaches
# another by any path, so that a command is defined once, below them all.
FACES = ["orvellin_cli", "orvellin_python", "orvellin_mcp"]
LAYER = "orvellin_commands"
# Arrows the layering forbids by any path: a profile is no capture.
NEVER = [("orvellin_profile", "orvellin_capture")]


def reaches(links, source, target):
    """Whether `source` links `target` directly or through other targets."""
    seen, todo = set(), [source]
    while todo:
        name = todo.pop()
        for kind in ("public", "private"):
            for linked in links.get(name, {}).get(kind, set()):
                if linked == target:
                    return True
                if linked not in seen:
                    seen.add(linked)
                    todo.append(linked)
    return False


def layering_problems(names, links):
    problems = []
    targets = set(names.values())
    for face in FACES:
        if face not in targets:
            problems.append(f"`{face}` is no target of the build")
            continue
        direct = links.get(face, {"public": set(), "private": set()})
        if LAYER not in direct["public"] | direct["private"]:
            problems.append(f"`{face}` does not link `{LAYER}`")
        for other in FACES:
            if other != face and reaches(links, face, other):
                problems.append(f"`{face}` reaches `{other}`: faces stand beside each other")
    for source, target in NEVER:
        if reaches(links, source, target):
            problems.append(f"`{source}` reaches `{target}`")
    return problems


def check():
    raw, headers = cmake_graph()
    graph = without_legend(raw)
    problems = []
    if not DOT.exists() or DOT.read_text() != graph:
        problems.append(f"{DOT.relative_to(ROOT)} is not the build's graph: "
                        "run scripts/architecture.py render")
    names, links = links_of(graph)
    documented = readme_links()
    for target in sorted(n for n in names.values() if ours(n)):
        actual = links.get(target, {"public": set(), "private": set()})
        if target not in documented:
            problems.append(f"no README line \"`{target}` links: ...\"")
            continue
        readme, said = documented[target]
        for kind in ("public", "private"):
            if said[kind] != actual[kind]:
                problems.append(f"{readme}: `{target}` links {kind} "
                                f"{sorted(actual[kind]) or 'nothing'}, the README says "
                                f"{sorted(said[kind]) or 'nothing'}")
    problems += header_problems(links, headers)
    problems += layering_problems(names, links)
    for target, (readme, _) in documented.items():
        if target not in names.values():
            problems.append(f"{readme}: `{target}` is no target of the build")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("render", "lines", "check"):
        print("usage: architecture.py render|lines|check", file=sys.stderr)
        sys.exit(2)
    if sys.argv[1] == "render":
        for tool in ("tred", "dot"):
            if not shutil.which(tool):
                print(f"architecture.py render needs {tool} (Debian: apt-get install graphviz)",
                      file=sys.stderr)
                sys.exit(2)
        render()
    elif sys.argv[1] == "lines":
        lines()
    else:
        sys.exit(check())

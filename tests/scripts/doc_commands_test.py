#!/usr/bin/python3
"""Checks the README and docs/*.md against the source tree.

  doc_commands_test.py SOURCE_DIR     checks SOURCE_DIR's README.md and docs/*.md
  doc_commands_test.py --self-test    checks that the checks find what they should

- No inline code span runs across a line break (it would render with the
  break as one blank, and a hand-typed record so shown is another record).
- Every command (a line of a sh block, or an inline span that begins with a
  script, a build folder or cmake/ninja/ctest) names only what exists: its
  scripts, the build targets of the programs and libraries it names under a
  build folder, the CMake options it sets (-DKORVANE_...), the options it
  passes to a script or to a program built here (declared in that script's
  or program's own source), and the files and folders it names.
- Every path an inline span names in the tree (a span beginning with one of
  the tree's top-level folders) exists, or is one a command makes (.gitignore).
- Every relative link names a file that exists, and its #anchor a heading.

Placeholders are exempt: a word in brackets such as [project.rec] or
<set>, and names with ..., *, XXXXXX or an ellipsis.
"""
import fnmatch
import os
import re
import shlex
import sys
import tempfile

BUILD_FOLDER = re.compile(r"^build[-\w]*$")
TOOLS = {"cmake", "ninja", "ctest", "cd", "git", "xz", "python3"}


class Tree:
    def __init__(self, root):
        self.root = root
        self.targets, self.sources, self.benchmark_targets = self._targets()
        self.options = self._options()
        self.ignored = self._ignored()

    def _cmake_files(self):
        for folder, dirs, files in os.walk(self.root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not BUILD_FOLDER.match(d)]
            if "CMakeLists.txt" in files:
                yield folder, os.path.join(folder, "CMakeLists.txt")

    def _targets(self):
        """Target names, their source files and those linking benchmark."""
        targets, sources, benchmark = set(), {}, set()
        for folder, path in self._cmake_files():
            text = open(path, encoding="utf-8").read()
            globbed = []
            for pattern in re.findall(r"file\(GLOB\s+\w+(?:\s+CONFIGURE_DEPENDS)?\s+\S*?/?([\w*.]+)\)", text):
                globbed += [os.path.splitext(f)[0] for f in os.listdir(folder) if fnmatch.fnmatch(f, pattern)]
            listed = []
            for body in re.findall(r"set\(KORVANE_FUZZ_TARGETS\s+([^)]*)\)", text):
                listed += body.split()[0::2]
            for kind, name, rest in re.findall(
                r"\b(add_executable|add_library|korvane_test|add_custom_target)\(\s*([\w${}]+)([^)]*)\)", text):
                if name == "${name}" and kind == "add_executable" and globbed:
                    names = globbed
                elif "${name}" in name and listed:
                    names = [name.replace("${name}", n) for n in listed]
                elif "$" in name:
                    continue
                else:
                    names = [name]
                for n in names:
                    targets.add(n)
                    files = [w for w in rest.split() if w.endswith((".cpp", ".hpp"))]
                    if name == "${name}":
                        files = [n + ".cpp"]
                    sources.setdefault(n, []).extend(os.path.join(folder, f) for f in files)
                    if "benchmark" in text:
                        benchmark.add(n)
        return targets, sources, benchmark

    def _options(self):
        options = set()
        for _, path in self._cmake_files():
            options.update(re.findall(r"\boption\(\s*(\w+)", open(path, encoding="utf-8").read()))
        return options

    def _ignored(self):
        path = os.path.join(self.root, ".gitignore")
        return [l.strip() for l in open(path)] if os.path.exists(path) else []

    def exists(self, relative):
        relative = relative.rstrip("/")
        if os.path.exists(os.path.join(self.root, relative)):
            return True
        for pattern in self.ignored:   # made by a command, not in a fresh clone
            if not pattern or pattern.startswith("#"):
                continue
            anchored = pattern.strip("/")
            parts = relative.split("/")
            for k in range(1, len(parts) + 1):
                if fnmatch.fnmatch("/".join(parts[:k]), anchored):
                    return True
        return False

    def top_level(self):
        return {e for e in os.listdir(self.root) if not e.startswith(".") or e == ".ci"}


def placeholder(word):
    return any(m in word for m in ("<", ">", "[", "]", "...", "…", "*", "XXXXXX")) or word in ("|",)


def spans(lines):
    """(line number, code span) of every inline span outside fenced blocks,
    and the numbers of lines whose spans do not close on the line."""
    found, open_lines, fenced = [], [], False
    for number, line in enumerate(lines, 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.count("`") % 2:
            open_lines.append(number)
            continue
        found += [(number, s) for s in re.findall(r"`([^`]+)`", line)]
    return found, open_lines


def commands(lines):
    """(line number, command) of every line of a sh block and every inline
    span that is a command."""
    found, block = [], None
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith("```"):
            block = stripped[3:].strip() if block is None else None
            continue
        if block in ("sh", "bash", "shell") and stripped:
            found.append((number, stripped))
    inline, _ = spans(lines)
    for number, span in inline:
        first = span.split()[0] if span.split() else ""
        program_in_build = BUILD_FOLDER.match(first.split("/")[0]) and "/" in first and \
            not first.endswith("/") and "." not in os.path.basename(first) and not placeholder(first)
        if first.startswith(("scripts/", ".ci/")) or first in ("cmake", "ninja", "ctest") or program_in_build:
            found.append((number, span))
    return found


def words(command):
    """The command's simple commands (split at && ; |), each a list of words,
    comments dropped; brackets and bars of optional parts taken apart."""
    text = re.sub(r"(^|\s)#.*$", "", command)
    try:
        tokens = shlex.split(text.replace("[", " [ ").replace("]", " ] ").replace("|", " | "))
    except ValueError:
        tokens = text.split()
    groups, current, depth = [], [], 0
    for t in tokens:
        if t in ("&&", ";") or (t == "|" and depth == 0):
            groups.append(current)
            current = []
        elif t == "[":
            depth += 1
            current.append(("[", depth))
        elif t == "]":
            depth -= 1
        elif t == "|":
            continue
        else:
            current.append((t, depth))
    groups.append(current)
    return [g for g in groups if g]


def check_command(tree, command, problems, where):
    for group in words(command):
        program = group[0][0]
        args = [(w, d) for w, d in group[1:] if w != "["]
        program_sources = []
        if program.startswith(("scripts/", ".ci/")):
            if not tree.exists(program):
                problems.append(f"{where}: no script {program}")
                continue
            program_sources = [os.path.join(tree.root, program)]
        elif "/" in program and BUILD_FOLDER.match(program.split("/")[0]):
            target = os.path.basename(program)
            if target not in tree.targets:
                problems.append(f"{where}: no build target {target} for {program}")
                continue
            program_sources = tree.sources.get(target, [])
        elif program not in TOOLS:
            problems.append(f"{where}: unknown program {program}")
            continue
        previous = None
        for word, depth in args:
            if placeholder(word):
                previous = word
                continue
            if word.startswith("-D") and "=" in word:
                name = word[2:].split("=")[0]
                if not name.startswith("CMAKE_") and name not in tree.options:
                    problems.append(f"{where}: no CMake option {name}")
            elif word.startswith("--") and program_sources:
                name = word.split("=")[0]
                if name.startswith("--benchmark_") and os.path.basename(program) in tree.benchmark_targets:
                    pass
                elif not any(name in open(s, encoding="utf-8", errors="replace").read()
                             for s in program_sources if os.path.exists(s)):
                    problems.append(f"{where}: {os.path.basename(program)} declares no option {name}")
            elif (program == "cmake" and previous == "--target") or \
                    (program == "ninja" and previous not in ("-C", "-j") and not word.startswith("-")):
                if word not in tree.targets:
                    problems.append(f"{where}: no build target {word}")
            elif "/" in word and not word.startswith("-") and previous not in ("-R", "-L", "-E"):
                head = word.split("/")[0]
                if BUILD_FOLDER.match(head):
                    base = os.path.basename(word.rstrip("/"))
                    m = re.match(r"lib(\w+)\.a$", base)
                    if m and m.group(1) not in tree.targets:
                        problems.append(f"{where}: no build target {m.group(1)} for {word}")
                elif head in tree.top_level() and not tree.exists(word):
                    problems.append(f"{where}: no such path {word}")
            previous = word


def heading_anchors(text):
    anchors = set()
    for line in text.split("\n"):
        m = re.match(r"#+\s+(.*)", line)
        if m:
            slug = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
            anchors.add(slug)
    return anchors


def check_file(tree, path, problems):
    text = open(path, encoding="utf-8").read()
    lines = text.split("\n")
    name = os.path.relpath(path, tree.root)
    inline, open_lines = spans(lines)
    for number in open_lines:
        problems.append(f"{name}:{number}: an inline code span runs across the line break")
    for number, command in commands(lines):
        check_command(tree, command, problems, f"{name}:{number}")
    top = tree.top_level()
    for number, span in inline:
        first = span.split()[0] if span.split() else ""
        head = first.split("/")[0]
        folder = re.fullmatch(r"[\w.-]+/", span) is not None   # a top-level folder, `kit/`
        if "/" in first and (head in top or folder) and not placeholder(first) and not tree.exists(first):
            problems.append(f"{name}:{number}: no such path {first}")
    for number, line in enumerate(lines, 1):
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if re.match(r"\w+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(linked):
                problems.append(f"{name}:{number}: link to {target}: no such file")
            elif anchor and linked.endswith(".md") and anchor not in heading_anchors(open(linked).read()):
                problems.append(f"{name}:{number}: link to {target}: no such heading")


def check(root):
    tree = Tree(root)
    problems = []
    docs = os.path.join(root, "docs")
    files = [os.path.join(root, "README.md")]
    if os.path.isdir(docs):
        files += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    for path in files:
        check_file(tree, path, problems)
    return problems


def self_test():
    """A small tree and a README with one fault a line: each must be found,
    and the sound lines must pass."""
    sound = [
        "`scripts/go [project.rec]` and `tests/real.txt` and `examples/data/x.gdf` in `build/pieces/`",
        "```sh",
        "scripts/go --fast [--slow] <set>",
        "cmake -S . -B build-rel -DKORVANE_REAL=ON -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel tool",
        "build-rel/tests/tool --seeds 4 [--jobs N]",
        "build/bench/speed_bench --benchmark_repetitions=5",
        "```",
        "A [link](docs/page.md#a-heading).",
    ]
    faults = {
        "an inline code span runs across": ["`TITL", "2D-1`"],
        "no script scripts/gone": ["`scripts/gone`"],
        "no build target ghost": ["```sh", "ninja -C build ghost", "```"],
        "no build target phantom": ["```sh", "build/phantom", "```"],
        "no CMake option KORVANE_NONE": ["```sh", "cmake -S . -B b -DKORVANE_NONE=ON", "```"],
        "tool declares no option --never": ["```sh", "build/tests/tool --never", "```"],
        "go declares no option --never": ["```sh", "scripts/go --never", "```"],
        "no such path tests/gone.txt": ["`tests/gone.txt`"],
        "no such path gone/": ["`gone/` holds nothing"],
        "no such heading": ["[x](docs/page.md#no-heading)"],
    }
    with tempfile.TemporaryDirectory() as root:
        def write(relative, text):
            os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
            with open(os.path.join(root, relative), "w") as f:
                f.write(text)
        write("scripts/go", "#!/bin/sh\n# --fast --slow\n")
        write("tests/real.txt", "")
        write("tests/CMakeLists.txt", "add_executable(tool tool.cpp)\n")
        write("tests/tool.cpp", 'const char* o[] = {"--seeds", "--jobs"};\n')
        write("bench/CMakeLists.txt", "find_package(benchmark REQUIRED)\n"
              "file(GLOB B CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)\n"
              "foreach(source ${B})\n  add_executable(${name} ${source})\nendforeach()\n")
        write("bench/speed_bench.cpp", "")
        write("CMakeLists.txt", "option(KORVANE_REAL \"real\" ON)\n")
        write(".gitignore", "/examples/data/\n")
        write("docs/page.md", "# Page\n\n## A heading\n")
        failed = []
        write("README.md", "\n".join(sound) + "\n")
        if check(root):
            failed.append(f"sound lines refused: {check(root)}")
        for expected, lines in faults.items():
            write("README.md", "\n".join(lines) + "\n")
            found = check(root)
            if not any(expected in p for p in found):
                failed.append(f"{expected!r} not found (found {found})")
    return failed


def main():
    if sys.argv[1:] == ["--self-test"]:
        problems = self_test()
    elif len(sys.argv) == 2:
        problems = check(sys.argv[1])
    else:
        print(__doc__)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the CMake link graph states what the includes use.

For every library declared with velmora_library() (and every INTERFACE library) under Classes/,
each header a library's files include must belong to the library itself or to one it names in
DEPS or PUBLIC_DEPS. A header belongs to the library that compiles the .cpp of the same name,
else to its folder's own library (velmora_<folder>); an INTERFACE library claims the headers
listed in its target_sources. Only the application may include the application's headers.
The folders themselves form layers: an include from one folder of Classes/ into another is an
edge between them, and no chain of such edges may lead back to where it started.

Usage: check-deps.py CLASSES_FOLDER   (exit 1 and one line per problem when anything is missing)
"""
import glob
import os
import re
import sys


def read_cmake(path):
    return re.sub(r'#.*', '', open(path, encoding='utf-8').read())


def parse_libraries(root):
    libraries, header_owner = {}, {}
    for cmake in sorted(glob.glob(os.path.join(root, '*', 'CMakeLists.txt'))):
        folder = os.path.dirname(cmake)
        text = read_cmake(cmake)
        for match in re.finditer(r'velmora_library\(\s*(\w+)(.*?)\)', text, re.S):
            sections = {'SOURCES': [], 'DEPS': [], 'PUBLIC_DEPS': []}
            current = None
            for word in match.group(2).split():
                if word in sections:
                    current = word
                elif current:
                    sections[current].append(word)
            libraries[match.group(1)] = {
                'sources': [os.path.relpath(os.path.join(folder, s), root) for s in sections['SOURCES']],
                'deps': set(sections['DEPS']) | set(sections['PUBLIC_DEPS']),
            }
        for match in re.finditer(r'add_library\(\s*(\w+)\s+INTERFACE\s*\)', text):
            libraries.setdefault(match.group(1), {'sources': [], 'deps': set()})
        for match in re.finditer(r'target_link_libraries\(\s*(\w+)\s+INTERFACE\s+([^)]*)\)', text):
            libraries[match.group(1)]['deps'] |= set(match.group(2).split())
        for match in re.finditer(r'target_sources\(\s*(\w+)\s+INTERFACE\s+([^)]*)\)', text):
            for header in match.group(2).split():
                header = header.replace('${CMAKE_CURRENT_SOURCE_DIR}/', '')
                header_owner[os.path.relpath(os.path.join(folder, header), root)] = match.group(1)
    return libraries, header_owner


def folder_cycles(edges):
    """One line per cycle among the folders (found by a depth-first walk), with an include that
    makes each of its edges."""
    problems, state, path = [], {}, []

    def visit(folder):
        state[folder] = 'open'
        path.append(folder)
        for target in sorted(edges.get(folder, {})):
            if state.get(target) == 'open':
                cycle = path[path.index(target):] + [target]
                reasons = '; '.join(edges[a][b] for a, b in zip(cycle, cycle[1:]))
                problems.append(f'folder cycle {" -> ".join(cycle)}: {reasons}')
            elif target not in state:
                visit(target)
        path.pop()
        state[folder] = 'done'

    for folder in sorted(edges):
        if folder not in state:
            visit(folder)
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'Classes')
    libraries, header_owner = parse_libraries(root)
    source_owner = {s: name for name, lib in libraries.items() for s in lib['sources']}

    def owner_of(header):
        if header in header_owner:
            return header_owner[header]
        stem = os.path.splitext(header)[0]
        if stem + '.cpp' in source_owner:
            return source_owner[stem + '.cpp']
        top = header.split('/')[0]
        same_name = [s for s in source_owner
                     if s.split('/')[0] == top and os.path.splitext(os.path.basename(s))[0] == os.path.basename(stem)]
        if len(same_name) == 1:
            return source_owner[same_name[0]]
        folder_library = 'velmora_' + top.lower()
        return folder_library if folder_library in libraries else None

    headers = [os.path.relpath(h, root) for h in glob.glob(os.path.join(root, '**', '*.h'), recursive=True)]
    headers += [os.path.relpath(h, root) for h in glob.glob(os.path.join(root, '**', '*.inl'), recursive=True)]
    problems = []
    folder_edges = {}
    for name, lib in sorted(libraries.items()):
        files = lib['sources'] + [h for h in headers if owner_of(h) == name]
        for file in files:
            text = open(os.path.join(root, file), encoding='utf-8').read()
            for include in re.findall(r'#include "([A-Z]+/[^"]+)"', text):
                source_folder, target_folder = file.split('/')[0], include.split('/')[0]
                if source_folder != target_folder:
                    folder_edges.setdefault(source_folder, {}).setdefault(target_folder, f'{file} includes {include}')
                target = owner_of(include)
                if target is None:
                    problems.append(f'{file}: {include} belongs to no library')
                elif target != name and target not in lib['deps']:
                    problems.append(f'{name}: {file} includes {include} of {target}, which it does not name')
                if (target in ('velmora_application', 'velmora_application_sdl', 'velmora_window_system')
                        and not name.startswith('velmora_application') and name != 'velmora_window_system'):
                    problems.append(f'{name}: {file} includes the application header {include}')
    problems += folder_cycles(folder_edges)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""The editor folder: the VS Code extension's manifest names what it ships, and the TextMate
grammar's patterns compile and find tags, attributes, expressions, labels and comments in a
scenario. (Python's re reads these patterns as Oniguruma does.)

Usage: editor_files_test.py SOURCE_DIR
"""
import json
import os
import re
import sys
import unittest

SOURCE = None


def load(*parts):
    with open(os.path.join(SOURCE, "tools", "editor", "vscode", *parts), encoding="utf-8") as f:
        return json.load(f)


def first_match(grammar, line):
    """The scope names of the first top-level pattern that matches somewhere in the line."""
    found = []
    for include in grammar["patterns"]:
        rule = grammar["repository"][include["include"][1:]]
        container = "match" not in rule and "begin" not in rule
        for pattern in rule["patterns"] if container else [rule]:
            regex = pattern.get("match") or pattern.get("begin")
            m = re.search(regex, line)
            if m:
                found.append((m.start(), pattern, m))
    if not found:
        return None
    found.sort(key=lambda item: item[0])
    return found[0][1], found[0][2]


class EditorFilesTest(unittest.TestCase):
    def test_the_manifest_names_the_grammar_the_language_and_the_debugger(self):
        package = load("package.json")
        grammar = package["contributes"]["grammars"][0]
        self.assertTrue(os.path.exists(os.path.join(SOURCE, "tools", "editor", "vscode", grammar["path"])))
        self.assertEqual(package["contributes"]["languages"][0]["extensions"], [".iet"])
        debugger = package["contributes"]["debuggers"][0]
        self.assertEqual(debugger["type"], "velmora")
        self.assertEqual(set(debugger["configurationAttributes"]), {"launch", "attach"})
        self.assertTrue(os.path.exists(os.path.join(SOURCE, "tools", "editor", "vscode", package["main"])))
        self.assertEqual(load(grammar["path"])["scopeName"], grammar["scopeName"])

    def test_every_pattern_compiles(self):
        grammar = load("syntaxes", "velmora.tmLanguage.json")

        def walk(node):
            if isinstance(node, dict):
                for key in ("match", "begin", "end"):
                    if key in node:
                        re.compile(node[key])
                for value in node.values():
                    walk(value)
            elif isinstance(node, list):
                for value in node:
                    walk(value)
        walk(grammar)

    def test_a_scenario_line_by_line(self):
        grammar = load("syntaxes", "velmora.tmLanguage.json")
        cases = [
            ("; a comment", "comment.line.semicolon.velmora"),
            ("*start", "entity.name.label.velmora"),
            ("[lyc id=bg file=\"$'image/' + name\"]", "meta.tag.velmora"),
            ("Hello@", "keyword.control.clickwait.velmora"),
        ]
        for line, scope in cases:
            pattern, _ = first_match(grammar, line)
            self.assertEqual(pattern.get("name"), scope, line)
        tag = grammar["repository"]["tag"]
        m = re.match(tag["begin"], "[lyc id=bg file=$f.pic time=\"500\"]")
        self.assertEqual(m.group(2), "lyc")
        attributes = tag["patterns"]
        rest = " id=bg file=$f.pic time=\"500\""
        scopes = []
        for chunk in re.findall(r"\S+", rest):
            for pattern in attributes:
                am = re.fullmatch(pattern["match"], chunk)
                if am:
                    scopes.append(pattern.get("captures", {}).get("3", {}).get("name", pattern.get("name")))
                    break
        self.assertEqual(scopes, ["string.unquoted.velmora", "variable.other.expression.velmora",
                                  "string.quoted.double.velmora"])


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()

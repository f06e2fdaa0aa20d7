#!/usr/bin/env python3
"""scripts/check-includes.py with the project's own rules on scratch trees: a game include
that runs back up fails, naming the file, the header and the two folders; the listed
exceptions pass only for the file they name; a listed exception that is gone fails; and
no two game folders may include each other."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check-includes.py")
RULES = os.path.join(ROOT, "scripts", "include-rules.txt")
# The game's folders, bottom to top.
GAME = ["core", "scenes", "feedback", "runner", "hud", "listeners"]


def load_script():
    spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    return script


class ScratchTree:
    """A tree with the project's rules and every listed exception's include, as in the game."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        with open(RULES, encoding="utf-8") as f:
            self.write(os.path.join("scripts", "include-rules.txt"), f.read())
        _, self.exceptions = load_script().read_rules(RULES)
        for source, header in sorted(self.exceptions):
            self.write(source, f'#include "{header}"\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.tree = ScratchTree()
        self.addCleanup(self.tree.dir.cleanup)

    def test_the_tree_with_only_its_exceptions_passes(self):
        result = self.tree.check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"passed ({len(self.tree.exceptions)} listed exception(s) left)", result.stdout)

    def test_a_game_include_back_up_fails(self):
        # (file, header it includes, the folders named on the failing line)
        cases = [
            ("core/LevelData.h", "scenes/SceneHelper.h", "core -> scenes"),
            ("core/Game.cpp", "hud/EndScreenController.h", "core -> hud"),
            ("scenes/SceneHelper.cpp", "runner/Player.h", "scenes -> runner"),
            ("feedback/GameMoments.cpp", "runner/Player.h", "feedback -> runner"),
            ("feedback/HapticManager.cpp", "listeners/SoundManager.h", "feedback -> listeners"),
            # An exception is for the file it names: its neighbour may not do the same.
            ("runner/Stairs.cpp", "hud/EndScreenController.h", "runner -> hud"),
            ("runner/Player.cpp", "hud/SettingsPanel.h", "runner -> hud"),
            ("hud/SettingsPanel.cpp", "listeners/SoundManager.h", "hud -> listeners"),
            ("engine/scene/World.cpp", "core/Game.h", "engine/scene -> core"),
        ]
        for path, header, folders in cases:
            with self.subTest(f"{path} -> {header}"):
                tree = ScratchTree()
                self.addCleanup(tree.dir.cleanup)
                tree.write(path, f'#include "{header}"\n')
                result = tree.check()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{path}: includes {header} ({folders})", result.stdout)
                self.assertIn("include rules: 1 problem(s)", result.stdout)

    def test_a_game_include_down_passes(self):
        cases = [
            ("scenes/SceneHelper.cpp", "core/Game.h"),
            ("runner/Money.cpp", "feedback/HapticManager.h"),
            ("hud/Ending.cpp", "runner/Player.h"),
            ("listeners/SoundManager.cpp", "hud/EndScreenController.h"),
            ("app/commands/SimCommand.cpp", "listeners/SDKHandler.h"),
        ]
        for path, header in cases:
            with self.subTest(f"{path} -> {header}"):
                self.tree.write(path, f'#include "{header}"\n')
                result = self.tree.check()
                self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_listed_exception_that_is_gone_fails(self):
        os.remove(os.path.join(self.tree.root, "core", "Game.cpp"))
        result = self.tree.check()
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("the exception core/Game.cpp -> scenes/SceneHandler.h no longer occurs", result.stdout)

    def test_the_game_folders_include_only_those_below(self):
        allowed, _ = load_script().read_rules(RULES)
        for i, folder in enumerate(GAME):
            with self.subTest(folder):
                game_targets = [t for t in allowed[folder] if t in GAME or t.split("/")[0] in GAME]
                self.assertEqual(game_targets, GAME[:i])


if __name__ == "__main__":
    unittest.main()

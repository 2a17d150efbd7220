#!/usr/bin/env python3
"""Follows docs/level-design.md's "A new level, step by step" as a designer would, on a copy of
content/ in a temporary folder, twice: the walk-through's level goes in as the next level, then
the three-task level of "The tasks" as the one after it. The level roots and the cards are taken
from the guide's own JSON blocks and given each level's number by the guide's table ("The
level's number"); the level list, the rewards and the strip's drag range are edited as its steps
say. Then the content must lint clean, and the autopilot must play both new levels to their
result after the others, through the menus and the new cards, every task of each.

    guide_level.py PAWTOWN SOURCE_DIR
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

GUIDE_REWARD = 120
CARD_SPACING = 530
WRITTEN_FOR = 10  # the guide's blocks are written for the first new level, index 10


def json_blocks(text: str) -> list:
    return [json.loads(b) for b in re.findall(r"```json\n(.*?)```", text, re.S)]


def section(guide: str, heading: str) -> str:
    return guide.split(heading + "\n", 1)[1].split("\n## ", 1)[0]


def find(objects: list, name: str) -> dict:
    for o in objects:
        if o.get("name") == name:
            return o
    raise SystemExit(f"guide_level: no object {name!r}")


def component(obj: dict, type_name: str) -> dict:
    for c in obj.get("components", []):
        if c.get("type") == type_name:
            return c
    raise SystemExit(f"guide_level: {obj['name']} has no {type_name}")


def edit(path: pathlib.Path, change) -> None:
    scene = json.loads(path.read_text())
    change(scene)
    path.write_text(json.dumps(scene, indent=1))


def renamed(value, old: str, new: str):
    """The root's name, and the start of every path under it, changed as the guide's table says."""
    if isinstance(value, dict):
        return {k: renamed(v, old, new) for k, v in value.items()}
    if isinstance(value, list):
        return [renamed(v, old, new) for v in value]
    if isinstance(value, str) and (value == old or value.startswith(old + "/")):
        return new + value[len(old):]
    return value


def level_list(scene: dict) -> list:
    return component(find(scene["objects"], "Controller"), "GameplayScript_Handler")["fields"][
        "Levels"]


def add_level(block: dict, index: int):
    root = renamed(block, f"Level{WRITTEN_FOR}", f"Level{index}")

    def change(scene: dict) -> None:
        objects = scene["objects"]
        levels = level_list(scene)
        if len(levels) != index:
            raise SystemExit(f"guide_level: the new level's index is {len(levels)}, not {index}")
        # Step 1: the root, after the last level's; step 2: the level list; step 3: the reward.
        objects.insert(objects.index(find(objects, levels[-1])) + 1, root)
        levels.append(root["name"])
        add_reward(scene)

    return change


def add_reward(scene: dict) -> None:
    wallet = component(find(scene["objects"], "Wallet"), "StoreScriptHandler")
    wallet["fields"]["rewardPerLevels"].append(GUIDE_REWARD)


def add_card(block: dict, index: int):
    def change(scene: dict) -> None:
        canvas = find(scene["objects"], "Canvas")
        strip = find(canvas["children"], "Strip")
        last_x = component(strip["children"][-1], "RectTransform")["fields"]["anchored_position"][0]
        card = renamed(block, f"Level{WRITTEN_FOR + 1}", f"Level{index + 1}")
        component(card, "RectTransform")["fields"]["anchored_position"][0] = last_x + CARD_SPACING
        for call in component(card, "Button")["fields"]["on_click"]:
            if call["operation"] == "selectLevel":
                call["arg"] = index
        find(card["children"], "Label")["components"][1]["fields"]["text"] = f"Level {index + 1}"
        strip["children"].append(card)
        # The strip's drag range reaches the new card.
        view = component(find(canvas["children"], "StripView"), "ScrollRect")
        view["fields"]["min_position"][0] = -(last_x + CARD_SPACING)

    return change


def follow_guide(content: pathlib.Path, root: dict, card: dict, index: int) -> None:
    edit(content / "scenes/level/gameplay.json", add_level(root, index))
    edit(content / "scenes/level/level_selection.json", add_card(card, index))
    # Step 3 for the other scenes with a wallet (the level selection's was edited with its card).
    for menu in ("main_menu", "character_store", "level_selection", "endless_mode"):
        edit(content / f"scenes/level/{menu}.json", add_reward)


def run(args: list) -> subprocess.CompletedProcess:
    done = subprocess.run(args, capture_output=True, text=True, timeout=900)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    return done


def main() -> int:
    pawtown, source = sys.argv[1], pathlib.Path(sys.argv[2])
    guide = (source / "docs/level-design.md").read_text()
    walk_through, card = json_blocks(section(guide, "## A new level, step by step"))[:2]
    three_tasks = json_blocks(section(guide, "### Three tasks of different kinds"))[0]
    with tempfile.TemporaryDirectory(prefix="pawtown-guide-") as tmp:
        content = pathlib.Path(tmp) / "content"
        shutil.copytree(source / "content", content)
        first = len(level_list(json.loads((content / "scenes/level/gameplay.json").read_text())))
        follow_guide(content, walk_through, card, first)
        follow_guide(content, three_tasks, card, first + 1)
        if run([pawtown, "lint", "--content", str(content)]).returncode != 0:
            print("guide_level: the guide's levels do not lint clean")
            return 1
        played = run([pawtown, "autopilot", "--flow", "level", "--content", str(content)])
        for number, tasks in ((first + 1, 2), (first + 2, 3)):
            done = rf"^level {number}: completed in [\d.]+ s, tasks {tasks}/{tasks}, "
            if not re.search(done, played.stdout, re.M):
                print(f"guide_level: the autopilot did not finish every task of level {number}")
                return 1
        if played.returncode != 0:
            print("guide_level: the autopilot did not finish every level")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

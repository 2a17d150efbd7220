#!/usr/bin/env python3
"""Follows docs/level-design.md's "A new level, step by step" as a designer would, on a copy of
content/ in a temporary folder: the level root and the level's card are taken from the guide's
own JSON blocks, the level list and the reward are edited as its steps say. Then the content
must lint clean and the autopilot must play the new level to its result after the ten others,
through the menus and the new card.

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


def guide_blocks(guide: str) -> list:
    section = guide.split("## A new level, step by step", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```json\n(.*?)```", section, re.S)
    return [json.loads(b) for b in blocks]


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


def add_level(root: dict):
    def change(scene: dict) -> None:
        objects = scene["objects"]
        # Step 1: the root, after Level9.
        objects.insert(objects.index(find(objects, "Level9")) + 1, root)
        # Step 2: the level list; step 3: the reward.
        handler = component(find(objects, "Controller"), "GameplayScript_Handler")
        handler["fields"]["Levels"].append(root["name"])
        add_reward(scene)

    return change


def add_reward(scene: dict) -> None:
    wallet = component(find(scene["objects"], "Wallet"), "StoreScriptHandler")
    wallet["fields"]["rewardPerLevels"].append(GUIDE_REWARD)


CARD_SPACING = 530


def add_card(card: dict):
    def change(scene: dict) -> None:
        canvas = find(scene["objects"], "Canvas")
        strip = find(canvas["children"], "Strip")
        strip["children"].append(card)
        # The strip's drag range reaches one card further.
        view = component(find(canvas["children"], "StripView"), "ScrollRect")
        view["fields"]["min_position"][0] -= CARD_SPACING

    return change


def run(args: list) -> subprocess.CompletedProcess:
    done = subprocess.run(args, capture_output=True, text=True, timeout=600)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    return done


def main() -> int:
    pawtown, source = sys.argv[1], pathlib.Path(sys.argv[2])
    root, card = guide_blocks((source / "docs/level-design.md").read_text())
    with tempfile.TemporaryDirectory(prefix="pawtown-guide-") as tmp:
        content = pathlib.Path(tmp) / "content"
        shutil.copytree(source / "content", content)
        edit(content / "scenes/level/gameplay.json", add_level(root))
        edit(content / "scenes/level/level_selection.json", add_card(card))
        # Step 3 for the other scenes with a wallet.
        for menu in ("main_menu", "character_store", "level_selection", "endless_mode"):
            edit(content / f"scenes/level/{menu}.json", add_reward)
        if run([pawtown, "lint", "--content", str(content)]).returncode != 0:
            print("guide_level: the guide's level does not lint clean")
            return 1
        played = run([pawtown, "autopilot", "--flow", "level", "--content", str(content)])
        if played.returncode != 0 or not re.search(r"^level 11: completed", played.stdout, re.M):
            print("guide_level: the autopilot did not finish the guide's level")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

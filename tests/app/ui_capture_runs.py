#!/usr/bin/python3
"""Scripted capture runs of the desktop program: one case per call, run as the outside script runs them
(TESSMO_UI_STATE and TESSMO_UI_PNG in the environment), its reports compared line by line.

Usage: ui_capture_runs.py PROGRAM OUTPUT_DIR FIXTURES_DIR CASE
Under a display server (xvfb-run) the 3D views have OpenGL and their captures are expected; offscreen they
are expected to be missing. A run ends by itself once its work has (its own deadline is five minutes); this
script waits for that, however loaded the machine.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# An expected line ending in "…" is a prefix; None as a whole report: the file exists, any content.
CASES = {
    "frame-empty": dict(scenario="", files={"x.png": None}, absent=[".menu.txt", ".status.txt"]),
    "frame-unknown": dict(scenario="Window", files={"x.png": None}, absent=[".menu.txt"]),
    "window": dict(scenario="window", files={"x.png": None, "x.png.menu.txt": [
        "Quorvane", "  O programie", "  ", "  Język / Language", "    Polski", "    English", "    Deutsch",
        "    Español", "    Português", "    Français", "    Italiano", "    Čeština", "    Українська", "    中文 (简体)",
        "  ", "  Zakończ Quorvane", "Plik",
        "  Nowy projekt", "…"]}),
    "window-without-png": dict(scenario="window", png=False),
    "typed": dict(scenario="typed", files={"x.png.typed.txt": [
        "okrąg: circle Ø25 środek 10,10", "prostokąt: X 0 Y -20 40 × 20", "pola widoczne dla prostokąta: true"]}),
    "movestep": dict(scenario="movestep", files={"x.png.move.txt": [
        "M krok 0,1: kursor 12.34,5.67 -> 12.3,5.7 (Krok 0,1 mm · ΔX 12,3 ΔY 5,7)", "po M: X=12.3 Y=5.7",
        "po strzałkach (2× → 0,01, Shift+↑): X=12.32 Y=5.8"]}),
    "inches": dict(scenario="inches", files={"x.png.units.txt": [
        "ROW Środek X [in]=1", "ROW Środek Y [in]=0", "ROW Średnica [in]=0,5", "ROW Promień [in]=0,25",
        "DIAMETER_MM 25.4", "NEW_MM 12.7",
        "PROMPT Nowy okrąg: Środek X [in]=0 | Środek Y [in]=0 | Średnica [in]=0,7874 → 2 | 0 | 0,5",
        "STEPS 0,1\" 0,01\" 0,001\" 0,0001\"", "GRID in   |0,3937"]}),
    "keys": dict(scenario="keys", files={"x.png.keys.txt": [
        "start obiekty=1", "Ctrl+c: menu obiekty=1", "Ctrl+v: menu obiekty=2", "Ctrl+x: menu obiekty=1",
        "Ctrl+z: menu obiekty=2", "Ctrl+y: BRAK obiekty=2", "Ctrl+Shift+z: menu obiekty=1",
        "menu: Kopiuj(x) | Wytnij(x) | Wklej | …"]}),
    "distance": dict(scenario="distance", files={"x.png": None, "x.png.dist.txt": [
        "snap obiekty=true siatka=false", "start=1 snap=Środek 1", "koniec snap=Środek 2 pomiar=36,056",
        "PROMPT Odległość między obiektami: Odległość [mm]=36,0555 | ΔX [mm]=30 | ΔY [mm]=20 → 40 | 30 | 20",
        "Ø6 środek: 33,282, 22,188 odległość=40  (a=1)", "D klik 1: diameter", "pick2=2 link=3 pending=1",
        "D klik 2: link:1 id=2", "D postaw: edytor=true wartość=33,282012",
        "po wpisaniu 50: Ø6 środek 50, 22,188 odległość=54,702"]}),
    "slots": dict(scenario="slots", files={"x.png": None, "x.png.slots.txt": [
        "RECORDS slot.tree,slot.comb SHAPES 3 OPS 2", "OVERLAP tree/comb false",
        "EDIT same id true thickness 6 tiers 4 ops 1 records 2",
        "SHAPES 3 OPS 2 STATUS Choinka gotowa: dwie części, wpusty 6,2 mm."]}),
    "generators": dict(scenario="generators", files={"x.png.gen.txt": [
        "RECORDS box.finger,gear.spur,plate.keyboard,holes.grid,holes.honeycomb", "SHAPES 219 OPS 1",
        "EDIT records 5 box panels 6 ops 1 …", "SHAPES 220 OPS 1"]}),
    "adv": dict(scenario="adv", project="crlf-edit.cb", files={"x.png": None}),
    "sys": dict(scenario="sys", files={"x.png": None}),
    "dogbone": dict(scenario="dogbone", files={"x.png": None}),
    "sketch": dict(scenario="sketch", files={"x.png": None}),
    "extrude": dict(scenario="extrude", files={"x.png": None, "x-info.txt": [
        "1. Obrys: Obrys detalu (wytnij na zewnątrz), 1 kont. …", "2. Otwory: Otwór przelotowy, 4 kont. …",
        "3. Kieszeń: Wycięcie (kieszeń) 5 mm, 1 kont. …", "4. Napis wypukły: Wyspa (obniż otoczenie) 2 mm, …",
        "…"]}, gl=["x-3d.png"], stdout_free=True),
    "shapeinfo": dict(scenario="shapeinfo", project="crlf-edit.cb", env={"TESSMO_SHAPES": "1,,2,9"},
                      files={"x.png.shapes.txt": [
                          "#1: Środek X=10  Środek Y=10  Średnica=8  Promień=4  ",
                          "#2: X (lewy dolny róg)=0  Y (lewy dolny róg)=0  Szerokość=25  Wysokość=20  "]}),
    "shapeinfo-no-ids": dict(scenario="shapeinfo", project="crlf-edit.cb", env={"TESSMO_SHAPES": ",,"},
                             files={"x.png.shapes.txt": []}),
    "shapeinfo-unset": dict(scenario="shapeinfo", project="crlf-edit.cb", files={"x.png": None},
                            absent=[".shapes.txt"]),
    "inspector": dict(scenario="inspector", project="crlf-edit.cb", env={"TESSMO_OP": "Obrys"},
                      files={"x.png.insp.txt": [
                          "przed: Narzędzie z biblioteki=-",
                          "po: Narzędzie z biblioteki=T1, Numer narzędzia=1, Średnica narzędzia=3", "…"]}),
    "inspector-library-tool": dict(scenario="inspector", script="01-plytka-z-otworami.js",
                                   env={"TESSMO_OP": "Kieszeń modułu"}, files={"x.png.insp.txt": [
                                       "przed: Narzędzie z biblioteki=T1, Średnica narzędzia=3, Numer narzędzia=1",
                                       "po: Narzędzie z biblioteki=T1, Średnica narzędzia=3, Numer narzędzia=1",
                                       "Ścieżki: Kieszeń modułu · 446 ruchów · …"]}),
    "inspector-unknown-op": dict(scenario="inspector", project="crlf-edit.cb",
                                 env={"TESSMO_OP": "Brak"}, files={"x.png": None}, absent=[".insp.txt"]),
    "treemenu": dict(scenario="treemenu", script="01-plytka-z-otworami.js", files={"x.png.menu.txt": [
        "Generuj ścieżki tej operacji | G-kod tej operacji (podgląd i zapis)… | Symulacja 3D materiału tej operacji | …",
        "Ścieżki: Wyciągnięcie: Otwory Ø4 · 2840 ruchów · …"]}),
    "paths": dict(scenario="paths", script="01-plytka-z-otworami.js", files={"x.png": None,
                  "x.png.status.txt": ["Ścieżki: Cały projekt · 4 operacje · …"]}),
    "paths-refused": dict(scenario="paths", project="crlf-edit.cb", files={"x.png": None,
                                                                                     "x.png.status.txt": ["…"]}),
    "part": dict(scenario="part", script="01-plytka-z-otworami.js", files={"x.png": None},
                 gl=["x-3d.png", "x-info.txt"]),
    "machining3d": dict(scenario="machining3d", script="small-surface.js",
                        files={"x.png": None, "x-okno.png": None, "x-info.txt": ["Frez płaski D6 T2: …", "…"]},
                        gl=["x-3d.png"]),
    "machining3d-warning": dict(scenario="machining3d", script="shallow-surface.js",
                                files={"x.png": None, "x-okno.png": None, "x-info.txt": ["⚠︎ …"]}),
    "part-without-extrusions": dict(scenario="part", project="crlf-edit.cb", files={"x.png": None},
                                    absent_stem=["-3d.png", "-info.txt"]),
    "machining3d-without-model": dict(scenario="machining3d", project="crlf-edit.cb",
                                      files={"x.png": None}, absent_stem=["-okno.png", "-3d.png", "-info.txt"]),
    "vcarve": dict(scenario="vcarve", files={"x.png": None}, gl=["x-3d.png"]),
}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def compare(name, text, expected):
    if text.endswith("\n"):
        fail(f"{name} ends with a line feed")
    lines = text.split("\n") if text else []
    if expected and expected[-1] == "…":
        expected = expected[:-1]
        if len(lines) < len(expected):
            fail(f"{name}: {len(lines)} lines, at least {len(expected)} expected:\n{text}")
        lines = lines[:len(expected)]
    elif len(lines) != len(expected):
        fail(f"{name}: {len(lines)} lines, {len(expected)} expected:\n{text}")
    for got, want in zip(lines, expected):
        if len(want) > 1 and want.endswith("…"):
            if not got.startswith(want[:-1]):
                fail(f"{name}: line {got!r} does not start with {want[:-1]!r}")
        elif got != want:
            fail(f"{name}: line {got!r}, expected {want!r}")


def main():
    program, output, fixtures, case_name = sys.argv[1:5]
    case = CASES[case_name]
    folder = os.path.join(output, case_name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    home = tempfile.mkdtemp(prefix="quorvane-ui-capture-")
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("TESSMO_", "QUORVANE_"))}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
        gl = bool(env.get("DISPLAY"))
        if not gl:
            env["QT_QPA_PLATFORM"] = "offscreen"
        else:
            env.pop("QT_QPA_PLATFORM", None)
        env["TESSMO_UI_STATE"] = case["scenario"]
        # The reports are compared in Polish, whatever the language of the machine that runs the tests.
        env["LANGUAGE"] = "pl"
        env.update(case.get("env", {}))
        png = os.path.join(folder, "x.png")
        if case.get("png", True):
            env["TESSMO_UI_PNG"] = png
        arguments = [program]
        if case.get("script"):
            # The project is built by the program's own script mode from an example script.
            # The fixtures' own scripts first, then the example scripts of the resources.
            script = os.path.join(fixtures, case["script"])
            if not os.path.exists(script):
                script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Skrypty",
                                      case["script"])
            project = os.path.join(home, "projekt.cb")
            made = subprocess.run([program, "--run-script", script, project],
                                  env=env, capture_output=True, text=True, cwd=home)
            if made.returncode != 0:
                fail("the example project was not built: " + made.stderr)
            arguments.append(project)
        if case.get("project"):
            project = os.path.join(home, case["project"])
            shutil.copyfile(os.path.join(fixtures, case["project"]), project)
            arguments.append(project)
        started = time.monotonic()
        process = subprocess.Popen(arguments, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   cwd=home, text=True)
        if not case.get("png", True):
            # Without a capture path the run stays open and writes nothing.
            time.sleep(2.5)
            still_running = process.poll() is None
            process.kill()
            process.communicate()
            if not still_running:
                fail("the run without a capture path ended by itself")
            if os.listdir(folder):
                fail(f"files written without a capture path: {os.listdir(folder)}")
            print(f"PASS {case_name} (stayed open, wrote nothing)")
            return
        try:
            # Past the run's own deadline of five minutes.
            out, err = process.communicate(timeout=400)
        except subprocess.TimeoutExpired:
            process.kill()
            fail("the run did not end within 400 s")
        seconds = time.monotonic() - started
        if process.returncode != 0:
            fail(f"exit status {process.returncode}\n{err}")
        if case.get("stdout_free") and "extrude hook" in out:
            fail("extrude hook reported: " + out)
        for file, expected in case.get("files", {}).items():
            path = os.path.join(folder, file)
            if not os.path.exists(path):
                fail(f"{file} missing; written: {sorted(os.listdir(folder))}")
            if expected is None:
                if os.path.getsize(path) == 0:
                    fail(f"{file} is empty")
                continue
            with open(path, encoding="utf-8") as f:
                compare(file, f.read(), expected)
        for suffix in case.get("absent", []):
            if os.path.exists(png + suffix):
                fail(f"x.png{suffix} written")
        for suffix in case.get("absent_stem", []):
            if os.path.exists(os.path.join(folder, "x" + suffix)):
                fail(f"x{suffix} written")
        for file in case.get("gl", []):
            present = os.path.exists(os.path.join(folder, file))
            if gl and not present:
                fail(f"{file} missing under a display server")
            if not gl and present:
                fail(f"{file} written without OpenGL")
        with open(png, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail("x.png is not a PNG")
        print(f"PASS {case_name} in {seconds:.1f} s")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()

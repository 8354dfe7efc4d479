#!/usr/bin/env python3
"""The Debian package, installed and started as a user would start it.

Makes the package from the build folder with CPack, checks what it holds and what it depends on,
unpacks it into a temporary root, and starts the installed program headless with a temporary
HOME in picker mode (no splash, no API port, so it can run beside another copy). The program must
find its own files in the share folder, create the catalogue and the start-up log in the user's
data folder, get to the end of its start ("Главное окно подготовлено"), and write nothing into the
installed tree. Then it is stopped.

Usage: installed_program.py BUILD_DIR APP_ID
"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

START_SECONDS = 120
WINDOW_PREPARED = "Главное окно подготовлено"
# Libraries the program links: dpkg-shlibdeps must have named their packages.
LINKED = ["libqt6widgets6", "libqt6sql6", "libqt6pdfwidgets6", "libsqlite3-0", "libzip4",
          "libpugixml1v5", "libpq5"]
# Loaded at run time, so named by hand: the window's platform plugins and Qt's Russian texts.
PLUGINS = ["qt6-qpa-plugins", "qt6-translations-l10n"]


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def files_under(root):
    out = {}
    for path in root.rglob("*"):
        if path.is_file() or path.is_symlink():
            st = path.lstat()
            out[str(path.relative_to(root))] = (st.st_size, st.st_mtime_ns)
    return out


def make_package(build, work):
    out = work / "package"
    run = subprocess.run(["cpack", "-G", "DEB", "-B", str(out), "--config",
                          str(build / "CPackConfig.cmake")], capture_output=True, text=True)
    if run.returncode != 0:
        fail("cpack failed:\n" + run.stdout + run.stderr)
    debs = sorted(out.glob("veltara_*.deb"))
    if len(debs) != 1:
        fail(f"expected one package in {out}, found {debs}")
    return debs[0]


def check_control(deb):
    fields = {}
    for name in ("Package", "Version", "Depends", "Recommends"):
        fields[name] = subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True,
                                      text=True, check=True).stdout.strip()
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    missing = [p for p in LINKED + PLUGINS if p not in depends]
    if missing:
        fail(f"Depends lacks {missing}: {fields['Depends']}")
    print("package:", deb.name, "| Depends:", fields["Depends"])


def check_tree(root, app_id):
    expected = [
        "usr/bin/veltara",
        "usr/share/veltara/installed",
        "usr/share/veltara/sql/schema.sqlite.sql",
        "usr/share/veltara/sql/schema.sql",
        "usr/share/veltara/data/seed.json",
        f"usr/share/applications/{app_id}.desktop",
        f"usr/share/metainfo/{app_id}.metainfo.xml",
        f"usr/share/icons/hicolor/scalable/apps/{app_id}.svg",
        f"usr/share/icons/hicolor/48x48/apps/{app_id}.png",
        f"usr/share/icons/hicolor/256x256/apps/{app_id}.png",
        "usr/share/doc/veltara/copyright",
    ]
    missing = [f for f in expected if not (root / f).is_file()]
    if missing:
        fail(f"the package lacks {missing}")
    desktop = root / f"usr/share/applications/{app_id}.desktop"
    metainfo = root / f"usr/share/metainfo/{app_id}.metainfo.xml"
    for command in (["desktop-file-validate", str(desktop)],
                    ["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)]):
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            fail(" ".join(command) + " failed:\n" + run.stdout + run.stderr)
    # The program in the menu must be the one installed.
    if "\nExec=veltara\n" not in desktop.read_text(encoding="utf-8"):
        fail("the desktop entry does not start veltara")


def start_installed(root, work):
    home = work / "home"
    home.mkdir()
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=str(home), QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
    data = home / ".local/share/veltara"
    log = data / "startup.log"
    before = files_under(root)
    out = work / "answer.json"
    with open(work / "program.out", "wb") as output:
        program = subprocess.Popen([str(root / "usr/bin/veltara"), "--select-box-json", str(out)],
                                   cwd=str(work), env=env, stdout=output, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + START_SECONDS
        lines = []
        while time.monotonic() < deadline and program.poll() is None:
            if log.exists():
                lines = log.read_bytes().decode("utf-8-sig").split("\r\n")
                if lines and lines[-1] == "" and lines[-2:-1] == [WINDOW_PREPARED]:
                    break
            time.sleep(0.2)
        else:
            output_text = (work / "program.out").read_text(errors="replace")
            fail(f"the installed program did not get to the end of its start "
                 f"(exit {program.poll()}); log {lines}; output:\n{output_text}")
        catalogue = data / "data/Veltara.db"
        if not catalogue.is_file() or catalogue.stat().st_size == 0:
            fail(f"no catalogue in the user's data folder: {sorted(files_under(home))}")
        with open(catalogue, "rb") as f:
            if f.read(16) != b"SQLite format 3\x00":
                fail(f"{catalogue} is no SQLite file")
        written = {k: v for k, v in files_under(root).items() if before.get(k) != v}
        if written:
            fail(f"the program wrote into the installed tree: {sorted(written)}")
        if out.exists():
            fail("picker output written without a pick")
        print("started:", " | ".join(l for l in lines if l))
        print("user's data folder:", sorted(files_under(data)))
    finally:
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(15)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    app_id = sys.argv[2]
    for tool in ("cpack", "dpkg-deb", "appstreamcli", "desktop-file-validate"):
        if shutil.which(tool) is None:
            fail(f"{tool} is not installed (make deps installs it)")
    with tempfile.TemporaryDirectory(prefix="veltara-install-") as tmp:
        work = pathlib.Path(tmp)
        deb = make_package(build, work)
        check_control(deb)
        root = work / "root"
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        check_tree(root, app_id)
        start_installed(root, work)
    print("installed program: ok")


if __name__ == "__main__":
    main()

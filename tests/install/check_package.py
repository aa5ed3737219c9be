#!/usr/bin/env python3
"""The Debian package, built by scripts/package.sh into a scratch folder:
its files unpacked with dpkg-deb -x into a throwaway root and checked (the
engine, the conffile, the plugin file and logo, the manual page, the
documents, the control fields), and lintian's verdict (no error).

Run as root (CI) it also installs the real package with apt-get, plays a
short game under the real xboard, headless, started from the engine menu's
command (the plugin file's), and checks that xboard's saved settings list
the engine among its installed ones; the package is purged afterwards,
whatever happened.

Usage: check_package.py SOURCE_DIR SHARED_DIR
Exit status 77 (skipped) when dpkg-deb or dpkg-shlibdeps is missing."""
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import manpage  # noqa: E402

SKIP = 77
PLUGINS = "/usr/share/games/plugins"
EXPECTED_FILES = {
    "./usr/games/vendolino",
    "./usr/share/man/man6/vendolino.6.gz",
    "./etc/vendolino/vendolino.ini",
    "./usr/share/doc/vendolino/README.md",
    "./usr/share/doc/vendolino/changelog.Debian.gz",
    "./usr/share/doc/vendolino/copyright",
    "./usr/share/games/plugins/xboard/vendolino.eng",
    "./usr/share/games/plugins/logos/vendolino.png",
}

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def run(cmd, **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.STDOUT)
    return subprocess.run(cmd, text=True, **kw)


def confined_env(**extra):
    """The engine's environment with no user's or system's settings."""
    env = dict(os.environ, VENDOLINO_CONFIG_DIRS="", VENDOLINO_FALLBACK_BOOK="")
    env.update(extra)
    return env


def build(source, scratch):
    jobs = os.environ.get("VENDOLINO_PACKAGE_JOBS", "2")
    r = run([os.path.join(source, "scripts", "package.sh"), os.path.join(scratch, "build")],
            env=dict(os.environ, VENDOLINO_JOBS=jobs))
    debs = [l for l in r.stdout.splitlines() if l.endswith(".deb")]
    if not check(r.returncode == 0 and len(debs) == 1, "scripts/package.sh makes one package"):
        print(r.stdout[-3000:])
        return None
    return debs[0]


def check_contents(deb, source, scratch):
    root = os.path.join(scratch, "root")
    check(run(["dpkg-deb", "-x", deb, root]).returncode == 0, "dpkg-deb -x unpacks the package")
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    files = {l.split()[-1] for l in listing if not l.startswith("d")}
    check(files == EXPECTED_FILES, "the package holds exactly its files: %s" %
          sorted(files ^ EXPECTED_FILES))
    check(all(l.split()[1] == "root/root" for l in listing), "every file is owned by root")

    # control fields
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
        m = re.match(r"^(\S+): (.*)$", line)
        if m:
            fields[m.group(1)] = m.group(2)
    engine = os.path.join(root, "usr/games/vendolino")
    version = run([engine, "--version"]).stdout.strip()
    upstream = fields.get("Version", "").split("-")[0]
    check(version == "vendolino " + upstream, "the package's version %s is the engine's (%s)" %
          (fields.get("Version"), version))
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    check(os.path.basename(deb) == "vendolino_%s_%s.deb" % (fields.get("Version"), arch),
          "the file is named vendolino_<version>_<arch>.deb: " + os.path.basename(deb))
    depends = fields.get("Depends", "")
    check(re.search(r"\blibc6 \(>= [\d.]+\)", depends) and "libstdc++6" in depends,
          "the dependencies are computed from the engine's libraries: " + depends)
    check(fields.get("Recommends") == "gnuchess-book", "Recommends: gnuchess-book")
    check(fields.get("Section") == "games", "Section: games")

    control = os.path.join(scratch, "control")
    run(["dpkg-deb", "-e", deb, control])
    conffiles = open(os.path.join(control, "conffiles")).read().split() \
        if os.path.exists(os.path.join(control, "conffiles")) else []
    check(conffiles == ["/etc/vendolino/vendolino.ini"],
          "/etc/vendolino/vendolino.ini is the one conffile: %s" % conffiles)
    shipped = open(os.path.join(source, "vendolino.ini")).read()
    check(open(os.path.join(root, "etc/vendolino/vendolino.ini")).read() == shipped,
          "the conffile is the commented vendolino.ini")

    # The unpacked engine, started from another folder with the packaged
    # folder as its settings folder, reads the conffile.
    work = os.path.join(scratch, "work")
    os.makedirs(work)
    r = run([engine], input="uci\nquit\n", cwd=work, timeout=60,
            env=confined_env(VENDOLINO_CONFIG_DIRS=os.path.join(root, "etc/vendolino")))
    check(r.returncode == 0 and "#DEBUG settings: %s/etc/vendolino/vendolino.ini\n" % root in r.stdout
          and "uciok" in r.stdout, "the unpacked engine reads the packaged settings")

    # xboard's plugin file, in the format the installed ones use: the format
    # version line (the same as the installed engines' first line), the command (found on the PATH: /usr/games), the variants
    plugin = open(os.path.join(root, "usr/share/games/plugins/xboard/vendolino.eng")).read()
    lines = plugin.splitlines()
    check(len(lines) == 3 and lines[0].startswith("plugin ") and lines[0].endswith(" 0.0") and lines[1] == "vendolino" and
          "chess" in lines[2].split(",") and plugin.endswith("\n"),
          "the plugin file names the engine's command and variants: %r" % plugin)
    peers = [f for f in os.listdir(os.path.join(PLUGINS, "xboard"))] \
        if os.path.isdir(os.path.join(PLUGINS, "xboard")) else []
    for peer in peers:
        if peer.endswith(".eng") and peer != "vendolino.eng":
            first = open(os.path.join(PLUGINS, "xboard", peer)).readline().rstrip("\n")
            check(first == lines[0], "the format line is the installed %s's: %r" % (peer, first))

    png = open(os.path.join(root, "usr/share/games/plugins/logos/vendolino.png"), "rb").read()
    width, height = struct.unpack(">II", png[16:24]) if len(png) > 24 else (0, 0)
    check(png[:8] == b"\x89PNG\r\n\x1a\n" and (width, height) == (130, 66),
          "the logo is a 130x66 PNG (%dx%d)" % (width, height))

    # the manual page: gzip -9n (no name, no time), in step with the engine
    raw = open(os.path.join(root, "usr/share/man/man6/vendolino.6.gz"), "rb").read()
    flags, mtime = raw[3], struct.unpack("<I", raw[4:8])[0]
    check(raw[:2] == b"\x1f\x8b" and not flags & 0x08 and mtime == 0 and raw[8] == 2,
          "the manual page is compressed with gzip -9n")
    page = gzip.decompress(raw).decode()
    check(page == open(os.path.join(source, "docs/vendolino.6")).read(),
          "the packaged manual page is docs/vendolino.6")
    manpage.check(engine, page, lambda m: check(False, m))

    doc = os.path.join(root, "usr/share/doc/vendolino")
    copyright_text = open(os.path.join(doc, "copyright")).read()
    licence = open(os.path.join(source, "LICENSE")).read()
    body = licence.split("\n\n", 2)[2].strip()  # after the title and the copyright line
    stanza = copyright_text.split("License: Expat\n", 1)[-1]
    unfolded = "\n".join("" if l == " ." else l[1:] for l in stanza.rstrip("\n").split("\n"))
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is in the machine-readable format")
    check(unfolded.strip() == body, "the copyright file holds the LICENSE's text")
    changelog = gzip.decompress(open(os.path.join(doc, "changelog.Debian.gz"), "rb").read()).decode()
    check(changelog.startswith("vendolino (%s) " % fields.get("Version")),
          "the changelog's latest entry is the package's version")
    check(open(os.path.join(doc, "README.md")).read() ==
          open(os.path.join(source, "README.md")).read(), "the README is the source's")


def check_lintian(deb):
    if not shutil.which("lintian"):
        print("SKIP lintian is not installed (scripts/deps.sh test installs it)")
        return
    r = run(["lintian", "--pedantic", deb])
    print(r.stdout.strip())
    errors = [l for l in r.stdout.splitlines() if l.startswith("E:")]
    check(not errors, "lintian reports no error")


def apt_get(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for _ in range(12):
        r = run(["apt-get", "-y", "-qq"] + list(args), env=env)
        if r.returncode == 0 or "lock" not in r.stdout:
            return r
        time.sleep(10)  # another install holds dpkg's lock
    return r


def check_installed(deb, shared, scratch):
    match = os.path.join(shared, "tools", "match.py")
    r = apt_get("install", "--no-install-recommends", deb)
    if not check(r.returncode == 0, "apt-get install ./" + os.path.basename(deb)):
        print(r.stdout[-3000:])
        return
    status = run(["dpkg-query", "-W", "-f=${Conffiles}", "vendolino"]).stdout
    check("/etc/vendolino/vendolino.ini" in status, "dpkg keeps /etc/vendolino/vendolino.ini as a conffile")
    man = run(["man", "-P", "cat", "6", "vendolino"], env=dict(os.environ, MANWIDTH="80"))
    check(man.returncode == 0 and "VENDOLINO(6)" in man.stdout, "man 6 vendolino shows the page")

    # From a folder without settings, with no user's file, the system's is read.
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items()
           if k not in ("VENDOLINO_CONFIG_DIRS", "XDG_CONFIG_HOME", "VENDOLINO_FALLBACK_BOOK")}
    env["HOME"] = home
    r = run(["/usr/games/vendolino"], input="quit\n", cwd=home, env=env, timeout=60)
    check("#DEBUG settings: /etc/vendolino/vendolino.ini\n" in r.stdout,
          "the installed engine reads /etc/vendolino/vendolino.ini from any folder")

    if not os.path.exists(match) or not shutil.which("xboard", path="/usr/games:" + os.environ["PATH"]) \
            or not shutil.which("Xvfb") or not os.path.exists("/usr/games/fairymax"):
        check(not os.environ.get("CI") == "true", "xboard, Xvfb, fairymax and match.py are there")
        print("SKIP the game under xboard: xboard, Xvfb, fairymax or the shared match.py is missing")
        return
    command = open(os.path.join(PLUGINS, "xboard", "vendolino.eng")).read().splitlines()[1]
    for attempt in (1, 2):
        out = os.path.join(scratch, "match%d" % attempt)
        # match.py gives xboard (and the engine) the home out/home: the
        # user's settings there keep the tables small. xboard saves its
        # settings on exit, with the engines its menu lists.
        conf = os.path.join(out, "home", ".config", "vendolino")
        os.makedirs(conf)
        with open(os.path.join(conf, "vendolino.ini"), "w") as f:
            f.write("[ENGINE]\nHashSize=16\nPawnHashSize=1\n[TABLEBASE]\nSyzygy=0\n")
        # xboard takes ~ from the password file, not from HOME: its settings
        # are saved into the scratch folder by name, never into the user's.
        saved = os.path.join(scratch, "xboardrc%d" % attempt)
        engine_dir = os.path.join(scratch, "engine%d" % attempt)
        os.makedirs(engine_dir)
        r = run([sys.executable, match, "-n", "1", "--tc", "20+0.2", "--engine-dir", engine_dir,
                 "--out", out, "--timeout", "300", "--xboard-arg=-saveSettingsOnExit",
                 "--xboard-arg=true", "--xboard-arg=-saveSettingsFile", "--xboard-arg=" + saved,
                 command, "fairymax"], env=env, timeout=400)
        summary = json.load(open(os.path.join(out, "summary.json"))) \
            if os.path.exists(os.path.join(out, "summary.json")) else {}
        crashes = summary.get("crashes", {})
        if crashes.get("peer") and not crashes.get("engine") and attempt == 1:
            print("fairymax crashed: the game is played once more")
            continue
        break
    print(r.stdout[-2000:])
    check(summary.get("games_played") == 1, "a game from the menu's command reached its end")
    check(crashes.get("engine") == [], "the engine did not crash: %s" % crashes.get("engine"))
    check(summary.get("illegal_move_forfeits", {}).get("engine") == 0,
          "the engine played no illegal move")
    settings = open(saved).read() if os.path.exists(saved) else ""
    names = re.search(r"-firstChessProgramNames \{(.*?)\}", settings, re.S)
    check(names is not None and re.search(r"^\"?vendolino\b", names.group(1), re.M),
          "xboard's menu lists vendolino among its engines (the settings it saved)")
    debug = os.path.join(out, "xboard.debug")
    log = open(debug, errors="replace").read() if os.path.exists(debug) else ""
    check("#DEBUG settings: %s/vendolino.ini" % conf in log,
          "the engine under xboard read the user's settings from its own folder")


def main():
    source, shared = sys.argv[1], sys.argv[2]
    for tool in ("dpkg-deb", "dpkg-shlibdeps", "cpack"):
        if not shutil.which(tool):
            print("SKIP %s is missing: no package can be made or unpacked here" % tool)
            return SKIP
    scratch = tempfile.mkdtemp(prefix="vendolino-package-")
    try:
        deb = build(source, scratch)
        if deb:
            check_contents(deb, source, scratch)
            check_lintian(deb)
            if os.geteuid() == 0 and shutil.which("apt-get"):
                try:
                    check_installed(deb, shared, scratch)
                finally:
                    r = apt_get("purge", "vendolino")
                    check(r.returncode == 0 and not os.path.exists("/etc/vendolino") and
                          not os.path.exists("/usr/games/vendolino"),
                          "apt-get purge vendolino removes it, the conffile with it")
            else:
                print("SKIP installing the package: not root")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""The manual page against the engine itself: what --help, the uci answer
and the protover 2 answer offer, each in its section of the page as an
item of its own; and groff renders the page without a warning."""
import os
import re
import shutil
import subprocess
import tempfile

SMALL_INI = "[ENGINE]\nHashSize=4\nPawnHashSize=1\n[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n"


def engine_answers(binary, env=None):
    """(--help text, uci option names, xboard feature option names)."""
    env = dict(os.environ if env is None else env, VENDOLINO_CONFIG_DIRS="",
               VENDOLINO_FALLBACK_BOOK="")
    work = tempfile.mkdtemp(prefix="vendolino-man-")
    try:
        with open(os.path.join(work, "vendolino.ini"), "w") as f:
            f.write(SMALL_INI)

        def run(args, text=""):
            return subprocess.run([os.path.abspath(binary)] + args, input=text, cwd=work, env=env, timeout=60,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        usage = run(["--help"])
        uci = re.findall(r"^option name (.+?) type ", run([], "uci\nquit\n"), re.M)
        xb = re.findall(r'option="([^"]+?) -\w+', run([], "xboard\nprotover 2\nquit\n"))
    finally:
        shutil.rmtree(work)
    return usage, uci, xb


def help_items(usage):
    """The words --help offers: the arguments of its usage line and the
    first word of each indented item."""
    first = usage.splitlines()[0]
    items = re.findall(r"[-\w]+", first[first.index("[") :]) if "[" in first else []
    items += re.findall(r"^  (\S+)  ", usage, re.M)
    return sorted(set(items))


def sections(roff):
    """Section title -> the item names in it (.B and .TP tags, roff escapes
    resolved)."""
    out, current = {}, None
    for line in roff.splitlines():
        plain = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\(aq", "'")
        m = re.match(r'\.SH\s+"?([^"]+)"?$', plain)
        if m:
            current = m.group(1).strip()
            out[current] = set()
            continue
        m = re.match(r"\.(?:B|BR|IR|RB|I)\s+(.+)$", plain)
        if m and current:
            text = m.group(1)
            out[current].add(text.strip())
            out[current].update(w.strip('"') for w in text.split())
    return out


def check(binary, roff_text, fail):
    """Calls fail(message) for every mismatch."""
    usage, uci, xb = engine_answers(binary)
    if not uci:
        fail("the engine offered no UCI options")
    if not xb:
        fail("the engine offered no xboard feature options")
    sec = sections(roff_text)
    for need in ("NAME", "SYNOPSIS", "OPTIONS", "THE FIRST PROMPT", "PROTOCOLS", "UCI OPTIONS",
                 "XBOARD OPTIONS", "SETTINGS FILE", "FILES", "ENVIRONMENT"):
        if need not in sec:
            fail("the manual page has no section " + need)
    command_line = sec.get("OPTIONS", set()) | sec.get("THE FIRST PROMPT", set())
    for item in help_items(usage):
        if item not in command_line:
            fail("--help offers %s, the manual page's OPTIONS and first prompt do not" % item)
    for name in uci:
        if name not in sec.get("UCI OPTIONS", set()):
            fail("the UCI option %r is not an item of UCI OPTIONS" % name)
    for name in xb:
        if name not in sec.get("XBOARD OPTIONS", set()):
            fail("the xboard option %r is not an item of XBOARD OPTIONS" % name)
    for var in ("RTBWDIR", "RTBZDIR", "XDG_CONFIG_HOME", "HOME", "VENDOLINO_CONFIG_DIRS",
                "VENDOLINO_FALLBACK_BOOK"):
        if var not in sec.get("ENVIRONMENT", set()):
            fail("the environment variable %s is not an item of ENVIRONMENT" % var)
    for path in ("/etc/vendolino/vendolino.ini", "~/.config/vendolino/vendolino.ini"):
        if path not in sec.get("FILES", set()):
            fail("the file %s is not an item of FILES" % path)
    # the search order as --help gives it
    for folder in ("$XDG_CONFIG_HOME/vendolino", "~/.config/vendolino", "/etc/vendolino"):
        if folder not in usage:
            fail("--help does not name the settings folder " + folder)
    if shutil.which("groff"):
        r = subprocess.run(["groff", "-man", "-ww", "-z"], input=roff_text, text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0 or r.stdout.strip():
            fail("groff warns about the manual page:\n" + r.stdout)
    else:
        print("groff is missing: the page's rendering is not checked")

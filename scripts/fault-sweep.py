#!/usr/bin/python3
"""Fault sweep: the full five-test console run, once per Invoke position of a clean run and
per fault kind, each in a fresh prefix (the server registered behind the fault-injecting
module, drive_c/Donnees created) and a fresh working directory.

Every run must finish (no crash, no hang, no sanitizer report), report the broken test with
the class and message the client gives for that fault, run the other tests normally, write
"Diagnostics.txt" with one line per call, and leave no live object in either module (the
unload report the fault module writes into the prefix). The log must also show the fault:
the calls before it logged as in the clean run, the broken call's line carrying the faulted
HRESULT in that operation's own format. Every workbook file left in the prefix must be whole
(read back with xlrd).

Two kinds of run are swept: a first run (no workbook file yet, so the first test saves one)
and a second run (the file an earlier clean run saved is there, so every test opens a new
workbook based on it, and the file must come out of the run byte for byte as it went in).

Rule for the other tests: those before the broken test pass; those after it pass as well,
except after `disconnected`, where every later test legitimately ends in a [SETUP] error with
HResult = 80010108 (the server is gone for the rest of the process). A test that takes the
other workbook path because a failed first SaveAs left no file still has to pass.

No test may leave an object alive (the runner's check after each test, in both reports), except
under `keep`: the module keeps one reference on the object the broken call answered (or the
one it was made on), and the broken test must then be reported as leaking exactly that one
object, named by its kind, while the others pass; the object is still alive when the process
ends, and only it.

  fault-sweep.py                        every kind, build/release; then the short form in
                                        build/sanitize when that build exists
  fault-sweep.py --kinds exception --runs first
                                        the short form (ctest runs it with explicit paths)
"""

import argparse
import concurrent.futures
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

KINDS = ["hresult", "exception", "wrongkind-bstr", "null", "empty", "disconnected", "keep"]
SHORT_KIND = "exception"

# DISPIDs whose results the client uses (the others' results are discarded or absent).
DISPID_ADD = 181
# Value reads by the target type the client converts them to; Value (6) is compared as a variant.
VALUE_TARGETS = {99: "Int64", 104: "Int64", 96: "Boolean", 242: "Double", 272: "Double"}
DISPID_VALUE = 6

EXTERNAL = 'External software raised an exception, HResult = "80020009", Exception SCode = "{}"'
CAST = "Could not convert variant of type ({}) into type ({})"
NOT_ASSIGNED = "Automation object not assigned (DispID={})"
UNHANDLED = "unknown and unhandled result from GetProperty"
INVALID_CAST = "Invalid variant type cast"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer")
OUTCOMES = ["survived", "crash", "hang", "sanitizer", "bad-report", "no-unload-report", "not-injected", "wrong-broken-test",
            "wrong-other-test", "leaked", "exit-status", "diagnostics", "wrong-log-line", "damaged-file",
            "objects-left"]
FAULT_HRESULTS = {"hresult": 0x80004005, "exception": 0x80020009, "disconnected": 0x80010108}
HRESULT_FIELD = re.compile(r"HResult =(-?[0-9A-F]+)")

try:
    import xlrd
except ImportError:  # Debian's python3-xlrd, in scripts/packages.txt
    xlrd = None


@dataclasses.dataclass
class Programs:
    console: Path
    server: Path
    wrapper: Path
    regsvr: Path


@dataclasses.dataclass
class Expected:
    """One test's expected end: status "pass", "leak" (of one object named by its kind), or
    "error"/"failure" with class and message (message None: any message; prefixes [SETUP] and
    [TEARDOWN] are accepted)."""
    status: str
    kind: str = ""
    message: str | None = None

    def matches(self, result):
        if self.status == "pass" or result["status"] == "pass":
            return result["status"] == self.status
        if self.status == "leak":
            # One object, named by its kind (so the listing reached the runner through the
            # fault module), not a module that could only say it is in use.
            return (result["status"] == "leak" and result["message"] == self.message and
                    bool(re.fullmatch(r"[A-Za-z]+( from .+)?, [0-9]+ references?", result["leak"])))
        if result["status"] != self.status or result["type"] != self.kind:
            return False
        if self.message is None:
            return bool(result["message"])
        return result["message"] in (self.message, "[SETUP] " + self.message,
                                     "[TEARDOWN] " + self.message)

    def __str__(self):
        if self.status == "pass":
            return "pass"
        return f"{self.status} {self.kind} {self.message or '<its assertion>'}"


PASS = Expected("pass")


# ---------------------------------------------------------------- one run

def parse_report(text):
    values, calls = {}, []
    for line in text.splitlines():
        if line.startswith("call="):
            calls.append(dict(word.split("=", 1) for word in line.split()))
        elif "=" in line:
            key, value = line.split("=", 1)
            values.setdefault(key, []).append(value)
    return {key: value if key == "instance" else value[-1] for key, value in values.items()}, calls


LEAK_NOTE = re.compile(r"also leaked [0-9]+ objects?: (.*)$", re.M)


def parse_junit(path):
    """Records of name, status (pass, failure, error or leak), type, message, and "leak": what
    the test left alive ("" for nothing)."""
    results = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        result = {"name": case.get("name"), "status": "pass", "type": "", "message": "", "leak": ""}
        for status in ("failure", "error"):
            element = case.find(status)
            if element is None:
                continue
            result.update(status=status, type=element.get("type", ""), message=element.get("message", ""))
            text = element.text or ""
            if status == "failure" and result["type"] == "Leak":
                result.update(status="leak", leak="; ".join(line.strip() for line in text.splitlines()[1:]))
            elif LEAK_NOTE.search(text):
                result["leak"] = LEAK_NOTE.search(text).group(1)
        results.append(result)
    return results


def parse_xml_report(path):
    """The framework's own XML report, read into the same records as the JUnit one."""
    statuses = {"Passed": "pass", "Failed": "failure", "Error": "error", "Leaked": "leak"}
    results = []
    for test in ElementTree.parse(path).getroot().iter("Test"):
        leaks = test.find("Leaks")
        result = {"name": test.get("Name"), "status": statuses.get(test.get("Result"), "?"),
                  "type": test.findtext("ExceptionClass", ""),
                  "message": test.findtext("ExceptionMessage", ""),
                  "leak": "; ".join(leak.text or "" for leak in leaks) if leaks is not None else ""}
        if result["status"] == "leak":
            count = int(leaks.get("Count")) if leaks is not None else 0
            result.update(type="Leak", message=f"leaked {count} object" + ("" if count == 1 else "s"))
        results.append(result)
    return results


def run_console(programs, kind, call, timeout, keep=False, seed=None):
    """Runs the console once with the fault planned; returns what a check needs. seed: the
    bytes of a workbook file to find at "c:\\Donnees\\test.xls" when the run starts."""
    work = Path(tempfile.mkdtemp(prefix="quillmark-sweep-"))
    try:
        prefix, cwd = work / "prefix", work / "cwd"
        (prefix / "drive_c" / "Donnees").mkdir(parents=True)
        cwd.mkdir()
        workbook = prefix / "drive_c" / "Donnees" / "test.xls"
        if seed is not None:
            workbook.write_bytes(seed)
        env = dict(os.environ, QUILLMARK_PREFIX=str(prefix), QUILLMARK_DIAGNOSTICS="1")
        for module in (programs.server, programs.wrapper):
            registered = subprocess.run([str(programs.regsvr), str(module)], env=env,
                                        capture_output=True, text=True, timeout=timeout)
            if registered.returncode != 0:
                raise RuntimeError(f"registering {module} failed: {registered.stdout}{registered.stderr}")
        plans = list(prefix.glob("registry/clsid/*/FaultPlan"))
        if len(plans) != 1:
            raise RuntimeError("the fault module wrote no plan at registration")
        with open(plans[0], "a", encoding="ascii") as plan:
            plan.write(f"kind={kind}\ncall={call}\n")

        run = {"kind": kind, "call": call, "hang": False, "returncode": None, "stderr": "",
               "junit": None, "diagnostics": None, "report": None, "calls": [], "workbooks": "",
               "workbook": None, "seed": seed}
        try:
            # Odd positions report in JUnit form, even ones in the framework's own XML, so both
            # writers meet every fault's message.
            report_format = "junit" if call % 2 else "xml"
            finished = subprocess.run([str(programs.console), f"--format={report_format}", "--output=report.xml"],
                                      cwd=cwd, env=env, capture_output=True, text=True,
                                      errors="replace", timeout=timeout, stdin=subprocess.DEVNULL)
            run["returncode"], run["stderr"] = finished.returncode, finished.stderr
        except subprocess.TimeoutExpired as expired:
            run["hang"] = True
            run["stderr"] = expired.stderr.decode(errors="replace") if isinstance(expired.stderr, bytes) else (expired.stderr or "")
            return run
        if (cwd / "report.xml").exists():
            try:
                parse = parse_junit if report_format == "junit" else parse_xml_report
                run["junit"] = parse(cwd / "report.xml")
            except ElementTree.ParseError as error:
                run["junit"] = None
                run["bad_report"] = str(error)
        if (cwd / "Diagnostics.txt").exists():
            run["diagnostics"] = (cwd / "Diagnostics.txt").read_bytes()
        run["workbooks"] = check_workbooks(prefix)
        run["workbook"] = workbook.read_bytes() if workbook.exists() else None
        report = plans[0].parent / "FaultReport"
        if report.exists():
            run["report"], run["calls"] = parse_report(report.read_text(encoding="ascii"))
        return run
    finally:
        if keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def check_workbooks(prefix):
    """"" when every .xls file under the prefix's drives reads back whole, else what failed."""
    if xlrd is None:
        return ""
    for path in sorted(prefix.glob("drive_*/**/*.xls")):
        try:
            book = xlrd.open_workbook(str(path))
            if not book.sheet_names():
                return f"{path.name}: no sheet"
        except Exception as error:  # xlrd raises several kinds for a damaged file
            return f"{path.relative_to(prefix)}: {error}"
    return ""


# ---------------------------------------------------------------- the clean run

@dataclasses.dataclass
class CleanRun:
    tests: list          # test names in run order
    lines: list          # Diagnostics.txt lines, one per call
    calls: list          # the unload report's call records
    instances: list      # calls made before each test's application object was created

    def test_of(self, call):
        """Index of the test whose application object the call belongs to."""
        index = 0
        for position, before in enumerate(self.instances):
            if before < call:
                index = position
        return index

    def next_use(self, call):
        """DISPID of the first later call, within the same test, on the object call gave out."""
        record = self.calls[call - 1]
        if record["new"] == "0":
            return None
        test = self.test_of(call)
        for later in self.calls[call:]:
            if self.test_of(int(later["call"])) != test:
                return None
            if later["object"] == record["new"]:
                return int(later["dispid"])
        return None


def diagnostics_lines(data):
    if not data:
        return []
    text = data.decode("utf-8", errors="replace")
    return text.split("\r\n")[:-1] if text.endswith("\r\n") else text.split("\r\n")


def clean_run(programs, timeout, seed=None):
    """The clean run, and the workbook file it left."""
    run = run_console(programs, "none", 0, timeout, seed=seed)
    problems = []
    if run["hang"] or run["returncode"] != 0:
        problems.append(f"exit status {run['returncode']} (hang: {run['hang']})")
    if not run["junit"] or any(result["status"] != "pass" for result in run["junit"]):
        problems.append(f"not every test passed: {run['junit']}")
    if run["report"] is None:
        problems.append("no unload report")
    elif objects_left(run["report"]):
        problems.append("objects left: " + objects_left(run["report"]))
    lines = diagnostics_lines(run["diagnostics"])
    if run["report"] is not None and len(lines) != int(run["report"]["calls"]):
        problems.append(f"{len(lines)} log lines for {run['report']['calls']} calls")
    if problems:
        raise SystemExit("fault-sweep: the clean run is not clean: " + "; ".join(problems) +
                         "\n" + run["stderr"][-4000:])
    instances = [int(value) for value in run["report"]["instance"]]
    return CleanRun([result["name"] for result in run["junit"]], lines, run["calls"], instances), run["workbook"]


# ---------------------------------------------------------------- expectations

def expected_for_broken_test(clean, kind, call):
    record = clean.calls[call - 1]
    line = clean.lines[call - 1]
    dispid = int(record["dispid"])
    if kind == "keep":
        return Expected("leak", "Leak", "leaked 1 object")
    if kind == "hresult":
        return Expected("error", "Exception", "HResult = 80004005")
    if kind == "disconnected":
        return Expected("error", "Exception", "HResult = 80010108")
    if kind == "exception":
        # Calls that pass no exception record show what the component's last record-passing
        # call left there: zero, as every earlier call succeeded.
        return Expected("error", "Exception",
                        EXTERNAL.format("800A03EC" if record["excepinfo"] == "1" else "00000000"))
    if record["result"] == "0":
        return PASS  # a replaced result cannot show on a call that asks for none
    name = {"wrongkind-bstr": "OleStr", "null": "Null", "empty": "Empty"}[kind]
    if line.startswith("InvokeHelper"):
        if dispid != DISPID_ADD:
            return PASS  # a put or a procedure: the result is discarded
        if kind == "empty":
            return not_assigned(clean, call)
        return Expected("error", "EVariantTypeCastError", CAST.format(name, "Dispatch"))
    if line.startswith("Function GetProperty"):
        if kind == "wrongkind-bstr":
            return Expected("error", "EVariantError", INVALID_CAST)
        if kind == "null" and dispid in VALUE_TARGETS:
            return Expected("error", "EVariantTypeCastError", CAST.format("Null", VALUE_TARGETS[dispid]))
        return Expected("failure", "EAssertionFailedError")  # read back as something else
    # The reads of an object, and CallFunctionDisp without arguments.
    if kind == "wrongkind-bstr":
        return Expected("error", "Exception", UNHANDLED)
    return not_assigned(clean, call)


def not_assigned(clean, call):
    """A null object is still wrapped; the wrapper's next use raises, or nothing uses it."""
    used_by = clean.next_use(call)
    return PASS if used_by is None else Expected("error", "Exception", NOT_ASSIGNED.format(used_by))


def expected_results(clean, kind, call):
    broken = clean.test_of(call)
    expected = []
    for index in range(len(clean.tests)):
        if index < broken:
            expected.append(PASS)
        elif index == broken:
            expected.append(expected_for_broken_test(clean, kind, call))
        elif kind == "disconnected":
            expected.append(Expected("error", "Exception", "[SETUP] HResult = 80010108"))
        else:
            expected.append(PASS)
    return expected


# ---------------------------------------------------------------- checking one run

def check(clean, run):
    """The outcome name and, unless survived, what went wrong."""
    if run["hang"]:
        return "hang", "no exit within the time limit"
    if run["returncode"] is not None and run["returncode"] < 0:
        return "crash", f"killed by signal {-run['returncode']}"
    marks = [mark for mark in SANITIZER_MARKS if mark in run["stderr"]]
    if marks:
        return "sanitizer", marks[0]
    if run.get("bad_report"):
        return "bad-report", "the JUnit report does not parse: " + run["bad_report"]
    if run["junit"] is None:
        return "crash", f"no report written (exit status {run['returncode']})"
    expected = expected_results(clean, run["kind"], run["call"])
    broken = clean.test_of(run["call"])
    results = run["junit"]
    if [result["name"] for result in results] != clean.tests:
        return "wrong-other-test", f"tests run: {[result['name'] for result in results]}"
    for index, (want, got) in enumerate(zip(expected, results)):
        if want.status != "leak" and got["leak"]:
            return "leaked", f"{got['name']} ({got['status']}) left alive: {got['leak']}"
        if not want.matches(got):
            outcome = "wrong-broken-test" if index == broken else "wrong-other-test"
            return outcome, (f"{got['name']}: expected {want}, got {got['status']} {got['type']} "
                             f"{got['message']} {got['leak']}")
    want_status = 0 if all(want.status == "pass" for want in expected) else 1
    if run["returncode"] != want_status:
        return "exit-status", f"exit status {run['returncode']}, expected {want_status}"
    if run["diagnostics"] is None:
        return "diagnostics", "no Diagnostics.txt"
    report = run["report"]
    if report is None:
        return "no-unload-report", "the fault module was not asked whether it may unload"
    deliverable = (run["kind"] in FAULT_HRESULTS or run["kind"] == "keep" or
                   clean.calls[run["call"] - 1]["result"] == "1")
    if report.get("fault-delivered") != ("1" if deliverable else "0"):
        return "not-injected", f"fault-delivered={report.get('fault-delivered')}"
    lines = diagnostics_lines(run["diagnostics"])
    if len(lines) != int(report["calls"]):
        return "diagnostics", f"{len(lines)} log lines for {report['calls']} calls"
    wrong_line = check_log(clean, run["kind"], run["call"], lines)
    if wrong_line:
        return "wrong-log-line", wrong_line
    if run["workbooks"]:
        return "damaged-file", run["workbooks"]
    if run["seed"] is not None and run["workbook"] != run["seed"]:
        return "damaged-file", "test.xls of the earlier run did not come out as it went in"
    left = objects_left(report)
    if run["kind"] == "keep":
        # The kept object, and nothing of the module's own.
        kept = "asked=1 live-wrappers=0 live-factories=0 server-locks=0 inner-can-unload=S_FALSE answer=S_FALSE"
        if left != kept:
            return "objects-left", left or "the kept object is gone"
    elif left:
        return "objects-left", left
    return "survived", ""


def with_hresult(line, code):
    """The clean line with its HRESULT field replaced, kept in the field's own format:
    signed decimal, or zero-filled upper-case hexadecimal of the same width."""
    def replace(match):
        field = match.group(1)
        if field in ("0",) or field.startswith("-") or len(field) not in (12, 16):
            return "HResult =" + str(code - (1 << 32) if code >= 1 << 31 else code)
        return "HResult =" + format(code, "0{}X".format(len(field)))
    return HRESULT_FIELD.sub(replace, line, count=1)


def check_log(clean, kind, call, lines):
    """"" when the calls before the fault logged as in the clean run and the faulted calls
    show the fault's HRESULT."""
    if lines[:call - 1] != clean.lines[:call - 1]:
        first = next(index for index, (got, want) in enumerate(zip(lines, clean.lines)) if got != want)
        return f"line {first + 1} differs from the clean run: {lines[first]!r}"
    code = FAULT_HRESULTS.get(kind)
    # A replaced result leaves the line as the server's success made it.
    expected = clean.lines[call - 1] if code is None else with_hresult(clean.lines[call - 1], code)
    if lines[call - 1] != expected:
        return f"line {call}: {lines[call - 1]!r}, expected {expected!r}"
    if kind == "disconnected":
        for number, line in enumerate(lines[call:], start=call + 1):
            match = HRESULT_FIELD.search(line)
            if match is None or with_hresult(line, code) != line:
                return f"line {number} after the disconnection: {line!r}"
    return ""


def objects_left(report):
    """What the unload report says is still alive, or "" when nothing is."""
    alive = {key: report.get(key) for key in ("asked", "live-wrappers", "live-factories",
                                              "server-locks", "inner-can-unload", "answer")}
    if alive == {"asked": "1", "live-wrappers": "0", "live-factories": "0", "server-locks": "0",
                 "inner-can-unload": "S_OK", "answer": "S_OK"}:
        return ""
    return " ".join(f"{key}={value}" for key, value in alive.items())


# ---------------------------------------------------------------- the sweep

def sweep(programs, kinds, jobs, timeout, label, seed=None):
    """Prints the table of one sweep; returns whether every position survived, and the
    workbook file the clean run left."""
    clean, workbook = clean_run(programs, timeout, seed)
    positions = range(1, len(clean.calls) + 1)
    print(f"{label}: clean run of {len(clean.tests)} tests makes {len(clean.calls)} calls", flush=True)
    tally = {kind: {outcome: 0 for outcome in OUTCOMES} for kind in kinds}
    findings = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(run_console, programs, kind, call, timeout, False, seed): (kind, call)
                   for kind in kinds for call in positions}
        for future in concurrent.futures.as_completed(futures):
            kind, call = futures[future]
            try:
                outcome, detail = check(clean, future.result())
            except RuntimeError as error:
                outcome, detail = "crash", str(error)
            tally[kind][outcome] += 1
            if outcome != "survived":
                findings.append((kind, call, outcome, detail, clean.lines[call - 1]))
    print_table(label, tally, len(clean.calls))
    for kind, call, outcome, detail, line in sorted(findings):
        print(f"  {kind} @ {call} [{clean.tests[clean.test_of(call)]}] {line}\n      {outcome}: {detail}")
    return not findings, workbook


def sweep_runs(programs, kinds, runs, jobs, timeout, label):
    survived, workbook = sweep(programs, kinds, jobs, timeout, f"{label}, first run")
    if "second" in runs:
        survived = sweep(programs, kinds, jobs, timeout, f"{label}, second run (test.xls there)",
                         workbook)[0] and survived
    return survived


def print_table(label, tally, tried):
    shown = [outcome for outcome in OUTCOMES[1:] if any(counts[outcome] for counts in tally.values())]
    header = ["fault kind", "tried", "survived"] + shown
    rows = [[kind, str(tried), str(counts["survived"])] + [str(counts[outcome]) for outcome in shown]
            for kind, counts in tally.items()]
    widths = [max(len(row[column]) for row in [header] + rows) for column in range(len(header))]
    print(f"\n{label}")
    for row in [header] + rows:
        print("  ".join(cell.ljust(width) if column == 0 else cell.rjust(width)
                        for column, (cell, width) in enumerate(zip(row, widths))))
    total = sum(counts["survived"] for counts in tally.values())
    print(f"positions tried: {tried * len(tally)}, positions survived: {total}\n", flush=True)


def find_programs(build):
    def one(pattern):
        found = sorted(path for path in build.rglob(pattern) if "CMakeFiles" not in path.parts)
        if not found:
            raise SystemExit(f"fault-sweep: {pattern} not found in {build}; build it first")
        return found[0]
    return Programs(one("TestQuillmarkConsole"), one("libWorkbookServer.so"),
                    one("libFaultInjectingServer.so"), one("quillmark-regsvr"))


def main():
    top = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=top / "build" / "release")
    parser.add_argument("--sanitize-build", type=Path, default=top / "build" / "sanitize",
                        help="also run the short form there when it exists")
    parser.add_argument("--kinds", default="all", help="comma-separated kinds, or all")
    parser.add_argument("--console", type=Path)
    parser.add_argument("--server", type=Path)
    parser.add_argument("--wrapper", type=Path)
    parser.add_argument("--regsvr", type=Path)
    parser.add_argument("--runs", default="first,second", help="first, second, or both (the default)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds for one run")
    parser.add_argument("--keep", metavar="KIND:CALL", help="run one position, keep its folders, show the result")
    args = parser.parse_args()

    kinds = KINDS if args.kinds == "all" else args.kinds.split(",")
    unknown = [kind for kind in kinds if kind not in KINDS]
    if unknown:
        parser.error(f"unknown fault kind {unknown[0]}; kinds are {', '.join(KINDS)}")
    explicit = [args.console, args.server, args.wrapper, args.regsvr]
    if any(explicit) and not all(explicit):
        parser.error("--console, --server, --wrapper and --regsvr go together")
    programs = Programs(*explicit) if all(explicit) else find_programs(args.build)
    missing = [str(path) for path in dataclasses.astuple(programs) if not Path(path).is_file()]
    if missing:
        parser.error("not built: " + ", ".join(missing))

    if args.keep:
        kind, call = args.keep.split(":")
        clean = clean_run(programs, args.timeout)[0]
        run = run_console(programs, kind, int(call), args.timeout, keep=True)
        print(check(clean, run), clean.lines[int(call) - 1], run["junit"], run["stderr"][-3000:], sep="\n")
        return 0

    runs = args.runs.split(",")
    if "first" not in runs or not set(runs) <= {"first", "second"}:
        parser.error("--runs is first or first,second")
    survived = sweep_runs(programs, kinds, runs, args.jobs, args.timeout, f"fault sweep ({programs.console})")
    if not all(explicit) and args.sanitize_build.is_dir():
        os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        os.environ.setdefault("LSAN_OPTIONS", f"suppressions={top / 'tests' / 'lsan.supp'}")
        survived = sweep_runs(find_programs(args.sanitize_build), [SHORT_KIND], runs, args.jobs, args.timeout,
                              f"short form under sanitizers ({args.sanitize_build})") and survived
    return 0 if survived else 1


if __name__ == "__main__":
    sys.exit(main())

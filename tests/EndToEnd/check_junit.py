#!/usr/bin/python3
"""Schema-minded check of a JUnit XML report: the element structure, the required attributes,
counts that equal the children they count, and times written as plain decimals.
Usage: check_junit.py REPORT.xml  -> prints "OK" and exits 0, or prints the problems, exits 1."""
import re
import sys
import xml.etree.ElementTree as ET

TIME = re.compile(r"^[0-9]+\.[0-9]+$")


def problems_of(root):
    found = []
    if root.tag != "testsuites":
        return ["root element is <%s>, not <testsuites>" % root.tag]
    totals = {"tests": 0, "failures": 0, "errors": 0}
    for suite in root:
        if suite.tag != "testsuite":
            found.append("<testsuites> holds <%s>" % suite.tag)
            continue
        name = suite.get("name")
        if not name:
            found.append("a <testsuite> has no name")
        cases = [c for c in suite if c.tag == "testcase"]
        if len(cases) != len(list(suite)):
            found.append("suite %s holds elements other than <testcase>" % name)
        counted = {"tests": len(cases), "failures": 0, "errors": 0}
        for case in cases:
            for attribute in ("name", "classname", "time"):
                if case.get(attribute) is None:
                    found.append("testcase in %s lacks %s" % (name, attribute))
            outcomes = [o for o in case if o.tag in ("failure", "error", "skipped")]
            if len(outcomes) != len(list(case)) or len(outcomes) > 1:
                found.append("testcase %s.%s holds %s" % (name, case.get("name"), [o.tag for o in case]))
            for outcome in outcomes:
                if outcome.tag in ("failure", "error"):
                    counted[outcome.tag + "s"] += 1
                    if outcome.get("message") is None or not outcome.get("type"):
                        found.append("%s of %s.%s lacks message or type" % (outcome.tag, name, case.get("name")))
            if case.get("time") is not None and not TIME.match(case.get("time")):
                found.append("time %r of %s.%s is not a plain decimal" % (case.get("time"), name, case.get("name")))
        for key, value in counted.items():
            if suite.get(key) != str(value):
                found.append("suite %s says %s=%s, has %d" % (name, key, suite.get(key), value))
            totals[key] += value
        if not TIME.match(suite.get("time", "")):
            found.append("suite %s time %r is not a plain decimal" % (name, suite.get("time")))
    for key, value in totals.items():
        if root.get(key) != str(value):
            found.append("testsuites says %s=%s, has %d" % (key, root.get(key), value))
    if not TIME.match(root.get("time", "")):
        found.append("testsuites time %r is not a plain decimal" % root.get("time"))
    return found


def main():
    try:
        root = ET.parse(sys.argv[1]).getroot()
    except ET.ParseError as error:
        print("not well-formed XML: %s" % error)
        return 1
    found = problems_of(root)
    print("\n".join(found) if found else "OK")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes UrlJoinCases.inc: links resolved against http and https pages by Python's
urllib.parse.urljoin (RFC 3986 section 5), after the steps a browser takes before it resolves a
link and that urljoin leaves out: character references decoded, blanks and controls trimmed at
both ends, tabs and line breaks dropped, backslashes before the query read as slashes, the scheme
in lower case, "." and ".." removed from the path of an absolute link, and "/" for an empty path.
A lone "?" or "#" and a base with a fragment are left to the hand-written cases: urljoin cannot
tell an empty query or fragment from none, and keeps the base's fragment for an empty link.

    python3 urljoin_cases.py            rewrites UrlJoinCases.inc beside this script
    python3 urljoin_cases.py --check    fails when UrlJoinCases.inc is not what it would write
"""
import html
import pathlib
import re
import sys
from urllib.parse import urljoin, urlsplit, urlunsplit

BASES = [
    "http://host/d/e/p.htm?x=1",
    "https://Host.example:8443/a/b/",
    "http://host/list.asp?page=1",
    "https://host/",
]

LINKS = [
    "https://www.example.org/",
    "HTTPS://www.example.org/x",
    "Http://a.example/b?c=d",
    "http://other.example/a/./b/../c",
    "//cdn.example/lib.js",
    "//cdn.example",
    "/a/b.htm",
    "/redir?u=http://x.example/",
    "?page=2",
    "#part",
    "",
    "p.htm#frag",
    "a?b#c?d",
    "./x.htm",
    ".",
    "./",
    "..",
    "../",
    "../img/1.gif",
    "../../../../x",
    "/x/../../y",
    "g/./h/../i",
    "g;p=1/../h",
    "a\\b\\c.htm",
    "..\\up.htm",
    "\\\\cdn.example\\x",
    "q.htm?path=a\\b",
    "  /spaced.htm  ",
    "\n  list.htm\n",
    "li\tst\r\n.htm",
    "a.htm?x=1&amp;y=2",
    "a.htm?q=a&#38;b&#x3D;c",
    "&#47;rooted.htm",
    "a b.htm?q=c d",
    "%E4%B8%AD.htm",
    "\u4e2d\u6587/\u5217\u8868.htm?q=\u4e2d\u6587",
    "javascript:void(0)",
    "JavaScript:go()",
    "mailto:a@b.example",
    "data:text/plain,hi",
    "tel:+123",
]

SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def as_browser_reads(link):
    link = html.unescape(link)
    link = link.strip("".join(chr(c) for c in range(0x21)))
    link = re.sub(r"[\t\r\n]", "", link)
    scheme = SCHEME.match(link)
    if scheme:
        link = scheme.group(0).lower() + link[scheme.end():]
    cut = min([i for i in (link.find("?"), link.find("#")) if i >= 0] or [len(link)])
    if not scheme or scheme.group(0).lower() in ("http:", "https:"):
        link = link[:cut].replace("\\", "/") + link[cut:]
    return link


def resolve(link, base):
    joined = urljoin(base, as_browser_reads(link))
    parts = urlsplit(joined)
    if parts.scheme not in ("http", "https"):
        return joined
    # urljoin takes an absolute link as it is; a browser removes its dot segments too.
    path = urlsplit(urljoin("http://h/", parts.path or "/")).path
    return urlunsplit((parts.scheme, parts.netloc, path, parts.query, parts.fragment))


def literal(text):
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= byte < 0x7F:
            out.append(c)
        else:
            out.append("\\x%02X\" \"" % byte)
    return '"' + "".join(out) + '"'


def render():
    lines = ["// Made by urljoin_cases.py from Python's urllib.parse.urljoin; do not edit by hand.",
             "// {link, base, expected}, UTF-8."]
    for base in BASES:
        for link in LINKS:
            lines.append("{%s, %s, %s}," % (literal(link), literal(base), literal(resolve(link, base))))
    return "\n".join(lines) + "\n"


def main():
    target = pathlib.Path(__file__).with_name("UrlJoinCases.inc")
    text = render()
    if "--check" in sys.argv:
        if target.read_text(encoding="utf-8") != text:
            sys.exit("UrlJoinCases.inc differs from what urljoin gives: run urljoin_cases.py")
        return
    target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""guide-html.py GUIA.md GUIA.html: the guide as one HTML page a cashier's
PC opens in its browser (the installer's Start-menu entry), with nothing
but Python's standard library. It knows the Markdown the guide uses:
headings (with GitHub's anchors, so the contents' links work), paragraphs,
lists, fenced and indented code, tables, `code`, **bold**, links and
HTML comments, which stay hidden."""
import html
import re
import sys

STYLE = ("body{font-family:Segoe UI,Tahoma,sans-serif;max-width:50em;margin:2em auto;"
         "padding:0 1em;line-height:1.45}pre{background:#f4f4f4;padding:.6em;overflow:auto}"
         "code{background:#f4f4f4}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:.2em .5em;vertical-align:top}")


def anchor(title):
    text = re.sub(r"[`*]", "", title).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)",
                      lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(2)), m.group(1)),
                      part)
        out.append(part)
    return "".join(out)


def table(rows):
    cells = [[c.strip() for c in r.strip().strip("|").split("|")] for r in rows]
    body = [r for i, r in enumerate(cells) if i != 1 or not all(re.fullmatch(r":?-+:?", c) for c in r)]
    out = ["<table>"]
    for i, row in enumerate(body):
        tag = "th" if i == 0 else "td"
        out.append("<tr>" + "".join("<%s>%s</%s>" % (tag, inline(c), tag) for c in row) + "</tr>")
    out.append("</table>")
    return out


def convert(lines):
    out, para, i = [], [], 0

    def flush():
        if para:
            out.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("<!--"):
            flush()
            while "-->" not in lines[i]:
                i += 1
        elif line.startswith("```"):
            flush()
            i += 1
            code = []
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i])
                i += 1
            out.append("<pre>" + html.escape("\n".join(code)) + "</pre>")
        elif m := re.match(r"(#{1,6}) (.*)", line):
            flush()
            n, title = len(m.group(1)), m.group(2)
            out.append('<h%d id="%s">%s</h%d>' % (n, anchor(title), inline(title), n))
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out.extend(table(rows))
            continue
        elif line.startswith("    ") and not para:
            code = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                code.append(lines[i][4:])
                i += 1
            out.append("<pre>" + html.escape("\n".join(code).rstrip("\n")) + "</pre>")
            continue
        elif m := re.match(r"\s*([-*]|\d+\.) (.*)", line):
            flush()
            item = [m.group(2)]
            while i + 1 < len(lines) and lines[i + 1].startswith("  ") and lines[i + 1].strip() \
                    and not re.match(r"\s*([-*]|\d+\.) ", lines[i + 1]):
                i += 1
                item.append(lines[i].strip())
            out.append("<ul><li>%s%s</li></ul>" % (
                html.escape(m.group(1)) + " " if m.group(1)[0].isdigit() else "",
                inline(" ".join(item))))
        elif not line.strip():
            flush()
        else:
            para.append(line.strip())
        i += 1
    flush()
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    title = lines[0].lstrip("# ").strip() if lines else "Guía"
    body = "\n".join(convert(lines)).replace("</ul>\n<ul>", "\n")
    with open(target, "w", encoding="utf-8", newline="\r\n") as f:
        f.write('<!DOCTYPE html>\n<html lang="es">\n<head>\n<meta charset="utf-8">\n'
                "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n"
                % (html.escape(title), STYLE, body))


if __name__ == "__main__":
    main()

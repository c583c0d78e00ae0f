#!/usr/bin/env python3
"""Makes series-solver.html: page.html with its style, its scripts (the plot's, the
table of coefficients' and the console's), the worker's script and the module (base64) written into it, so
that the page is one file that loads nothing.

Usage: make_page.py --module series-solver.wasm --output series-solver.html
(run from the folder that holds page.html, page.css, plot.js, exact_coefficients.js,
coefficient_table.js, page.js and worker.js)
"""
import argparse
import base64


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def code(path):
    """A script without its lines of comment alone: they are for the sources, and
    the page has a size limit. (No line of these scripts' strings or template
    literals begins with //.)"""
    return "\n".join(line for line in read(path).split("\n") if not line.lstrip().startswith("//"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(args.module, "rb") as f:
        module = base64.b64encode(f.read()).decode("ascii")
    parts = {
        "@STYLE@": read("page.css"),
        "@WORKER@": code("worker.js"),
        "@PLOT@": code("plot.js"),
        "@EXACT@": code("exact_coefficients.js"),
        "@TABLE@": code("coefficient_table.js"),
        "@SCRIPT@": code("page.js"),
        "@MODULE@": module,
    }
    page = read("page.html")
    for placeholder, text in parts.items():
        # Inside a <script> or <style> element only its own end tag ends it.
        if "</script" in text.lower() or "</style" in text.lower():
            raise SystemExit(f"make_page.py: the text for {placeholder} holds an end tag")
        if page.count(placeholder) != 1:
            raise SystemExit(f"make_page.py: page.html does not hold {placeholder} once")
        page = page.replace(placeholder, text.rstrip("\n"))
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Makes series-solver.html: page.html with its style, its scripts (the saving
of files, the plot's maths and drawing, the table of coefficients' maths and
view, the spoken forms and the console's), the worker's script and the module (gzip, then base64)
written into it, so that the page is one file that loads nothing.

Usage: make_page.py --module series-solver.wasm --output series-solver.html
(run from the folder that holds page.html, page.css, save_file.js, plot_math.js,
plot.js, exact_coefficients.js, coefficient_table.js, spoken.js, page.js and
worker.js)
"""
import argparse
import base64
import gzip


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    # Compressed, the module takes 40 % of its size; the page inflates it with the
    # browser's own DecompressionStream. No time stamp, so the page's bytes depend
    # only on its sources.
    with open(args.module, "rb") as f:
        module = base64.b64encode(gzip.compress(f.read(), compresslevel=9, mtime=0)).decode("ascii")
    parts = {
        "@STYLE@": read("page.css"),
        "@WORKER@": read("worker.js"),
        "@SAVE@": read("save_file.js"),
        "@PLOT_MATH@": read("plot_math.js"),
        "@PLOT@": read("plot.js"),
        "@EXACT@": read("exact_coefficients.js"),
        "@TABLE@": read("coefficient_table.js"),
        "@SPOKEN@": read("spoken.js"),
        "@SCRIPT@": read("page.js"),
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

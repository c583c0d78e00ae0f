#!/usr/bin/env python3
"""Makes series-solver.html: page.html with its style, the page's script and the
worker's script (each one bundle that esbuild made from its entry, start.js and
worker.js, and all they import) and the module (gzip, then base64) written into
it, so that the page is one file that loads nothing. Prints the page's size,
raw and gzipped, and refuses a page larger than --limit KiB.

Usage: make_page.py --page-script page.js --worker-script worker.js
                    --module series-solver.wasm --output series-solver.html
                    [--limit 300]
(run from the folder that holds page.html and page.css)
"""
import argparse
import base64
import gzip


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-script", required=True)
    parser.add_argument("--worker-script", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--limit", type=int, default=300, help="the largest page, in KiB")
    args = parser.parse_args()

    # Compressed, the module takes 40 % of its size; the page inflates it with the
    # browser's own DecompressionStream. No time stamp, so the page's bytes depend
    # only on its sources.
    with open(args.module, "rb") as f:
        module = base64.b64encode(gzip.compress(f.read(), compresslevel=9, mtime=0)).decode("ascii")
    parts = {
        "@STYLE@": read("page.css"),
        "@WORKER@": read(args.worker_script),
        "@SCRIPT@": read(args.page_script),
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
    data = page.encode("utf-8")
    packed = len(gzip.compress(data, compresslevel=9, mtime=0))
    print(f"series-solver.html: {len(data):,} bytes ({packed:,} bytes gzipped)")
    if len(data) > args.limit * 1024:
        raise SystemExit(f"make_page.py: the page is larger than {args.limit} KiB")
    with open(args.output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

"""Patching a part made to backtrack: an unclosed text element followed by a
long run of white space, and an unclosed paragraph. A backtracking engine
running the element patterns takes time quadratic in the part; the patch
engine's scanners stay linear. Prints seconds per MiB for growing sizes, and
Python's `re` with the same pattern on small sizes for contrast.

    PYTHONPATH=build/dev/python python3 bench/patch_backtracking.py
"""
import io
import json
import re
import time
import zipfile

import _quorvane

TEXT_PATTERN = re.compile(r"(?s)<w:t(?:\s+[^>]*)?>(.*?)</w:t>")


def hostile_part(size):
    head = '<w:document><w:body><w:p><w:r><w:t xml:space="preserve">hello</w:t></w:r></w:p>'
    filler = "<w:p><w:r><w:t" + " " * (size // 2)
    return (head + filler + "<w:p>" + "\t" * (size - len(filler))).encode()


def package(document):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("word/document.xml", document)
    return out.getvalue()


def main():
    patch = json.dumps({"scoped_replacements": [
        {"scope": "body", "replace": {"from": "hello", "to": "bye", "preserve_formatting": True}}]})
    print("patch engine (linear):")
    for mib in (1, 2, 5, 10):
        content = package(hostile_part(mib << 20))
        start = time.perf_counter()
        _quorvane._patch_docx_json(content, patch)
        elapsed = time.perf_counter() - start
        print(f"  {mib:3d} MiB part: {elapsed:7.3f} s  ({elapsed / mib:.3f} s/MiB, includes inflate and deflate)")
    print("Python re with the same pattern (quadratic):")
    for kib in (4, 8, 16):
        text = hostile_part(kib << 10).decode()
        start = time.perf_counter()
        sum(1 for _ in TEXT_PATTERN.finditer(text))
        elapsed = time.perf_counter() - start
        print(f"  {kib:3d} KiB part: {elapsed:7.3f} s  ({elapsed / kib * 1024:.1f} s/MiB)")


if __name__ == "__main__":
    main()

"""Builds a C++ bench program of this folder against the static libraries of
build/dev. A helper of the bench scripts, not a bench itself (run.py passes
over modules whose name starts with "_").

    from _cpp_bench import compile_bench
    compile_bench("cmap_bench.cpp", out, ["pdf", "core"], packages=["icu-uc"])
"""
import pathlib
import subprocess

BENCH = pathlib.Path(__file__).resolve().parent
ROOT = BENCH.parent
BUILD = ROOT / "build" / "dev"


def pkg_libs(*names):
    result = subprocess.run(["pkg-config", "--libs", *names], capture_output=True, text=True, check=True)
    return result.stdout.split()


def compile_bench(source, out, libraries, includes=("pdf", "core"), packages=(), flags=(), extra_includes=(),
                  grouped=False, link=()):
    """Compiles bench/<source> into `out` with g++ -O2.

    `libraries`: the libraries of the build by folder, in link order ("pdf" is
    build/dev/pdf/libqv_pdf.a); `includes`: the folders whose include/ is on
    the include path (with pdf/src/ for "pdf"); `extra_includes`: further include folders; `packages`:
    pkg-config packages linked after the libraries; `flags`: further compiler
    flags; `grouped`: link the libraries as one group (they refer to one
    another in both directions); `link`: further linker arguments, last.
    """
    archives = [BUILD / folder / f"libqv_{folder}.a" for folder in libraries]
    if not all(archive.exists() for archive in archives):
        raise SystemExit("build first: make build")
    archive_args = list(map(str, archives))
    if grouped:
        archive_args = ["-Wl,--start-group", *archive_args, "-Wl,--end-group"]
    include_args = [f"-I{ROOT / folder / 'include'}" for folder in includes]
    # The PDF stage headers that are not the library's interface sit beside
    # its sources; a bench reaches them as the tests do.
    if "pdf" in includes:
        include_args.append(f"-I{ROOT / 'pdf' / 'src'}")
    include_args += [f"-I{folder}" for folder in extra_includes]
    package_args = pkg_libs(*packages) if packages else []
    subprocess.run(["g++", "-std=c++2b", "-O2", *flags, *include_args, str(BENCH / source), *archive_args,
                    *package_args, *link, "-o", str(out)], check=True)

"""Builds kzrv: the C loops of kzrv._vector, and the libraries carried in
the package.

The libraries are copied from $KZRV_LIBRARY_DIR (a directory that holds
lib_kZRV and libkzrv, such as a CMake build directory or an installed
prefix's lib/), or built with CMake from the checkout around this
directory, in release mode, libraries only.  libkzrv_certified (the
certified scan, built where Arb is found) is copied too when the directory
has it: the package works without it."""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.normpath(os.path.join(HERE, "..", ".."))
LIBRARY_DIR_ENV = "KZRV_LIBRARY_DIR"


def library_file(stem):
    if sys.platform == "win32":
        return stem + ".dll"
    if sys.platform == "darwin":
        return stem + ".dylib"
    return stem + ".so"


LIBRARIES = [library_file(stem) for stem in ("lib_kZRV", "libkzrv")]
OPTIONAL_LIBRARIES = [library_file("libkzrv_certified")]


class BuildWithLibraries(build_ext):
    """build_ext, then the libraries copied beside the package's modules."""

    def run(self):
        super().run()
        source = os.environ.get(LIBRARY_DIR_ENV) or self.build_libraries()
        target = os.path.join(self.build_lib, "kzrv")
        os.makedirs(target, exist_ok=True)
        for name in LIBRARIES:
            path = os.path.join(source, name)
            if not os.path.isfile(path):
                raise SystemExit("kzrv: no %s in %s (%s names the directory of the built "
                                 "libraries)" % (name, source, LIBRARY_DIR_ENV))
            self.copy_library(path, target)
        for name in OPTIONAL_LIBRARIES:
            path = os.path.join(source, name)
            if os.path.isfile(path):
                self.copy_library(path, target)

    @staticmethod
    def copy_library(path, target):
        name = os.path.basename(path)
        shutil.copyfile(path, os.path.join(target, name))
        shutil.copymode(path, os.path.join(target, name))

    def build_libraries(self):
        if not os.path.isfile(os.path.join(CHECKOUT, "CMakeLists.txt")):
            raise SystemExit("kzrv: set %s to the directory of lib_kZRV and libkzrv, or build "
                             "from the project's checkout" % LIBRARY_DIR_ENV)
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call(["cmake", "-S", CHECKOUT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                               "-DKZRV_BUILD_TESTS=OFF", "-DKZRV_BUILD_TOOLS=OFF",
                               "-DKZRV_BUILD_BENCH=OFF"])
        subprocess.check_call(["cmake", "--build", build, "--target", "lib_kZRV", "libkzrv"])
        # The optional certified scan, where the configuration found Arb.
        subprocess.call(["cmake", "--build", build, "--target", "libkzrv_certified"],
                        stderr=subprocess.DEVNULL)
        return build


def version():
    scope = {}
    with open(os.path.join(HERE, "kzrv", "_version.py")) as f:
        exec(f.read(), scope)
    return scope["__version__"]


# Warnings are errors, as everywhere in the project.
FLAGS = [] if sys.platform == "win32" else ["-Wall", "-Wextra", "-Werror"]

setup(version=version(), packages=["kzrv"], package_data={"kzrv": ["py.typed", "*.pyi"]},
      exclude_package_data={"kzrv": ["*.c"]},
      ext_modules=[Extension("kzrv._vector", ["kzrv/_vector.c"], extra_compile_args=FLAGS),
                   Extension("kzrv._calls", ["kzrv/_calls.c"], extra_compile_args=FLAGS)],
      cmdclass={"build_ext": BuildWithLibraries})

"""Packs the extension module that CMake built into a wheel.

The extension (quillon/_quillon*.so) is there already; the wheel holds it
for one Python version on one platform, so the distribution says it has
extension modules and gets that wheel's tags.
"""
from setuptools import setup
from setuptools.dist import Distribution


class PrebuiltExtension(Distribution):
    def has_ext_modules(self):
        return True


setup(
    distclass=PrebuiltExtension,
    packages=["quillon"],
    package_data={"quillon": ["_quillon*.so", "__init__.pyi", "py.typed"]},
)

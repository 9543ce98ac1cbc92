"""The package's version, the version of the libraries it is built with."""
__version__ = "0.1.0"

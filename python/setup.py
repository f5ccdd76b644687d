# Pure Python, no build step: `pip install ./python` works without network,
# with only the setuptools of the system. Metadata in setup.cfg.
from setuptools import setup

setup()

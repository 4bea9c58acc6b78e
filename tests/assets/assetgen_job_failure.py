"""A job of the asset generator that fails ends the run with its name and error.

Run as: python3 assetgen_job_failure.py TOOLS_ASSETGEN_DIR
"""
import os
import sys

sys.path.insert(0, sys.argv[1])
import assetgen  # noqa: E402


class Unpicklable(Exception):
    """Like the errors of drawing libraries: cannot travel back from a worker."""

    def __init__(self):
        super().__init__("drawing failed")
        self.handle = lambda: None  # a lambda does not pickle


def job_broken():
    raise Unpicklable()


assetgen.job_broken = job_broken
assetgen.JOBS = [("job_broken", ())] + assetgen.JOBS[:2]
try:
    assetgen.generate(2)
except SystemExit as e:
    message = str(e.code)
    if "job_broken" in message and "drawing failed" in message:
        print("failed cleanly")
        os._exit(0)
    print("unexpected message: " + message)
    os._exit(1)
print("the broken job was not reported")
os._exit(1)

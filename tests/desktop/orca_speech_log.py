#!/usr/bin/python3
"""Runs the Orca screen reader with what it says written to a file, a line as
soon as it is said.

  orca_speech_log.py LOG PREFS

LOG receives Orca's log at its information level, where every utterance is a
"SPEECH OUTPUT: '...'" entry; PREFS is the folder of Orca's settings. Orca
itself only writes its log with --debug, at a level that is slow to write, and
buffered. It also refuses to start while another Orca of the same user runs,
another test's on another display for one: this one is alone on its display
and session bus, and is run anyway.
"""
import runpy
import sys

from orca import debug

log_path, prefs = sys.argv[1], sys.argv[2]
launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
debug.debugLevel = debug.LEVEL_INFO
debug.debugFile = open(log_path, "w", buffering=1, encoding="utf-8")
launcher["main"].__globals__["otherOrcas"] = lambda: []
sys.argv = ["orca", "--user-prefs", prefs]
sys.exit(launcher["main"]())

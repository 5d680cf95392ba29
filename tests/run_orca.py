"""Starts Orca as /usr/bin/orca does, with its debug log written a line at a time to the file
named, its settings in the folder named. Unlike /usr/bin/orca it neither looks for nor ends
another Orca of the same user: this one speaks on a session and an X server of its own.
Usage: python3 run_orca.py DEBUG_LOG SETTINGS_FOLDER"""
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

from orca import orca  # noqa: E402  (after the log is set up, as /usr/bin/orca does)

manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())

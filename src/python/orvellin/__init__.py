# SPDX-License-Identifier: GPL-3.0-or-later
"""The EVM of a 24-bit delta-sigma ADC and its figures, from Python."""

from ._orvellin import *  # noqa: F401,F403
from ._orvellin import __version__  # noqa: F401

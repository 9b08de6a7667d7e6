# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python sessions of README.md, run as the reader would type them:
every `pycon` block in turn, in one namespace, on the in-memory simulated
EVM in a board's time, seeded as the README seeds it, each output compared
with what the README shows. Only the time a block was created differs from
one run to the next."""

import doctest
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
_UTC_TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")


class _AnyCreationTime(doctest.OutputChecker):
    """Compares outputs with every UTC time written as the same one."""

    def check_output(self, want, got, optionflags):
        return super().check_output(_UTC_TIME.sub("<time>", want),
                                    _UTC_TIME.sub("<time>", got), optionflags)


def test_readme_sessions_print_what_the_readme_shows(tmp_path, monkeypatch):
    try:
        import matplotlib  # noqa: F401  (the session plots its block)
    except ImportError:
        pytest.fail("the README's session plots with matplotlib: apt-get install "
                    "python3-matplotlib (scripts/setup.sh)")
    monkeypatch.setenv("MPLBACKEND", "Agg")
    monkeypatch.chdir(tmp_path)  # the session writes tone.png and tone.csv
    blocks = re.findall(r"^```pycon\n(.*?)^```", README.read_text(encoding="utf-8"),
                        re.S | re.M)
    assert len(blocks) >= 2, "README.md lost its Python sessions"
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(checker=_AnyCreationTime(),
                                   optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    namespace = {}
    for number, block in enumerate(blocks):
        test = parser.get_doctest(block, namespace, f"README.md session {number + 1}",
                                  str(README), 0)
        runner.run(test, clear_globs=False)
        namespace = test.globs
    failed, attempted = runner.summarize(verbose=False)
    assert attempted > 20
    assert failed == 0, f"{failed} of the README's {attempted} examples printed otherwise"
    assert (tmp_path / "tone.png").stat().st_size > 0

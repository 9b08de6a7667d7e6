#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages build/orvellin_<version>_<arch>.deb (the
# programs) and build/python3-orvellin_<version>_<arch>.deb (the Python
# module, for the system's python3) with CPack from the RelWithDebInfo
# build in build/ (the binaries are stripped in the packages), then checks
# them with lintian and fails on any error. Prints their paths, one a line.
# Install them with: apt-get install ./build/orvellin_*.deb
# ./build/python3-orvellin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package
build_dir=$(scripts/build.sh | tail -n 1)

# CPack's output goes to stderr: callers read the packages' paths from stdout.
rm -f "$build_dir"/orvellin_*.deb "$build_dir"/python3-orvellin_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
debs=()
for name in orvellin python3-orvellin; do
    packages=("$build_dir/${name}"_*.deb)
    if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
        echo "package.sh: expected one ${name}_*.deb in $build_dir" >&2
        exit 1
    fi
    debs+=("${packages[0]}")
done

# The changelog's newest entry has to be the version being packaged.
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
for deb in "${debs[@]}"; do
    version=$(dpkg-deb -f "$deb" Version)
    if [ "$version" != "$changelog_version" ]; then
        echo "package.sh: $deb is $version, the newest entry of" \
            "packaging/changelog is $changelog_version: add an entry for $version" >&2
        exit 1
    fi
done

lintian --fail-on error "${debs[@]}" >&2
printf '%s\n' "${debs[@]}"

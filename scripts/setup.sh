#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the benchmark need,
# when they are missing. Runs apt-get update once, before the first install.
# With --package, also what scripts/package.sh needs to build and check the
# Debian package. Then the MCP test's client, the official TypeScript SDK at
# the version pinned below, from the npm registry into build/node (or
# $ORVELLIN_NODE_FOLDER), unless that version is there already.
set -euo pipefail
cd "$(dirname "$0")/.."
mcp_sdk_version=1.32.2
node_folder=${ORVELLIN_NODE_FOLDER:-build/node}

# locales and libc-l10n: the suite's second run, under a German locale, with
# the system's error texts in German (scripts/test.sh --locale).
# libfftw3-dev: spectra; libqcustomplot-dev: the analysis plots; qt6-svg-dev:
# saving them as SVG; python3-numpy and python3-scipy: the independent figures
# the analysis tests compare against; python3-pandas: the captures' load test;
# python3-matplotlib: the plot of README.md's Python session, which its test runs;
# nlohmann-json3-dev: the command line's JSON; libserialport-dev: the command
# line's serial port (the window's is qt6-serialport-dev); pybind11-dev and
# python3-dev: the Python module, python3-pytest its tests; nodejs and npm:
# the MCP server's test, a client on the SDK (tests/mcp/), npm only when no
# npm is there (a nodejs of other origin may bring its own, which Debian's
# npm conflicts with).
packages=(cmake g++ make pkgconf qt6-base-dev qt6-serialport-dev python3-serial locales libc-l10n
    libfftw3-dev libqcustomplot-dev qt6-svg-dev python3-numpy python3-scipy python3-pandas
    nlohmann-json3-dev libserialport-dev pybind11-dev python3-dev python3-pytest python3-matplotlib
    nodejs)
if ! command -v npm >/dev/null; then
    packages+=(npm)
fi
if [ "${1:-}" = "--package" ]; then
    # CPack finds the dependencies with file and dpkg-shlibdeps (dpkg-dev).
    packages+=(dpkg-dev file lintian)
fi
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

sdk_package="$node_folder/node_modules/@modelcontextprotocol/sdk/package.json"
if ! grep -q "\"version\": \"$mcp_sdk_version\"" "$sdk_package" 2>/dev/null; then
    echo "Installing @modelcontextprotocol/sdk@$mcp_sdk_version into $node_folder"
    npm install --prefix "$node_folder" --no-save --no-audit --no-fund \
        "@modelcontextprotocol/sdk@$mcp_sdk_version" >/dev/null
fi

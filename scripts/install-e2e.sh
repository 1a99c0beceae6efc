#!/bin/sh
# Installs the end-to-end test tools (the Ruffle player and playwright-core, pinned in
# tests/e2e/package-lock.json) into tests/e2e/node_modules. Idempotent and quiet: runs
# `npm ci` only when node_modules is missing or the lock file changed since the last install.
set -eu
cd "$(dirname "$0")/../tests/e2e"

stamp=node_modules/.parvane-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
    echo "install-e2e: npm not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# playwright-core drives Debian's Chromium; it must not fetch a browser of its own.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
echo "$want" >"$stamp"

#!/bin/sh
# Installs the npm packages the project pins: the end-to-end test tools (the Ruffle player and
# playwright-core, tests/e2e/package-lock.json) and the web player that the build copies into the
# data folder (resources/web-player/package-lock.json). Idempotent and quiet: runs `npm ci` in a
# folder only when its node_modules is missing or its lock file changed since the last install.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"

# The build reads this stamp to know when to copy the web player again.
stamp_name=.parvane-lock.sha256

install_folder() {
    cd "$root/$1"
    stamp=node_modules/$stamp_name
    want=$(sha256sum package-lock.json | cut -d' ' -f1)
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        return 0
    fi

    if ! command -v npm >/dev/null 2>&1; then
        echo "install-e2e: npm not found (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi

    # playwright-core drives Debian's Chromium; it must not fetch a browser of its own.
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
    echo "$want" >"$stamp"
}

install_folder tests/e2e
install_folder resources/web-player

#!/bin/sh
# Installs the pinned MCP SDK client into the build tree: install.sh <source folder> <build folder>.
# Run by `make mcp-sdk-client`; runs npm only when the lock file changed. Without the SDK the
# client test reports itself skipped.
src=$1
dest=$2
mkdir -p "$dest" || exit 0
dest=$(cd "$dest" && pwd) || exit 0
src=$(cd "$src" && pwd) || exit 0
cp "$src/package.json" "$src/package-lock.json" "$src/client.mjs" "$dest/" || exit 0
if [ -d "$dest/node_modules/@modelcontextprotocol/sdk" ] && cmp -s "$src/package-lock.json" "$dest/.installed-lock"; then
    exit 0
fi
cd "$dest" || exit 0
export npm_config_cache="$dest/.npm-cache" npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
if npm ci --ignore-scripts --no-progress >"$dest/npm-ci.log" 2>&1; then
    cp "$src/package-lock.json" "$dest/.installed-lock"
else
    echo "install.sh: npm ci failed, the SDK client test will be skipped (see $dest/npm-ci.log)" >&2
fi
exit 0
